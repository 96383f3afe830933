#pragma once
// Rectangles as (x, y, width, height); empty when width or height is 0 or
// less.
#include <cstdint>

namespace vel {

struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PixelRect&) const = default;
};

bool RectIsEmpty(const PixelRect& r);
// Inner lies within outer, edges inclusive.
bool RectContains(const PixelRect& inner, const PixelRect& outer);
// The common part; false (and an empty out) when there is none.
bool RectIntersect(const PixelRect& a, const PixelRect& b, PixelRect* out);
// The bounding box of both; false when it is empty.
bool RectUnion(const PixelRect& a, const PixelRect& b, PixelRect* out);

}  // namespace vel
