/*
 * Treats a text style as an indexed row of 16-bit attributes in which zero means "not set", so
 * styles can be inherited, merged and reduced by loops over the index. Size steps are the
 * exception: they add up along the inheritance chain instead of replacing each other.
 * TextStyleFontSize turns a style's size and steps, with the output scale from the program's hook,
 * into a pixel size.
 */
#include "text/text_style_ops.h"

#include <algorithm>

#include "engine/services/modules.h"

namespace vel {
namespace {

// Letter i names the attribute at index i in Attr, so the two orders, and the index constants
// below, must change together.
constexpr char16_t kLetters[] = u"P#WSUOTRGL+";
constexpr int32_t kSizeStepsIndex = 10;
constexpr int32_t kFirstColour = 7;
constexpr int32_t kDefaultSize = 12;
// More steps than this shrink every size to the minimum anyway.
constexpr int32_t kMaxSizeSteps = 64;

// Does no range check; the public accessors test the index before calling.
int16_t* Attr(TextStyle* s, int32_t i) {
  int16_t* fields[] = {&s->font,  &s->size, &s->weight, &s->slant, &s->underline, &s->decoration,
                       &s->width, &s->red,  &s->green,  &s->blue,  &s->sizeSteps};
  return fields[i];
}

bool ColourSet(const TextStyle& s) {
  return s.red != 0 || s.green != 0 || s.blue != 0;
}

}  // namespace

int16_t StyleAttribute(const TextStyle& style, int32_t index) {
  if (index < 0 || index >= kTextStyleAttributeCount) return 0;
  return *Attr(const_cast<TextStyle*>(&style), index);
}

void SetStyleAttribute(TextStyle* style, int32_t index, int16_t value) {
  if (style == nullptr || index < 0 || index >= kTextStyleAttributeCount) return;
  *Attr(style, index) = value;
}

void ResolveTextStyle(TextStyle* out, const TextStyle& inherited, const TextStyle& own) {
  // Built in a local and copied last, so out may be the same object as either input.
  TextStyle r;
  for (int32_t i = 0; i < kSizeStepsIndex; ++i) {
    const int16_t v = StyleAttribute(own, i);
    SetStyleAttribute(&r, i, v != 0 ? v : StyleAttribute(inherited, i));
  }
  r.sizeSteps = static_cast<int16_t>(own.sizeSteps + inherited.sizeSteps);
  *out = r;
}

void MergeTextStyle(const TextStyle& from, TextStyle* into) {
  for (int32_t i = 0; i < kSizeStepsIndex; ++i) {
    const int16_t v = StyleAttribute(from, i);
    // Unset attributes leave the target alone, and the loop stops before the size steps, so those
    // are not merged.
    if (v != 0) SetStyleAttribute(into, i, v);
  }
}

bool ReduceTextStyle(TextStyle* style, const TextStyle& inherited) {
  for (int32_t i = 0; i < kFirstColour; ++i) {
    if (StyleAttribute(*style, i) == StyleAttribute(inherited, i)) SetStyleAttribute(style, i, 0);
  }
  // Colour is cleared as one unit, when all three components match.
  if (style->red == inherited.red && style->green == inherited.green &&
      style->blue == inherited.blue) {
    style->red = style->green = style->blue = 0;
  }
  for (int32_t i = 0; i < kFirstColour; ++i) {
    if (StyleAttribute(*style, i) != 0) return true;
  }
  return ColourSet(*style) || style->sizeSteps != 0;
}

int32_t TextStyleFontSize(const TextStyle& style) {
  const double scale = ActiveTextOutputScale();
  int32_t base = style.size;
  if (base == 0) {
    // With no size, steps or scale there is nothing to compute from, and 0 tells the caller so.
    if (style.sizeSteps == 0 && scale <= 0) return 0;
    base = kDefaultSize;
  }
  double size = base;
  const int32_t steps = std::min<int32_t>(style.sizeSteps, kMaxSizeSteps);
  if (steps > 0) {
    // Each step shrinks to 80 percent, and bases from 18 up shrink once more: size 20 with one
    // step gives 12.8, rounded to 13.
    for (int32_t i = 0; i < steps; ++i) size *= 0.8;
    if (base >= 18) size *= 0.8;
  }
  if (scale > 0) size *= scale;
  const double rounded = size + 0.5;
  // Written as a negated comparison so that NaN also ends at the cap instead of reaching the
  // integer cast.
  if (!(rounded < 30000.0)) return 30000;
  return std::max(1, static_cast<int32_t>(rounded));
}

bool TextStyleEqual(const TextStyle& a, const TextStyle& b) {
  return a == b;
}

bool TextStyleIsEmpty(const TextStyle& style) {
  return style == TextStyle{};
}

void FillTextStyle(TextStyle* style, int16_t value) {
  for (int32_t i = 0; i < kTextStyleAttributeCount; ++i) SetStyleAttribute(style, i, value);
}

int32_t TextStyleLetterIndex(char16_t letter) {
  for (int32_t i = 0; i < kTextStyleAttributeCount; ++i) {
    if (kLetters[i] == letter) return i;
  }
  // An unknown letter gives an index the accessors reject, so reading it yields 0 and writing does
  // nothing.
  return kTextStyleAttributeCount;
}

char16_t TextStyleLetter(int32_t index) {
  if (index < 0 || index >= kTextStyleAttributeCount) return 0;
  return kLetters[index];
}

double ActiveTextOutputScale() {
  const OutputScaleFn scale = ProgramModules().Hooks<TextOutputScaleSource>().Get().scale;
  // Zero stands for no output scale, and TextStyleFontSize then skips the scaling.
  return scale != nullptr ? scale() : 0.0;
}

}  // namespace vel
