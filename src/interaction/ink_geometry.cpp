/*
 * Turns the samples of a stroke into cubic segments, dots or a pixel rectangle, keeping no state
 * between calls. The bounds are measured on the same segments that the smooth curve is made of, so
 * a change to the tangents moves both together. Strokes of one point or none are answered apart,
 * as the general path needs a following point.
 */
#include "interaction/ink_geometry.h"

#include <algorithm>
#include <cmath>

namespace vel {
namespace {

PointD At(const InkPoint& p) {
  return PointD{p.x, p.y};
}

// Needs at least two points, as both ends read a neighbour. For x values 0, 4, 12 the middle
// tangent is (12 - 0) * 0.25 = 3.
PointD Tangent(const std::vector<InkPoint>& points, size_t i) {
  const size_t n = points.size();
  if (i == 0) return PointD{points[1].x - points[0].x, points[1].y - points[0].y};
  if (i == n - 1) {
    return PointD{points[i].x - points[i - 1].x, points[i].y - points[i - 1].y};
  }
  return PointD{(points[i + 1].x - points[i - 1].x) * 0.25,
                (points[i + 1].y - points[i - 1].y) * 0.25};
}

}  // namespace

std::vector<InkBezier> SmoothInkSegments(const std::vector<InkPoint>& points) {
  std::vector<InkBezier> out;
  if (points.size() < 2) return out;
  out.reserve(points.size() - 1);
  // Neighbouring segments use the same tangent at their shared point, so the curve keeps its
  // direction across the joint.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const PointD p0 = At(points[i]);
    const PointD p1 = At(points[i + 1]);
    const PointD t0 = Tangent(points, i);
    const PointD t1 = Tangent(points, i + 1);
    out.push_back(InkBezier{p0, PointD{p0.x + t0.x / 3, p0.y + t0.y / 3},
                            PointD{p1.x - t1.x / 3, p1.y - t1.y / 3}, p1});
  }
  return out;
}

InkDot SingleInkDot(const InkPoint& point, double width) {
  return InkDot{At(point), point.pressure * 0.9 * width / 2};
}

std::vector<InkDot> InkDots(const std::vector<InkPoint>& points, double width) {
  std::vector<InkDot> out;
  if (points.empty()) return out;
  if (points.size() == 1) {
    out.push_back(SingleInkDot(points[0], width));
    return out;
  }
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const InkPoint& a = points[i];
    const InkPoint& b = points[i + 1];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // A sample far off (a damaged packet) must not ask for millions of dots.
    const int64_t n = static_cast<int64_t>(std::floor(std::min(length, 65536.0))) + 1;
    for (int64_t k = 0; k < n; ++k) {
      // A segment shorter than one pixel has n == 1, where k / (n - 1) would divide by zero; it
      // leaves only its start dot. A length of 3.5 gives n = 4 and t = 0, 1/3, 2/3, 1.
      const double t = n == 1 ? 0.0 : static_cast<double>(k) / static_cast<double>(n - 1);
      const double pressure = a.pressure + (b.pressure - a.pressure) * t;
      out.push_back(
          InkDot{PointD{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, width * pressure / 2});
    }
  }
  return out;
}

ShortRect InkStrokeBounds(const std::vector<InkPoint>& points) {
  if (points.empty()) return ShortRect::Empty();
  if (points.size() == 1) {
    const auto x = static_cast<int64_t>(std::floor(points[0].x));
    const auto y = static_cast<int64_t>(std::floor(points[0].y));
    return ShortRect::FromEdges(x, y, x + 1, y + 1);
  }
  double left = points[0].x;
  double right = left;
  double top = points[0].y;
  double bottom = top;
  auto grow = [&](PointD p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  };
  // A cubic lies within the hull of its control points.
  for (const InkBezier& b : SmoothInkSegments(points)) {
    grow(b.p0);
    grow(b.c0);
    grow(b.c1);
    grow(b.p1);
  }
  // Floor and ceil round outward before the margin: a left edge of 10.4 becomes 3, a right edge of
  // 20.2 becomes 28.
  return ShortRect::FromEdges(
      static_cast<int64_t>(std::floor(left)) - 7, static_cast<int64_t>(std::floor(top)) - 7,
      static_cast<int64_t>(std::ceil(right)) + 7, static_cast<int64_t>(std::ceil(bottom)) + 7);
}

}  // namespace vel
