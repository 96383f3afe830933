#pragma once
// The line record of straight objects, axes and arc chords, and the small
// point and line tests built on it.
#include <cstdint>

#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

// Line kinds, carried beside a LineGeometry (they are also the genera of
// the three straight objects).
inline constexpr int32_t kLineKindLine = 12;
inline constexpr int32_t kLineKindRay = 13;  // from the first point through the second
inline constexpr int32_t kLineKindSegment = 14;

struct LineGeometry {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  double dx = 0.0;     // x1 - x0
  double dy = 0.0;     // y1 - y0
  double slope = 0.0;  // dy / dx; left as it was when dx is 0

  static void Set(PointD p0, PointD p1, LineGeometry* out);
};

// Exact comparison: the callers ask whether two objects share a point.
inline bool PointsEqual(PointD a, PointD b) {
  return a.x == b.x && a.y == b.y;
}

// Parameter t of the foot of the perpendicular from p to the line
// start + t * (dx, dy), written to *foot. With clampStart a foot before the
// start becomes the start (t = 0), with clampEnd one past the end the end
// (t = 1). A zero direction answers 0 with the start as foot.
double ProjectPointOnLine(PointD p, PointD start, double dx, double dy, int32_t clampStart,
                          int32_t clampEnd, PointD* foot);

// With u = a - vertex and v = b - vertex: the orientation of the turn (sign
// of v.x * u.y - v.y * u.x, 0 within 0.0004), the projection parameter
// (u . v) / |v|^2, the normalised (cosine, sine) of the angle and the angle
// itself in (-pi, pi]. Answers 0 when b (nearly) coincides with the vertex
// or the angle is undetermined; the orientation is written even then.
// Every output may be null.
int32_t VectorAngleAndProjection(PointD a, PointD vertex, PointD b, double* cosine, double* sine,
                                 int32_t* orientation, double* parameter, double* angle);

// Whether a screen point lies within the pick radius plus half the line
// width of the infinite line through the record's two points.
int32_t PointNearLine(int32_t lineWidth, const LineGeometry& line, ScreenPoint p);

// 1 when the two objects share an end point: both start at the same point,
// or an end of a segment meets the other's start (or its end, when that
// is a segment too). Reports the shared point, the far point of b and the
// far point of a; outputs may be null.
int32_t FindSharedEndpoint(const LineGeometry& a, int32_t kindA, const LineGeometry& b,
                           int32_t kindB, PointD* shared, PointD* otherOfB, PointD* otherOfA);

// The classes that have a line record (straights, axes, arcs as chords)
// set their source at start-up; the dispatcher answers 0 for the others.
using LineGeometrySourceFn = bool (*)(const GObj* obj, LineGeometry* out, int32_t* kind,
                                      int32_t* isChord);
struct LineGeometrySources {
  LineGeometrySourceFn straight = nullptr;
  LineGeometrySourceFn axis = nullptr;
  LineGeometrySourceFn arc = nullptr;
};

}  // namespace vel
