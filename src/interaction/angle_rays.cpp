/*
 * Collects the straight directions that leave a position and picks the two that enclose a given
 * direction. A walk over the sketch's objects filters them by visibility and screen rectangle,
 * then turns straights into rays through their line record and polygons through their vertex list.
 * Each ray goes to a visitor as an angle with its object and index, and the neighbour search is
 * one such visitor. No state is kept between calls.
 */
#include "interaction/angle_rays.h"

#include <cmath>

#include "constructions/polygon.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/geometry/screen_tests.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr double kOnVertex = 0.01;   // squared distance
constexpr double kEndMargin = 16.0;  // squared: 4 units from an end

double Squared(double dx, double dy) {
  return dx * dx + dy * dy;
}

bool RayShown(const GObj* obj) {
  return obj->defined != 0 && obj->hidden == 0;
}

// The polygon vertex nearest V (within the squared distance 0.01) gives
// the edge to the next vertex and then the edge to the previous one.
int32_t PolygonRays(const GObj* obj, PointD v, AngleRay out[2]) {
  if (!HasPolygonLayout(obj)) return 0;
  const Polygon* polygon = AsPolygon(obj);
  const int32_t n = polygon->vertexCount;
  if (n < 2 || polygon->vertices == nullptr) return 0;
  int32_t nearest = -1;
  double best = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double d = Squared(polygon->vertices[k].x - v.x, polygon->vertices[k].y - v.y);
    if (nearest < 0 || d < best) {
      nearest = k;
      best = d;
    }
  }
  // Written as a negated comparison so that a NaN distance is refused too.
  if (!(best <= kOnVertex)) return 0;
  const PointD at = polygon->vertices[nearest];
  const PointD next = polygon->vertices[(nearest + 1) % n];
  const PointD previous = polygon->vertices[(nearest + n - 1) % n];
  // The index counts from 1 because vertex 0 could not carry a sign: its two edges become 1 and
  // -1.
  out[0] = AngleRay{std::atan2(next.y - at.y, next.x - at.x), obj->self, nearest + 1};
  out[1] = AngleRay{std::atan2(previous.y - at.y, previous.x - at.x), obj->self, -(nearest + 1)};
  return 2;
}

// Brings an angle into [low, low + 2 pi) by whole turns.
double IntoTurn(double angle, double low) {
  if (!std::isfinite(angle) || !std::isfinite(low)) return angle;
  const double turns = std::floor((angle - low) / kTwoPi);
  double x = angle - turns * kTwoPi;
  // Rounding in the division and product can leave x just outside the turn, so both ends are
  // corrected.
  if (x < low) x += kTwoPi;
  if (x >= low + kTwoPi) x -= kTwoPi;
  return x;
}

}  // namespace

bool ReadStraightView(const GObj* obj, StraightView* out) {
  if (obj == nullptr || obj->genus >= kFirstCompoundGenus ||
      !GenusIsA(obj->genus, Genus::Straight)) {
    return false;
  }
  int32_t isChord = 0;
  StraightView view;
  if (!GObj::GetLineGeometry(obj, &view.line, &view.kind, &isChord) || isChord != 0) return false;
  if (out != nullptr) *out = view;
  return true;
}

double LineParameter(const LineGeometry& line, PointD p) {
  const double length = Squared(line.dx, line.dy);
  if (!(length > 0.0)) return 0.0;
  return ((p.x - line.x0) * line.dx + (p.y - line.y0) * line.dy) / length;
}

double ClampToKind(double t, int32_t kind) {
  if (kind == kLineKindRay || kind == kLineKindSegment) {
    if (t < 0.0) t = 0.0;
  }
  if (kind == kLineKindSegment && t > 1.0) t = 1.0;
  return t;
}

PointD PointAtParameter(const LineGeometry& line, double t) {
  return PointD{line.x0 + t * line.dx, line.y0 + t * line.dy};
}

