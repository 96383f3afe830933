#pragma once
// Arithmetic of text styles: eleven attributes named "P#WSUOTRGL+", 0
// inherits, except size steps which add up along the tree.
#include <cstdint>

#include "engine/base/text_style.h"

namespace vel {

inline constexpr int32_t kTextStyleAttributeCount = 11;

// Attribute by index 0..10 in letter order.
int16_t StyleAttribute(const TextStyle& style, int32_t index);
void SetStyleAttribute(TextStyle* style, int32_t index, int16_t value);

// Each of the first ten attributes is own's, or inherited's where own's is
// 0; size steps are the sum.
void ResolveTextStyle(TextStyle* out, const TextStyle& inherited, const TextStyle& own);
// Copies every non-zero one of the first ten attributes; size steps stay.
void MergeTextStyle(const TextStyle& from, TextStyle* into);
// Clears what equals the inherited style; true when something is left.
bool ReduceTextStyle(TextStyle* style, const TextStyle& inherited);
// Size in points (pixels of the em), 0 for "no size".
int32_t TextStyleFontSize(const TextStyle& style);
bool TextStyleEqual(const TextStyle& a, const TextStyle& b);
bool TextStyleIsEmpty(const TextStyle& style);
void FillTextStyle(TextStyle* style, int16_t value);
// 0..10, or 11 for a character that is not a style letter.
int32_t TextStyleLetterIndex(char16_t letter);
char16_t TextStyleLetter(int32_t index);

// The output scale of printing and copying: the drawing layer tells the
// style arithmetic its factor while output is active (0 while not).
using OutputScaleFn = double (*)();
struct TextOutputScaleSource {
  OutputScaleFn scale = nullptr;
};
double ActiveTextOutputScale();

}  // namespace vel
