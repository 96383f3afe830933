/*
 * Decides how segments, rectangles and polygons meet on the 16-bit screen grid. The yes-or-no
 * tests use integers only, so touching and collinear cases come out exactly; the rectangle test
 * builds on the segment test, which builds on the sign of a turn. Clipping alone works in doubles
 * and rounds its result at the end.
 */
#include "engine/geometry/screen_tests.h"

#include <algorithm>
#include <cmath>

namespace vel {
namespace {

// Sign of the turn a -> b -> c.
int32_t Turn(ScreenPoint a, ScreenPoint b, ScreenPoint c) {
  // Differences of 16-bit coordinates reach 65535 and their product exceeds 32 bits, hence the
  // 64-bit arithmetic.
  const int64_t cross =
      (int64_t{b.x} - a.x) * (int64_t{c.y} - a.y) - (int64_t{b.y} - a.y) * (int64_t{c.x} - a.x);
  return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

// For a point collinear with a segment: whether it lies within its box.
bool WithinBox(ScreenPoint a, ScreenPoint b, ScreenPoint p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

}  // namespace

int32_t ShortSegmentsIntersect(ScreenPoint a0, ScreenPoint a1, ScreenPoint b0, ScreenPoint b1) {
  const int32_t d1 = Turn(b0, b1, a0);
  const int32_t d2 = Turn(b0, b1, a1);
  const int32_t d3 = Turn(a0, a1, b0);
  const int32_t d4 = Turn(a0, a1, b1);
  // A proper crossing has each segment's ends strictly on opposite sides of the other. The tests
  // below catch touching ends and collinear overlap, where a turn is 0.
  if (d1 * d2 < 0 && d3 * d4 < 0) return 1;
  if (d1 == 0 && WithinBox(b0, b1, a0)) return 1;
  if (d2 == 0 && WithinBox(b0, b1, a1)) return 1;
  if (d3 == 0 && WithinBox(a0, a1, b0)) return 1;
  if (d4 == 0 && WithinBox(a0, a1, b1)) return 1;
  return 0;
}

int32_t SegmentHitsShortRect(const ShortRect& rect, ScreenPoint p0, ScreenPoint p1) {
  if (rect.IsEmpty()) return 0;
  if (ShortRect::ContainsPoint(rect, p0.x, p0.y) || ShortRect::ContainsPoint(rect, p1.x, p1.y)) {
    return 1;
  }
  const ScreenPoint corners[4] = {{rect.left, rect.top},
                                  {rect.right, rect.top},
                                  {rect.right, rect.bottom},
                                  {rect.left, rect.bottom}};
  // Both ends are outside by now, so a hit must cross the border; the modulo closes the loop with
  // the left edge.
  for (int i = 0; i < 4; ++i) {
    if (ShortSegmentsIntersect(p0, p1, corners[i], corners[(i + 1) % 4])) return 1;
  }
  return 0;
}

int32_t PointInShortPolygon(ScreenPoint p, const ScreenPoint* vertices, int32_t count) {
  if (vertices == nullptr || count < 3) return 0;
  bool inside = false;
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    const ScreenPoint a = vertices[i];
    const ScreenPoint b = vertices[j];
    if ((a.y > p.y) == (b.y > p.y)) continue;
    // The edge crosses the horizontal through p; is the crossing right of
    // p? Compare p.x < a.x + (p.y - a.y)(b.x - a.x)/(b.y - a.y) exactly.
    const int64_t dy = int64_t{b.y} - a.y;
    const int64_t lhs = (int64_t{p.x} - a.x) * dy;
    const int64_t rhs = (int64_t{p.y} - a.y) * (int64_t{b.x} - a.x);
    // Both sides were multiplied by dy, so a negative dy reverses the comparison. dy is never 0
    // here, because horizontal edges were skipped above.
    if (dy > 0 ? lhs < rhs : lhs > rhs) inside = !inside;
  }
  return inside;
}

int32_t ClipLineToRect(double slope, const ShortRect& rect, PointD start, PointD end,
                       ScreenPoint* out) {
  const double dx = end.x - start.x;
  const double dy = end.y - start.y;
  PointD hit = start;
  bool found = false;
  if (dx != 0.0) {
    // The vertical edge ahead, when the line meets it within the rectangle.
    const double x = dx > 0.0 ? rect.right : rect.left;
    // slope is read only when dx is nonzero, since a line record leaves it unset for vertical
    // lines. In a rectangle 100 wide and 50 high at the origin, from (10, 10) toward (20, 30), y
    // is 190 at the right edge, so the bottom edge is used and gives (30, 50).
    const double y = start.y + slope * (x - start.x);
    hit = PointD{x, y};
    found = y >= rect.top && y <= rect.bottom;
  }
  if (!found && dy != 0.0) {
    const double y = dy > 0.0 ? rect.bottom : rect.top;
    const double x = dx == 0.0 ? start.x : start.x + (y - start.y) * (dx / dy);
    hit = PointD{x, y};
  }
  const ScreenPoint result = ToScreenPoint(hit);
  if (out) *out = result;
  // The unrounded point is tested, because rounding would turn an infinity or NaN into an ordinary
  // coordinate.
  if (rect.IsEmpty() || (dx == 0.0 && dy == 0.0) || !std::isfinite(hit.x) ||
      !std::isfinite(hit.y)) {
    return 0;
  }
  return ShortRect::ContainsPoint(rect, result.x, result.y);
}

}  // namespace vel
