#pragma once
// The shapes a marker stroke is drawn with, worked out without a drawing
// surface: the smooth curve through the samples, the dots of the pressure
// and erase modes, and the area a stroke covers.
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "interaction/ink_points.h"

namespace vel {

struct InkBezier {
  PointD p0, c0, c1, p1;
};

struct InkDot {
  PointD centre;
  double radius = 0;
};

// Cubic segments from each point to the next: control points p_i + t_i / 3
// and p_(i+1) − t_(i+1) / 3, the tangent t_i = (p_(i+1) − p_(i−1)) / 4
// inside and the neighbouring difference at the ends.
std::vector<InkBezier> SmoothInkSegments(const std::vector<InkPoint>& points);

// floor(length) + 1 dots evenly from each segment's start to its end, of
// radius width × pressure / 2 with the pressure interpolated. One point:
// a single dot of radius 0.9 × width × pressure / 2.
std::vector<InkDot> InkDots(const std::vector<InkPoint>& points, double width);

// The single dot a stroke of one point leaves (also in smooth mode).
InkDot SingleInkDot(const InkPoint& point, double width);

// The bounds of the whole stroke (control points included) grown by 7
// pixels each side; one point: the point itself. Empty for no point.
ShortRect InkStrokeBounds(const std::vector<InkPoint>& points);

}  // namespace vel
