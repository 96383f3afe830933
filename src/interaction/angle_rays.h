#pragma once
// The straight directions that leave a position: along straight objects
// that pass through it and along the edges of polygons that have a vertex
// there. The angle-mark gesture marks the angle between two of them.
#include <cstdint>
#include <functional>

#include "engine/base/geometry_types.h"
#include "engine/base/handles.h"
#include "engine/geometry/line_geometry.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

// One direction leaving a vertex.
struct AngleRay {
  double angle = 0.0;  // atan2(dy, dx) in sketch coordinates
  ObjRef object = kNoObject;
  // Straight object: 0 toward its second defining point, 1 toward its
  // first. Polygon: k + 1 for the edge from vertex k to the next vertex,
  // -(k + 1) for the edge to the previous one.
  int32_t index = 0;
};

// A straight object (genus descending from 7, below the compound genera)
// with its line record and line kind (12 line, 13 ray, 14 segment, 33 axis).
struct StraightView {
  LineGeometry line;
  int32_t kind = 0;
};
bool ReadStraightView(const GObj* obj, StraightView* out);

// Parameter of the foot of p along the whole line of a straight.
double LineParameter(const LineGeometry& line, PointD p);
// The parameter clamped to the extent of a ray or segment.
double ClampToKind(double t, int32_t kind);
PointD PointAtParameter(const LineGeometry& line, double t);
// Whether p lies on the straight's extent within the squared distance 0.01;
// *t receives its parameter.
bool LiesOnStraight(const StraightView& s, PointD p, double* t);
// (-pi, pi]: a direction turned half way round.
double Opposite(double angle);

// The directions a straight object gives at V, forward before backward
// (V taken to lie on it): lines and axes both, rays forward and backward
// beyond 4 units from their origin, segments forward unless V is within 4
// units of the second endpoint and backward beyond 4 units from the first.
// Answers how many were written.
int32_t RayDirectionsOfStraight(const GObj* obj, PointD v, AngleRay out[2]);

// Every direction at V, in list order: the defined, shown objects whose
// screen rectangle contains V. The visitor answers false to stop.
void ForEachRayAtVertex(const Sketch& sketch, PointD v,
                        const std::function<bool(const AngleRay&)>& visit);

// The neighbours of direction a among the rays at V: the lower one with
// its angle brought into [a - 2 pi, a), the upper one into [a, a + 2 pi).
// True when a ray exists and the two differ in object or index.
bool FindRaysAroundDirection(const Sketch& sketch, PointD v, double a, AngleRay* lower,
                             AngleRay* upper);

}  // namespace vel
