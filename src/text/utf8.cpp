/*
 * Decodes UTF-8 bytes into UTF-16 one sequence at a time, stopping at the given length or at a
 * zero byte.
 */
#include "text/utf8.h"

namespace vel {

std::u16string Utf8ToUtf16(const char* bytes, size_t length) {
  std::u16string out;
  size_t i = 0;
  while (i < length && bytes[i] != 0) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char32_t c = 0xFFFD;
    // A byte that starts no accepted sequence keeps these defaults: one U+FFFD goes out and
    // decoding resumes at the very next byte.
    size_t n = 1;
    auto cont = [&](size_t k) {
      return i + k < length && (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](size_t k) { return static_cast<char32_t>(bytes[i + k] & 0x3F); };
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b < 0xE0 && cont(1)) {
      c = (static_cast<char32_t>(b & 0x1F) << 6) | bits(1);
      n = 2;
    } else if (b >= 0xE0 && b < 0xF0 && cont(1) && cont(2)) {
      c = (static_cast<char32_t>(b & 0x0F) << 12) | (bits(1) << 6) | bits(2);
      n = 3;
    } else if (b >= 0xF0 && b < 0xF5 && cont(1) && cont(2) && cont(3)) {
      c = (static_cast<char32_t>(b & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
      n = 4;
    }
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // U+1F600 leaves 0xF600 here, which gives the pair 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00
      // + 0x200).
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += n;
  }
  return out;
}

}  // namespace vel
