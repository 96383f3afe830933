#pragma once
// Tests on 16-bit screen coordinates, and the one rounding by which every
// sketch coordinate becomes a screen coordinate.
#include <cmath>
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/class_table.h"

namespace vel {

inline constexpr double kScreenCoordinateLimit = 30000.0;

// floor(v + 0.5) clamped to -30000..30000; NaN gives 0. Inline and without
// a call of floor, since every recompute rounds every coordinate.
inline int16_t ToScreenCoordinate(double v) {
  const double w = v + 0.5;
  if (!(w > -kScreenCoordinateLimit)) return std::isnan(v) ? 0 : -30000;
  if (!(w < kScreenCoordinateLimit)) return 30000;
  const auto i = static_cast<int32_t>(w);  // rounds toward zero
  return static_cast<int16_t>(static_cast<double>(i) > w ? i - 1 : i);
}
inline ScreenPoint ToScreenPoint(PointD p) {
  return ScreenPoint{ToScreenCoordinate(p.x), ToScreenCoordinate(p.y)};
}

// Whether segments a0-a1 and b0-b1 meet; touching ends count.
int32_t ShortSegmentsIntersect(ScreenPoint a0, ScreenPoint a1, ScreenPoint b0, ScreenPoint b1);
// Whether an end of the segment lies in the rectangle or the segment
// crosses one of its edges. An empty rectangle is never hit.
int32_t SegmentHitsShortRect(const ShortRect& rect, ScreenPoint p0, ScreenPoint p1);
// Even-odd crossing count. Each edge covers the rows from its smaller y
// (included) to its larger y (excluded), so a vertex on the scan row is
// counted once and a point on the left or top border is inside, on the
// right or bottom border outside.
int32_t PointInShortPolygon(ScreenPoint p, const ScreenPoint* vertices, int32_t count);
// Where the line from start through end crosses the rectangle's border on
// the side it travels toward (the exit point when start lies inside),
// rounded into *out; answers whether that point lies on the rectangle,
// which it does not when the line misses it. slope is the line's dy / dx.
int32_t ClipLineToRect(double slope, const ShortRect& rect, PointD start, PointD end,
                       ScreenPoint* out);

}  // namespace vel
