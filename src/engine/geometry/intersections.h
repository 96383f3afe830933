#pragma once
// Intersections of line records with lines, circles, arcs and polygons.
// Every routine answers 1 with its outputs written, or 0 (outputs then
// unspecified); a result that would not be a finite number is reported as
// no intersection.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/geometry/line_geometry.h"
#include "engine/sketch/class_table.h"

namespace vel {

// A circle or arc as the intersection routines read it; the circle and arc
// classes fill it from their class data.
struct CircleRecord {
  double cx = 0.0;
  double cy = 0.0;
  double r = 0.0;
  // Arcs only: pseudo-angles of the end points about the centre (the end
  // one has 8 added when below the start one), and the orientation +1 or
  // -1 of the arc's direction against increasing angle.
  double startPseudoAngle = 0.0;
  double endPseudoAngle = 0.0;
  int32_t orientation = 1;
  int32_t isArc = 0;
};

// A polygon's vertices (closed implicitly) and its screen rectangle.
struct PolygonView {
  const PointD* vertices = nullptr;
  int32_t count = 0;
  ShortRect screenRect;
};

// Whether a point about the record's centre lies in its arc range (always
// for a full circle).
int32_t PointInArcRange(const CircleRecord& circle, PointD p);

// The meeting point of two line records, each honouring its kind (rays
// t >= 0, segments 0 <= t <= 1, with a sliver of slack at the ends). Note
// the order of the kinds: b's first. The point is computed on a; ta and tb
// are the parameters along a and b. Parallel lines never meet.
int32_t IntersectLines(const LineGeometry& a, const LineGeometry& b, int32_t kindB, int32_t kindA,
                       PointD* point, double* ta, double* tb);

// One crossing of a line record (with its kind) and a circle or arc.
// which = +1 takes the crossing with the smaller line parameter, -1 the
// larger; an arc's negative orientation reverses the choice. A line that
// passes within 0.0002 of the radius touches at one point. Reports the
// point, its line parameter and its angle about the centre in [0, 2 pi),
// counter-clockwise as seen on the screen.
int32_t IntersectLineWithCircle(const LineGeometry& line, const CircleRecord& circle, int32_t kind,
                                int32_t which, PointD* point, double* lineParameter, double* angle);

// Both crossings of a line record and a circle or arc, from one solution:
// points[0] and found[0] as IntersectLineWithCircle gives them for which =
// +1, points[1] and found[1] for which = -1.
void IntersectLineWithCircleBoth(const LineGeometry& line, const CircleRecord& circle, int32_t kind,
                                 PointD points[2], int32_t found[2]);

// One crossing of two circles or arcs: which = +1 takes the one left of the
// directed line from a's centre to b's as seen on the screen, -1 the other.
int32_t IntersectCircles(const CircleRecord& a, const CircleRecord& b, int32_t which,
                         PointD* point);

// The first crossing of the ray from the line's first point through its
// second with the polygon's edges (the closing edge included), ignoring a
// crossing at the ray's start.
int32_t IntersectLineWithPolygon(const LineGeometry& line, const PolygonView& polygon,
                                 PointD* point);

}  // namespace vel
