#pragma once
// The six predefined font styles that new text starts from, and the default
// font and size.
#include <cstdint>

#include "engine/base/text_style.h"

namespace vel {

inline constexpr int32_t kFontStyleCount = 6;

// Style n (0-5); the default style for any other n.
void GetFontStyle(TextStyle* out, int32_t n);
void GetDefaultFontAndSize(int16_t* font, int16_t* size);
// The style letters ("B", "I") and point size of a style string, over style.
void ParseFontStyle(const char16_t* text, TextStyle* style);
// The default style: font 1, size 9, the further attributes 1, size steps 0.
TextStyle DefaultTextStyle();

// Forgets the table and the default font so the next call builds them again.
void ResetFontStyleTableForTesting();

}  // namespace vel
