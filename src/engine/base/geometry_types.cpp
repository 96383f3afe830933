/*
 * Rectangle arithmetic on inclusive 16-bit edges, so rectangles that share just one edge still
 * have a common part; nothing is stored between calls, and results go into the rectangle passed by
 * pointer.
 */
#include "engine/base/geometry_types.h"

#include <algorithm>
#include <cstdint>

namespace vel {
void ShortRect::Union(ShortRect* into, const ShortRect& add) {
  if (into == nullptr) return;
  into->left = std::min(into->left, add.left);
  into->top = std::min(into->top, add.top);
  into->right = std::max(into->right, add.right);
  into->bottom = std::max(into->bottom, add.bottom);
}

int32_t ShortRect::Intersect(const ShortRect& a, ShortRect* b) {
  if (b == nullptr) return 0;
  ShortRect r;
  r.left = std::max(a.left, b->left);
  r.top = std::max(a.top, b->top);
  r.right = std::min(a.right, b->right);
  r.bottom = std::min(a.bottom, b->bottom);
  if (a.IsEmpty() || b->IsEmpty() || r.IsEmpty()) {
    *b = Empty();
    return 0;
  }
  *b = r;
  return 1;
}

int32_t ShortRect::Overlaps(const ShortRect& a, const ShortRect& b) {
  // The edge comparisons alone would accept an inverted rectangle: left 10, right 5 against 0..20
  // passes both horizontal tests.
  if (a.IsEmpty() || b.IsEmpty()) return 0;
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

int32_t ShortRect::ContainsPoint(const ShortRect& rect, int32_t x, int32_t y) {
  return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

void ShortRect::InsetSaturating(ShortRect* rect, int32_t dy, int32_t dx) {
  if (rect == nullptr) return;
  // The 64-bit sum cannot overflow before it is clamped. A large inset inverts the rectangle:
  // 0..10 with dx 6 becomes 6..4, which counts as empty.
  rect->left = Saturate(int64_t{rect->left} + dx);
  rect->right = Saturate(int64_t{rect->right} - dx);
  rect->top = Saturate(int64_t{rect->top} + dy);
  rect->bottom = Saturate(int64_t{rect->bottom} - dy);
}

}  // namespace vel
