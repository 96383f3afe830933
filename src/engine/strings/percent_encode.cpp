/*
 * Converts a string to UTF-8 in a temporary, writes the bytes back one per character, then expands
 * those that need escaping in place, moving the tail right each time. Room for the terminator is
 * checked against size before each of these writes.
 */
#include "engine/strings/percent_encode.h"

#include <cstring>
#include <vector>

#include "engine/strings/charset.h"

namespace vel {
namespace {

bool IsUnreserved(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

char16_t HexDigit(int value) {
  return static_cast<char16_t>(value < 10 ? u'0' + value : u'A' + (value - 10));
}

}  // namespace

bool PercentEncodeUtf8(int32_t size, char16_t* s) {
  if (s == nullptr || size <= 0) return false;
  int32_t length = 0;
  while (length < size && s[length] != 0) ++length;
  if (length >= size) return false;  // not terminated inside its buffer

  int32_t byteCount = 0;
  std::vector<char> bytes;
  if (length > 0) {
    // The first call has no output and only measures; the second must then produce exactly that
    // count.
    byteCount = ConvertFromWide(kUtf8CharsetIndex, 0, s, length, nullptr, nullptr);
    if (byteCount <= 0) return false;
    if (byteCount >= size) return false;
    bytes.resize(static_cast<size_t>(byteCount));
    char* out = bytes.data();
    if (ConvertFromWide(kUtf8CharsetIndex, byteCount, s, length, &out, nullptr) != byteCount) {
      return false;
    }
  }
  for (int32_t i = 0; i < byteCount; ++i) {
    s[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[static_cast<size_t>(i)]));
  }
  s[byteCount] = 0;

  length = byteCount;
  for (int32_t i = 0; i < length;) {
    char16_t c = s[i];
    if (IsUnreserved(c)) {
      ++i;
      continue;
    }
    // The terminator counts as used space, and an escape adds two characters to the one it
    // replaces.
    if (size - (length + 1) < 2) return false;
    // Move the rest, terminator included, two places right.
    std::memmove(s + i + 3, s + i + 1, static_cast<size_t>(length - i) * sizeof(char16_t));
    s[i] = u'%';
    // Each character is now a byte value, so two digits suffice: U+00E9 became C3 A9 and ends as
    // "%C3%A9".
    s[i + 1] = HexDigit((c >> 4) & 0xF);
    s[i + 2] = HexDigit(c & 0xF);
    length += 2;
    // Steps past the whole escape so that its own "%" is not encoded again.
    i += 3;
  }
  return true;
}

}  // namespace vel
