#pragma once
// UTF-8 to UTF-16 for texts the library writes or reads as UTF-8. Malformed
// or overlong sequences become U+FFFD; a NUL ends the text.
#include <cstddef>
#include <string>

namespace vel {

std::u16string Utf8ToUtf16(const char* bytes, size_t length);
inline std::u16string Utf8ToUtf16(const std::string& text) {
  return Utf8ToUtf16(text.data(), text.size());
}

}  // namespace vel
