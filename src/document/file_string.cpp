/*
 * Converts text between UTF-16 and the bytes of a code page, as length-prefixed records, bare byte
 * runs and whole memory blocks. EncodeFileString measures the text before it writes a record;
 * DecodeFileString checks a record's prefix and leaves the payload to DecodeTextBytes, which
 * converts and terminates it. ConvertTextEncoding and ConvertBufferToWide work on plain data
 * without a prefix. The public conversions clear *lossy on entry, so a caller sees only the loss
 * of its own call. NormalizeNewlinesToCrLf stands apart and works on UTF-16 alone.
 */
#include "document/file_string.h"

#include <cstring>

#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/strings/charset.h"
#include "engine/strings/code_page.h"
#include "engine/strings/wide_string.h"

namespace vel {
namespace {

int32_t Utf16Decode(const uint8_t* bytes, uint32_t count, char16_t* out, int32_t capacity) {
  // Division drops an odd last byte: 5 bytes give 2 units.
  const auto units = static_cast<int32_t>(count / 2);
  if (out == nullptr) return units;
  const int32_t n = units < capacity ? units : capacity;
  for (int32_t i = 0; i < n; ++i) {
    out[i] = static_cast<char16_t>(le::Get16(bytes + 2 * i));
  }
  return n;
}

}  // namespace

uint32_t EncodeFileString(int32_t textLength, int32_t* lossy, int32_t codePageIndex,
                          const char16_t* text, uint8_t* out) {
  if (lossy != nullptr) *lossy = 0;
  // A length of zero or less means up to the terminator, and a null text counts as empty, which
  // still yields a record of four zero bytes.
  const int32_t length = text == nullptr ? 0 : textLength > 0 ? textLength : WideStrLen(text);
  uint32_t n = 0;
  if (codePageIndex == kUtf16CodePageIndex) {
    n = 2 * static_cast<uint32_t>(length);
  } else if (length > 0) {
    // The measuring pass: the prefix comes before the bytes, so their count has to be known first.
    const int32_t measured = ConvertFromWide(codePageIndex, 0, text, length, nullptr, lossy);
    if (measured <= 0) return 0;
    n = static_cast<uint32_t>(measured);
  }
  // The prefix is 16 bits wide. In UTF-16 the longest text is 32767 characters, 65534 bytes.
  if (n > kMaxFileStringBytes) return 0;
  // Three bytes give (3 + 4) & ~1 = 6: prefix, bytes, one zero. Four bytes give 8, with a zero and
  // a pad byte.
  const uint32_t size = FileStringSize(n);
  if (out == nullptr) return size;
  le::Put16(out, static_cast<uint16_t>(n));
  if (codePageIndex == kUtf16CodePageIndex) {
    for (int32_t i = 0; i < length; ++i) {
      le::Put16(out + 2 + 2 * i, static_cast<uint16_t>(text[i]));
    }
  } else if (n > 0) {
    auto* bytes = reinterpret_cast<char*>(out + 2);
    // The prefix is already written from the measured count, so a second pass of another length
    // would leave a record that contradicts itself. The caller then gets 0 and must discard what
    // is in out.
    if (ConvertFromWide(codePageIndex, static_cast<int32_t>(n), text, length, &bytes, lossy) !=
        static_cast<int32_t>(n)) {
      return 0;
    }
  }
  // Clears the one or two bytes behind the text, so the pad byte never carries old memory into a
  // file.
  std::memset(out + 2 + n, 0, size - 2 - n);
  return size;
}

int32_t DecodeTextBytes(const uint8_t* bytes, uint32_t count, int32_t codePageIndex, char16_t* out,
                        int32_t capacity, int32_t* lossy) {
  if (lossy != nullptr) *lossy = 0;
  // Without room for even the terminator nothing is written.
  if (out != nullptr && capacity <= 0) return 0;
  int32_t n = 0;
  if (count > 0 && bytes != nullptr) {
    if (codePageIndex == kUtf16CodePageIndex) {
      // One unit is kept back for the terminator. When only counting, capacity is ignored, so a
      // capacity of 0 does no harm here.
      n = Utf16Decode(bytes, count, out, capacity - 1);
    } else if (count <= static_cast<uint32_t>(kUnboundedCapacity)) {
      const auto* text = reinterpret_cast<const char*>(bytes);
      if (out == nullptr) {
        n = ConvertToWide(codePageIndex, 0, text, static_cast<int32_t>(count), nullptr, lossy);
      } else if (capacity > 1) {
        n = ConvertToWide(codePageIndex, capacity - 1, text, static_cast<int32_t>(count), &out,
                          lossy);
      }
    }
  }
  if (out != nullptr) out[n] = 0;
  return n + 1;
}

int32_t DecodeFileString(const uint8_t* record, uint32_t available, int32_t codePageIndex,
                         char16_t* out, int32_t capacity, int32_t* lossy) {
  if (lossy != nullptr) *lossy = 0;
  if (record == nullptr || available < 2) return 0;
  const uint32_t n = le::Get16(record);
  // The test above ensures available is at least 2, so this subtraction cannot wrap.
  if (n > available - 2) return 0;
  return DecodeTextBytes(record + 2, n, codePageIndex, out, capacity, lossy);
}

int32_t ConvertTextEncoding(void* out, int32_t capacity, int32_t* lossy, int32_t targetIndex,
                            const void* data, int32_t sourceIndex, int32_t count) {
  if (lossy != nullptr) *lossy = 0;
  if (data == nullptr || count <= 0) return 0;
  if (out != nullptr && capacity <= 0) return 0;
  if (targetIndex == kUtf16CodePageIndex) {
    if (sourceIndex == kUtf16CodePageIndex) {
      if (out == nullptr) return count;
      // Between two UTF-16 texts count means characters, not bytes, so the copy below multiplies
      // by the character size.
      const int32_t n = count < capacity ? count : capacity;
      std::memcpy(out, data, static_cast<size_t>(n) * sizeof(char16_t));
      return n;
    }
    auto* wide = static_cast<char16_t*>(out);
    return ConvertToWide(sourceIndex, capacity, static_cast<const char*>(data), count,
                         out == nullptr ? nullptr : &wide, lossy);
  }
  auto* bytes = static_cast<char*>(out);
  return ConvertFromWide(targetIndex, capacity, static_cast<const char16_t*>(data), count,
                         out == nullptr ? nullptr : &bytes, lossy);
}

bool ConvertBufferToWide(void** buffer, int32_t count, int32_t sourceIndex, bool terminate,
                         int32_t* lossy, int32_t* length) {
  if (lossy != nullptr) *lossy = 0;
  if (length != nullptr) *length = count;
  // Returning here leaves the caller's block in place, with *length already set to count.
  if (buffer == nullptr || count < 0 || (*buffer == nullptr && count > 0)) return false;
  const auto* bytes = static_cast<const char*>(*buffer);
  // This pass only measures; loss is reported by the converting pass below, which gets lossy.
  const int32_t units =
      count == 0 ? 0 : ConvertToWide(sourceIndex, 0, bytes, count, nullptr, nullptr);
  if (units < 0 || units >= kUnboundedCapacity) return false;
  // Room for a terminator is always added, and one is always written; terminate only decides
  // whether *length counts it.
  auto* wide = static_cast<char16_t*>(
      AllocWithReserve(static_cast<size_t>(units + 1) * sizeof(char16_t), kAllocZero));
  if (wide == nullptr) return false;
  int32_t n = 0;
  if (units > 0) n = ConvertToWide(sourceIndex, units, bytes, count, &wide, lossy);
  wide[n] = 0;
  // The old block can go only now, because bytes points into it until the conversion is done.
  FreeMemory(*buffer);
  *buffer = wide;
  if (length != nullptr) *length = n + (terminate ? 1 : 0);
  return true;
}

bool IsCodePageAvailable(int32_t codePageIndex) {
  // The index may come straight from a file or a setting, so it is checked before it reaches the
  // table.
  if (codePageIndex < 0 || codePageIndex >= kCharsetCount) return false;
  const uint32_t codePage = CharsetTable()[static_cast<size_t>(codePageIndex)].codePage;
  return codePage != 0 && CodePageSupported(codePage);
}

char16_t* NormalizeNewlinesToCrLf(const char16_t* text) {
  if (text == nullptr) return nullptr;
  // Starts at 1 for the terminator. This pass has to count just what the second one writes: a, LF,
  // b needs 1 + 1 + 2 + 1 = 5 units.
  size_t needed = 1;
  for (const char16_t* p = text; *p != 0; ++p) {
    // Steps onto the LF of a pair, so that the pair counts as one line end. Reading p[1] is within
    // the text, since it is at worst the terminator.
    if (*p == u'\r' && p[1] == u'\n') ++p;
    needed += (*p == u'\r' || *p == u'\n') ? 2 : 1;
  }
  auto* out = static_cast<char16_t*>(AllocWithReserve(needed * sizeof(char16_t), 0));
  if (out == nullptr) return nullptr;
  char16_t* w = out;
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p == u'\r' || *p == u'\n') {
      if (*p == u'\r' && p[1] == u'\n') ++p;
      *w++ = u'\r';
      *w++ = u'\n';
    } else {
      *w++ = *p;
    }
  }
  *w = 0;
  // The new block belongs to the caller, who releases it with FreeMemory as the INI reader does.
  return out;
}

}  // namespace vel
