/*
 * Fills line records from sketch objects and answers point, angle and end-point questions about
 * lines. The dispatcher picks a source from the hook table by the object's class, and that source
 * fills the record. The other routines work only on the records and points passed to them and hand
 * results back through pointers, so their order of calls is free.
 */
#include "engine/geometry/line_geometry.h"

#include <cmath>

#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Below this the geometry of a turn is taken as undetermined.
constexpr double kTurnTolerance = 0.0004;

}  // namespace

void LineGeometry::Set(PointD p0, PointD p1, LineGeometry* out) {
  if (out == nullptr) return;
  out->x0 = p0.x;
  out->y0 = p0.y;
  out->x1 = p1.x;
  out->y1 = p1.y;
  out->dx = p1.x - p0.x;
  out->dy = p1.y - p0.y;
  if (out->dx != 0.0) out->slope = out->dy / out->dx;
}

// Divides the dot product of p - start and the direction by the squared length. For start (0, 0),
// direction (4, 0) and p (6, 3), t is 24 / 16 = 1.5 and the foot (6, 0); clampEnd turns them into
// 1 and (4, 0).
double ProjectPointOnLine(PointD p, PointD start, double dx, double dy, int32_t clampStart,
                          int32_t clampEnd, PointD* foot) {
  const double lengthSquared = dx * dx + dy * dy;
  double t = 0.0;
  if (lengthSquared > 0.0 && std::isfinite(lengthSquared)) {
    t = ((p.x - start.x) * dx + (p.y - start.y) * dy) / lengthSquared;
  }
  // The quotient can still be NaN or infinite, for instance when p holds a NaN; the foot then
  // falls back to the start.
  if (!std::isfinite(t)) t = 0.0;
  PointD result{start.x + t * dx, start.y + t * dy};
  if (clampStart && t < 0.0) {
    t = 0.0;
    result = start;
  } else if (clampEnd && t > 1.0) {
    t = 1.0;
    result = PointD{start.x + dx, start.y + dy};
  }
  if (foot) *foot = result;
  return t;
}

int32_t VectorAngleAndProjection(PointD a, PointD vertex, PointD b, double* cosine, double* sine,
                                 int32_t* orientation, double* parameter, double* angle) {
  const double ux = a.x - vertex.x;
  const double uy = a.y - vertex.y;
  const double vx = b.x - vertex.x;
  const double vy = b.y - vertex.y;
  const double dot = ux * vx + uy * vy;
  const double cross = vx * uy - vy * ux;
  if (orientation) {
    *orientation = std::fabs(cross) < kTurnTolerance ? 0 : (cross > 0.0 ? 1 : -1);
  }
  // NaN fails every test below by failing the comparisons that admit it.
  const double vLengthSquared = vx * vx + vy * vy;
  if (!(vLengthSquared >= kTurnTolerance) || !std::isfinite(vLengthSquared)) return 0;
  const double p = dot / vLengthSquared;
  if (!std::isfinite(p)) return 0;
  if (parameter) *parameter = p;
  // Equals |u|^2 * |v|^2, so this test also turns away an a that lies on the vertex. By then the
  // orientation and the parameter are already written.
  const double normSquared = dot * dot + cross * cross;
  if (!(normSquared >= kTurnTolerance) || !std::isfinite(normSquared)) return 0;
  const double norm = std::sqrt(normSquared);
  double result;
  // The norm is at least 0.02 here, so with dot this small cross cannot be near zero and its sign
  // is reliable.
  if (std::fabs(dot) < kTurnTolerance) {
    result = cross >= 0.0 ? kHalfPi : -kHalfPi;
  } else if (std::fabs(cross) >= kTurnTolerance) {
    result = std::atan(cross / dot);
    // atan reaches only the right half plane, so a negative dot needs half a turn more. With dot =
    // -1 and cross = 1, atan gives -pi/4 and the result is 3 pi/4.
    if (dot < 0.0) result += cross >= 0.0 ? kPi : -kPi;
  } else {
    result = dot >= 0.0 ? 0.0 : kPi;
  }
  if (cosine) *cosine = dot / norm;
  if (sine) *sine = cross / norm;
  if (angle) *angle = result;
  return 1;
}

int32_t PointNearLine(int32_t lineWidth, const LineGeometry& line, ScreenPoint p) {
  // GetHitRadius already carries the touch allowance.
  const double tolerance = GetHitRadius() + (lineWidth + 1) / 2;
  const double cross = line.dx * (p.y - line.y0) - line.dy * (p.x - line.x0);
  const double lengthSquared = line.dx * line.dx + line.dy * line.dy;
  // cross is the distance times the line's length, so comparing squares needs neither root nor
  // division. A record of zero length compares 0 < 0 and answers 0.
  return cross * cross < lengthSquared * tolerance * tolerance;
}

int32_t FindSharedEndpoint(const LineGeometry& a, int32_t kindA, const LineGeometry& b,
                           int32_t kindB, PointD* shared, PointD* otherOfB, PointD* otherOfA) {
  const PointD a0{a.x0, a.y0}, a1{a.x1, a.y1};
  const PointD b0{b.x0, b.y0}, b1{b.x1, b.y1};
  const bool aSegment = kindA == kLineKindSegment;
  const bool bSegment = kindB == kLineKindSegment;
  // Candidate pairs in order of preference: (end of a, end of b), the far
  // points being the other ends.
  struct Pair {
    bool usable;
    PointD sharedA, sharedB, farA, farB;
  };
  // A second point is an end only on a segment, while first points count for every kind. Identical
  // segments match in the first row and report their common start.
  const Pair pairs[] = {
      {true, a0, b0, a1, b1},
      {bSegment, a0, b1, a1, b0},
      {aSegment, a1, b0, a0, b1},
      {aSegment && bSegment, a1, b1, a0, b0},
  };
  for (const Pair& pair : pairs) {
    if (!pair.usable || !PointsEqual(pair.sharedA, pair.sharedB)) continue;
    if (shared) *shared = pair.sharedA;
    if (otherOfB) *otherOfB = pair.farB;
    if (otherOfA) *otherOfA = pair.farA;
    return 1;
  }
  return 0;
}

int32_t GObj::GetLineGeometry(const GObj* obj, LineGeometry* out, int32_t* kind, int32_t* isChord) {
  if (obj == nullptr) return 0;
  // Other classes answer before the sources are looked up.
  LineGeometrySourceFn LineGeometrySources::*source = nullptr;
  switch (ClassOf(obj)) {
    case ObjectClass::Straight:
      source = &LineGeometrySources::straight;
      break;
    case ObjectClass::Axis:
      source = &LineGeometrySources::axis;
      break;
    case ObjectClass::Arc:
      source = &LineGeometrySources::arc;
      break;
    default:
      return 0;
  }
  const LineGeometrySourceFn fn = ProgramModules().Hooks<LineGeometrySources>().Get().*source;
  if (fn == nullptr) return 0;
  // The source writes to locals, so a refusal leaves the caller's outputs untouched.
  LineGeometry line;
  int32_t lineKind = kLineKindLine;
  int32_t chord = 0;
  if (!fn(obj, &line, &lineKind, &chord)) return 0;
  if (out) *out = line;
  if (kind) *kind = lineKind;
  if (isChord) *isChord = chord;
  return 1;
}

}  // namespace vel