bool LiesOnStraight(const StraightView& s, PointD p, double* t) {
  const double m = LineParameter(s.line, p);
  const PointD foot = PointAtParameter(s.line, ClampToKind(m, s.kind));
  if (!(Squared(foot.x - p.x, foot.y - p.y) <= kOnVertex)) return false;
  // The unclamped parameter is handed out: 0.05 before the start of a segment 10 long it is
  // -0.005, although the point is accepted.
  if (t != nullptr) *t = m;
  return true;
}

double Opposite(double angle) {
  double b = angle + kPi;
  if (b > kPi) b -= kTwoPi;
  return b;
}

int32_t RayDirectionsOfStraight(const GObj* obj, PointD v, AngleRay out[2]) {
  StraightView s;
  if (!ReadStraightView(obj, &s)) return 0;
  const LineGeometry& l = s.line;
  // atan2(0, 0) would give angle 0, a direction the object does not have.
  if (l.dx == 0.0 && l.dy == 0.0) return 0;
  const double forward = std::atan2(l.dy, l.dx);
  bool hasForward = true;
  bool hasBackward = true;
  const double fromFirst = Squared(v.x - l.x0, v.y - l.y0);
  const double fromSecond = Squared(v.x - l.x1, v.y - l.y1);
  switch (s.kind) {
    case kLineKindRay:
      hasBackward = fromFirst > kEndMargin;
      break;
    case kLineKindSegment:
      // With a segment from (0, 0) to (10, 0) and V at (10, 0), only the backward ray remains,
      // with angle pi and index 1. A segment shorter than 4 units gives none at either end.
      hasForward = !(fromSecond <= kEndMargin);
      hasBackward = fromFirst > kEndMargin;
      break;
    default:
      break;
  }
  int32_t n = 0;
  if (hasForward) out[n++] = AngleRay{forward, obj->self, 0};
  if (hasBackward) out[n++] = AngleRay{Opposite(forward), obj->self, 1};
  return n;
}

void ForEachRayAtVertex(const Sketch& sketch, PointD v,
                        const std::function<bool(const AngleRay&)>& visit) {
  const ScreenPoint at = ToScreenPoint(v);
  for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr; obj = sketch.At(obj->next)) {
    if (!RayShown(obj) || !ShortRect::ContainsPoint(obj->screenRect, at.x, at.y)) continue;
    AngleRay rays[2];
    int32_t n = 0;
    StraightView s;
    if (ReadStraightView(obj, &s)) {
      // RayDirectionsOfStraight does not check that V lies on the object, so this test must come
      // first.
      if (LiesOnStraight(s, v, nullptr)) n = RayDirectionsOfStraight(obj, v, rays);
    } else if (ClassOf(obj) == ObjectClass::Polygon) {
      n = PolygonRays(obj, v, rays);
    }
    for (int32_t i = 0; i < n; ++i) {
      // Ends the whole walk, including a second ray of the same object.
      if (!visit(rays[i])) return;
    }
  }
}

bool FindRaysAroundDirection(const Sketch& sketch, PointD v, double a, AngleRay* lower,
                             AngleRay* upper) {
  bool found = false;
  AngleRay low;
  AngleRay high;
  ForEachRayAtVertex(sketch, v, [&](const AngleRay& ray) {
    // Each ray is measured once below a and once from a upward. With a = 0 and rays at 1 and 3,
    // low becomes 3 - 2 pi (about -3.28) and high 1, so the pair encloses a.
    const double below = IntoTurn(ray.angle, a - kTwoPi);
    const double above = IntoTurn(ray.angle, a);
    if (!found || below > low.angle) low = AngleRay{below, ray.object, ray.index};
    // On equal angles low keeps the first ray and high takes the last, so two coinciding rays
    // still come out as a pair.
    if (!found || above <= high.angle) high = AngleRay{above, ray.object, ray.index};
    found = true;
    return true;
  });
  if (!found) return false;
  if (lower != nullptr) *lower = low;
  if (upper != nullptr) *upper = high;
  // A single ray is its own neighbour on both sides and encloses no angle; lower and upper are
  // filled in even then.
  return low.object != high.object || low.index != high.index;
}

}  // namespace vel
