/*
 * Copies, joins, searches, compares and duplicates terminated UTF-16 strings, accepting null
 * pointers, and locates items in separated text. The bounded functions take size as the whole
 * destination in characters, terminator included, and cut the text to fit; the others rely on the
 * caller for room. Joining finds the end of the destination and leaves the rest to the matching
 * copy function. Argument order differs between functions, so check it at each call.
 */
#include "engine/strings/wide_string.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

// Sign-extends the byte: 0x41 gives 0x0041 but 0xE9 gives 0xFFE9, unlike the Latin-1 reading in
// NarrowWideCmpNoCase.
char16_t Widen(char byte) {
  return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(byte)));
}

int32_t Sign(int32_t difference) {
  return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// Length of dst, at most size (when size characters hold no terminator).
int32_t BoundedLen(const char16_t* s, int32_t size) {
  int32_t n = 0;
  while (n < size && s[n] != 0) ++n;
  return n;
}

}  // namespace

int32_t WideStrLen(const char16_t* s) {
  if (s == nullptr) return 0;
  return static_cast<int32_t>(std::char_traits<char16_t>::length(s));
}

const char16_t* WideStrStr(const char16_t* s, const char16_t* pattern) {
  if (s == nullptr) return nullptr;
  if (pattern == nullptr) return s;
  const std::u16string_view text(s);
  // An empty pattern is found at offset 0, so it returns s just as a null pattern does.
  const size_t at = text.find(std::u16string_view(pattern));
  return at == std::u16string_view::npos ? nullptr : s + at;
}

char16_t* WideStrStr(char16_t* s, const char16_t* pattern) {
  return const_cast<char16_t*>(WideStrStr(static_cast<const char16_t*>(s), pattern));
}

// The loop ends at the terminator before comparing it, so a search for 0 gives null.
const char16_t* WideStrChr(const char16_t* s, char16_t c) {
  if (s == nullptr) return nullptr;
  for (; *s != 0; ++s) {
    if (*s == c) return s;
  }
  return nullptr;
}

char16_t* WideStrChr(char16_t* s, char16_t c) {
  return const_cast<char16_t*>(WideStrChr(static_cast<const char16_t*>(s), c));
}

char16_t* WideStrCat(char16_t* dst, const char16_t* src) {
  if (dst == nullptr || src == nullptr) return dst;
  WideStrCopy(src, dst + WideStrLen(dst));
  return dst;
}

// Returns the place just past the terminator, not dst: copying "ab" gives dst + 3, so chained
// calls lay strings end to end.
char16_t* WideStrCopy(const char16_t* src, char16_t* dst) {
  if (dst == nullptr) return dst;
  if (src == nullptr) {
    *dst = 0;
    return dst + 1;
  }
  while ((*dst++ = *src++) != 0) {
  }
  return dst;
}

// Stops after n characters or after the terminator, whichever comes first. With n = 2 and "abc" it
// writes no terminator and returns dst + 2.
char16_t* WideStrCopyN(int32_t n, char16_t* dst, const char16_t* src) {
  if (dst == nullptr || src == nullptr) return dst;
  for (int32_t i = 0; i < n; ++i) {
    char16_t c = src[i];
    *dst++ = c;
    if (c == 0) break;
  }
  return dst;
}

void WideStrCopyBounded(char16_t* dst, const char16_t* src, int32_t size) {
  if (dst == nullptr || size <= 0) return;
  int32_t i = 0;
  if (src != nullptr) {
    for (; i < size - 1 && src[i] != 0; ++i) dst[i] = src[i];
  }
  dst[i] = 0;
}

void WideStrCatBounded(int32_t size, char16_t* dst, const char16_t* src) {
  if (dst == nullptr || size <= 0) return;
  int32_t len = BoundedLen(dst, size);
  // With no terminator inside size, the last character is given up for one and nothing is
  // appended.
  if (len >= size) {
    dst[size - 1] = 0;
    return;
  }
  // Here len is below size, so the copy has room for at least the terminator.
  WideStrCopyBounded(dst + len, src, size - len);
}

void WideStrCatNarrowBounded(int32_t size, char16_t* dst, const char* src) {
  if (dst == nullptr || size <= 0) return;
  int32_t len = BoundedLen(dst, size);
  if (len >= size) {
    dst[size - 1] = 0;
    return;
  }
  NarrowToWideBounded(src, dst + len, size - len);
}

void NarrowToWideBounded(const char* src, char16_t* dst, int32_t size) {
  if (dst == nullptr || size <= 0) return;
  int32_t i = 0;
  if (src != nullptr) {
    for (; i < size - 1 && src[i] != 0; ++i) dst[i] = Widen(src[i]);
  }
  dst[i] = 0;
}

// The caller owns the copy, which comes from AllocWithReserve; null means null input or a failed
// allocation.
char16_t* WideStrDup(const char16_t* s) {
  if (s == nullptr) return nullptr;
  size_t count = static_cast<size_t>(WideStrLen(s)) + 1;
  auto* copy = static_cast<char16_t*>(AllocWithReserve(count * sizeof(char16_t), 0));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, s, count * sizeof(char16_t));
  return copy;
}

// Orders by code unit, so surrogate pairs sort below characters from U+E000 to U+FFFF.
int32_t WideStrCmp(const char16_t* a, const char16_t* b) {
  if (a == nullptr) a = u"";
  if (b == nullptr) b = u"";
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return Sign(static_cast<int32_t>(*a) - static_cast<int32_t>(*b));
}

int32_t WideStrCmpN(int32_t n, const char16_t* a, const char16_t* b) {
  if (a == nullptr) a = u"";
  if (b == nullptr) b = u"";
  for (int32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return Sign(static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i]));
    // Both strings end here, so reading on would pass their terminators.
    if (a[i] == 0) return 0;
  }
  return 0;
}

int32_t NarrowWideCmpNoCase(const char* a, const char16_t* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = u"";
  // Bytes above 127 are read as Latin-1, so they order among the wide text.
  for (;; ++a, ++b) {
    char16_t ca = WideToLower(static_cast<unsigned char>(*a));
    char16_t cb = WideToLower(*b);
    if (ca != cb) return Sign(static_cast<int32_t>(ca) - static_cast<int32_t>(cb));
    if (ca == 0) return 0;
  }
}

// Folds only A to Z; accented letters that differ in case stay different in NarrowWideCmpNoCase.
char16_t WideToLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

}  // namespace vel

namespace vel {

// Items count from 0 and may be empty: in "a,,b" split at commas, item 1 has start 2 and length 0,
// and item 2 has start 3 and length 1. Item 0 of null text is found with length 0.
bool FindSeparatedItem(int32_t index, const char16_t* text, char16_t separator, int32_t* start,
                       int32_t* length) {
  const auto itemLength = [&](int32_t from) {
    int32_t n = 0;
    while (text != nullptr && text[from + n] != 0 && text[from + n] != separator) ++n;
    return n;
  };
  int32_t at = 0;
  int32_t passed = 0;
  bool found = index >= 0;
  while (found && passed < index) {
    if (text == nullptr || text[at] == 0) {
      found = false;
      break;
    }
    if (text[at] == separator) ++passed;
    ++at;
  }
  // A missing item still reports the start and length of the first one, so only the return value
  // tells them apart.
  if (!found) at = 0;
  if (start != nullptr) *start = at;
  if (length != nullptr) *length = itemLength(at);
  return found;
}

}  // namespace vel
