#pragma once
// The symbol codes of formatted text: codes of the Symbol font encoding
// (0..255) and the program's own codes past it (256..259), with their
// Unicode characters.
#include <cstdint>

namespace vel {

inline constexpr int32_t kSymbolCodeCount = 260;
inline constexpr char16_t kNoSymbolChar = 0xFFFF;

inline constexpr int32_t kSymbolCircleDot = 256;
inline constexpr int32_t kSymbolParallel = 257;
inline constexpr int32_t kSymbolTriangle = 258;
inline constexpr int32_t kSymbolDash = 259;
inline constexpr int32_t kSymbolPi = 112;

// The Unicode character of a code; 0xFFFF for none (and for codes out of
// the table).
char16_t SymbolCodeToUnicode(int32_t code);
// The code of a character among codes 1..255 (U+2013 gives 45); 0 for none.
int32_t SymbolCodeForUnicode(char16_t ch);

}  // namespace vel
