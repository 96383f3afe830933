/*
 * Compares and combines pixel rectangles by their edges. Right and bottom edges are computed in 64
 * bits, since x + width can pass the int32_t range, and are exclusive, so rectangles that merely
 * touch share no pixels.
 */
#include "render/pixel_rect.h"

#include <algorithm>

namespace vel {

bool RectIsEmpty(const PixelRect& r) {
  return r.width <= 0 || r.height <= 0;
}

// An empty inner gets no special case: one of zero width at x 10 still fits an outer from 0 to 10.
bool RectContains(const PixelRect& inner, const PixelRect& outer) {
  const int64_t ir = int64_t{inner.x} + inner.width;
  const int64_t ib = int64_t{inner.y} + inner.height;
  const int64_t orr = int64_t{outer.x} + outer.width;
  const int64_t ob = int64_t{outer.y} + outer.height;
  return inner.x >= outer.x && inner.y >= outer.y && ir <= orr && ib <= ob;
}

bool RectIntersect(const PixelRect& a, const PixelRect& b, PixelRect* out) {
  const int64_t left = std::max(a.x, b.x);
  const int64_t top = std::max(a.y, b.y);
  const int64_t right = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  PixelRect r;
  if (!RectIsEmpty(a) && !RectIsEmpty(b) && right > left && bottom > top) {
    r = PixelRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                  static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
  }
  // Written only after a and b have been read, so out may point to either of them.
  if (out) *out = r;
  return !RectIsEmpty(r);
}

// Empty inputs count too: {0, 0, 0, 0} with {10, 10, 5, 5} gives {0, 0, 15, 15}.
bool RectUnion(const PixelRect& a, const PixelRect& b, PixelRect* out) {
  const int64_t left = std::min(a.x, b.x);
  const int64_t top = std::min(a.y, b.y);
  const int64_t right = std::max(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::max(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  PixelRect r{static_cast<int32_t>(left), static_cast<int32_t>(top),
              static_cast<int32_t>(std::min<int64_t>(right - left, INT32_MAX)),
              static_cast<int32_t>(std::min<int64_t>(bottom - top, INT32_MAX))};
  if (out) *out = r;
  return !RectIsEmpty(r);
}

}  // namespace vel
