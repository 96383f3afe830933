#include "engine/geometry/intersections.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/base/constants.h"
#include "engine/geometry/angles.h"

namespace vel {
namespace {

// Directions whose cross product is below this are parallel.
constexpr double kParallelDeterminant = 1e-8;
// Rounding slack at the ends of rays and segments.
constexpr double kStartSlack = 5e-16;
constexpr double kSegmentEndLimit = 1.0000000000000004;
// Half-width of the band around a circle within which a line touches it.
constexpr double kTangentBand = 0.0002;
// Slack in pixels at the ends of a ray or segment meeting a circle.
constexpr double kCircleEndSlack = 0.00005;
// Crossings this close to a ray's start are the start itself.
constexpr double kPolygonStartEpsilon = 1e-14;

bool IsFinite(PointD p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

bool IsRayOrSegment(int32_t kind) {
  return kind == kLineKindRay || kind == kLineKindSegment;
}

// Applies the end slack of a kind to t and answers whether t lies on it.
inline bool AcceptLineParameter(int32_t kind, double* t) {
  if (!std::isfinite(*t)) return false;
  if (IsRayOrSegment(kind)) {
    if (*t < 0.0 && *t > -kStartSlack) *t = 0.0;
    if (*t < 0.0) return false;
  }
  if (kind == kLineKindSegment) {
    if (*t > 1.0 && *t <= kSegmentEndLimit) *t = 1.0;
    if (*t > 1.0) return false;
  }
  return true;
}

bool ValidCircle(const CircleRecord& c) {
  return std::isfinite(c.cx) && std::isfinite(c.cy) && std::isfinite(c.r) && c.r >= 0.0;
}

// Whether the ray from the line's first point along its direction meets the
// rectangle, grown by a pixel for the rounding of its screen copy.
bool RayMeetsRect(const LineGeometry& line, const ShortRect& rect) {
  if (rect.IsEmpty()) return false;
  const double origin[2] = {line.x0, line.y0};
  const double direction[2] = {line.dx, line.dy};
  const double low[2] = {rect.left - 1.0, rect.top - 1.0};
  const double high[2] = {rect.right + 1.0, rect.bottom + 1.0};
  double tMin = 0.0;
  double tMax = std::numeric_limits<double>::infinity();
  for (int axis = 0; axis < 2; ++axis) {
    const double p = origin[axis];
    const double d = direction[axis];
    if (d == 0.0) {
      if (p < low[axis] || p > high[axis]) return false;
      continue;
    }
    double t1 = (low[axis] - p) / d;
    double t2 = (high[axis] - p) / d;
    if (t1 > t2) std::swap(t1, t2);
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return false;
  }
  return true;
}

}  // namespace

int32_t PointInArcRange(const CircleRecord& circle, PointD p) {
  if (!circle.isArc) return 1;
  double a = PseudoAngle(p, PointD{circle.cx, circle.cy});
  if (a < circle.startPseudoAngle) a += 8.0;
  return a <= circle.endPseudoAngle;  // NaN is never in range
}

int32_t IntersectLines(const LineGeometry& a, const LineGeometry& b, int32_t kindB, int32_t kindA,
                       PointD* point, double* ta, double* tb) {
  const double det = a.dx * b.dy - a.dy * b.dx;
  if (!(std::fabs(det) >= kParallelDeterminant)) return 0;
  const double wx = b.x0 - a.x0;
  const double wy = b.y0 - a.y0;
  double tA = (wx * b.dy - wy * b.dx) / det;
  double tB = (wx * a.dy - wy * a.dx) / det;
  if (!AcceptLineParameter(kindA, &tA) || !AcceptLineParameter(kindB, &tB)) return 0;
  const PointD p{a.x0 + tA * a.dx, a.y0 + tA * a.dy};
  if (!IsFinite(p)) return 0;
  if (point) *point = p;
  if (ta) *ta = tA;
  if (tb) *tb = tB;
  return 1;
}

namespace {

// Where a line meets a circle about its centre, before a crossing is
// chosen: the line as v = k u + c over its dominant axis u (k stays within
// [-1, 1], which keeps the roots accurate and covers vertical lines with
// k = 0) and the roots u1 <= u2 along u.
struct LineCircleRoots {
  double ox = 0.0;
  double oy = 0.0;
  double k = 0.0;
  double c = 0.0;
  double u1 = 0.0;
  double u2 = 0.0;
  bool byX = false;
  bool meets = false;
};

// The roots last solved on this thread with the inputs they were solved
// from, bit for bit. The two crossings of one line and one circle are
// usually asked one after the other (the two intersection points of a
// pair); the second reuses the roots, and equal inputs give equal roots.
struct LineCircleMemo {
  uint64_t key[7] = {};
  bool filled = false;
  LineCircleRoots roots;
};
thread_local LineCircleMemo t_lineCircleMemo;

uint64_t Bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

void SolveLineCircle(const LineGeometry& line, const CircleRecord& circle, LineCircleRoots* out) {
  const double dx = line.dx;
  const double dy = line.dy;
  out->ox = line.x0 - circle.cx;
  out->oy = line.y0 - circle.cy;
  const double ox = out->ox;
  const double oy = out->oy;
  const bool byX = std::fabs(dy) <= std::fabs(dx);
  const double k = byX ? dy / dx : dx / dy;
  const double c = byX ? oy - k * ox : ox - k * oy;
  out->byX = byX;
  out->k = k;
  out->c = c;
  const double a = 1.0 + k * k;
  const double outer = circle.r + kTangentBand;
  out->meets = !(a * outer * outer - c * c < 0.0);
  if (!out->meets) return;
  const double inner = std::max(circle.r - kTangentBand, 0.0);
  if (a * inner * inner - c * c <= 0.0) {
    out->u1 = out->u2 = -k * c / a;  // touching: the foot of the perpendicular
  } else {
    const double root = std::sqrt(std::max(a * circle.r * circle.r - c * c, 0.0));
    out->u1 = (-k * c - root) / a;
    out->u2 = (-k * c + root) / a;
  }
}

const LineCircleRoots& RootsOf(const LineGeometry& line, const CircleRecord& circle) {
  LineCircleMemo& memo = t_lineCircleMemo;
  const uint64_t key[7] = {Bits(line.x0),   Bits(line.y0),   Bits(line.dx), Bits(line.dy),
                           Bits(circle.cx), Bits(circle.cy), Bits(circle.r)};
  bool same = memo.filled;
  for (int i = 0; i < 7; ++i) same = same && memo.key[i] == key[i];
  if (!same) {
    SolveLineCircle(line, circle, &memo.roots);
    for (int i = 0; i < 7; ++i) memo.key[i] = key[i];
    memo.filled = true;
  }
  return memo.roots;
}

}  // namespace

namespace {

// What makes a line and a circle worth solving: a valid circle and a line
// with a finite, nonzero direction. *lengthSquared is the direction's.
bool LineCircleSolvable(const LineGeometry& line, const CircleRecord& circle,
                        double* lengthSquared) {
  if (!ValidCircle(circle)) return false;
  const double dx = line.dx;
  const double dy = line.dy;
  // Tested squared: the length itself is needed only for the end slack.
  *lengthSquared = dx * dx + dy * dy;
  return *lengthSquared > 0.0 && std::isfinite(*lengthSquared);
}

// The crossing `which` asks for, from the roots solved for the line and
// the circle.
int32_t CrossingOf(const LineGeometry& line, const CircleRecord& circle, int32_t kind,
                   int32_t which, const LineCircleRoots& roots, double lengthSquared, PointD* point,
                   double* lineParameter, double* angle) {
  const double dx = line.dx;
  const double dy = line.dy;
  const bool byX = roots.byX;
  const double k = roots.k;
  const double c = roots.c;
  double u1 = roots.u1;
  double u2 = roots.u2;
  auto toPoint = [&](double u) {
    return byX ? PointD{circle.cx + u, circle.cy + k * u + c}
               : PointD{circle.cx + k * u + c, circle.cy + u};
  };
  const double origin = byX ? roots.ox : roots.oy;
  const double along = byX ? dx : dy;
  int32_t side = which > 0 ? 1 : -1;
  if (circle.isArc && circle.orientation < 0) side = -side;
  double u;
  double t;
  if (along > 0.0) {
    // Dividing by a positive number keeps u1 <= u2 in order, so only the
    // root asked for needs its parameter (divisions dominate this routine).
    u = side > 0 ? u1 : u2;
    t = (u - origin) / along;
  } else {
    double t1 = (u1 - origin) / along;
    double t2 = (u2 - origin) / along;
    if (t2 < t1) {
      std::swap(t1, t2);
      std::swap(u1, u2);
    }
    u = side > 0 ? u1 : u2;
    t = side > 0 ? t1 : t2;
  }
  const PointD p = toPoint(u);
  if (!IsFinite(p) || !std::isfinite(t)) return 0;
  // The end slack costs a square root: only a parameter beyond an end
  // needs it.
  if (IsRayOrSegment(kind) && (t < 0.0 || (kind == kLineKindSegment && t > 1.0))) {
    const double slack = kCircleEndSlack / std::sqrt(lengthSquared);
    if (t < -slack) return 0;
    if (kind == kLineKindSegment && t > 1.0 + slack) return 0;
  }
  if (!PointInArcRange(circle, p)) return 0;
  if (point) *point = p;
  if (lineParameter) *lineParameter = t;
  // The angle costs an arctangent; most callers want only the point.
  if (angle) {
    double theta = std::atan2(-(p.y - circle.cy), p.x - circle.cx) + 0.0;  // no -0
    if (theta < 0.0) theta += kTwoPi;
    if (theta >= kTwoPi) theta = 0.0;
    *angle = theta;
  }
  return 1;
}

}  // namespace

int32_t IntersectLineWithCircle(const LineGeometry& line, const CircleRecord& circle, int32_t kind,
                                int32_t which, PointD* point, double* lineParameter,
                                double* angle) {
  double lengthSquared = 0.0;
  if (!LineCircleSolvable(line, circle, &lengthSquared)) return 0;
  const LineCircleRoots& roots = RootsOf(line, circle);
  if (!roots.meets) return 0;
  return CrossingOf(line, circle, kind, which, roots, lengthSquared, point, lineParameter, angle);
}

void IntersectLineWithCircleBoth(const LineGeometry& line, const CircleRecord& circle, int32_t kind,
                                 PointD points[2], int32_t found[2]) {
  found[0] = 0;
  found[1] = 0;
  double lengthSquared = 0.0;
  if (!LineCircleSolvable(line, circle, &lengthSquared)) return;
  LineCircleRoots roots;
  SolveLineCircle(line, circle, &roots);
  if (!roots.meets) return;
  found[0] = CrossingOf(line, circle, kind, 1, roots, lengthSquared, &points[0], nullptr, nullptr);
  found[1] = CrossingOf(line, circle, kind, -1, roots, lengthSquared, &points[1], nullptr, nullptr);
}

int32_t IntersectCircles(const CircleRecord& a, const CircleRecord& b, int32_t which,
                         PointD* point) {
  if (!ValidCircle(a) || !ValidCircle(b)) return 0;
  const double vx = b.cx - a.cx;
  const double vy = b.cy - a.cy;
  const double d2 = vx * vx + vy * vy;
  if (!(2.0 * d2 != 0.0) || !std::isfinite(d2)) return 0;  // concentric
  const double sum = a.r + b.r;
  const double difference = a.r - b.r;
  const double g = -((sum * sum - d2) * (difference * difference - d2));
  if (!(g >= 0.0) || !std::isfinite(g)) return 0;
  const double along = (d2 + a.r * a.r - b.r * b.r) / (2.0 * d2);
  const double across = std::sqrt(g) / (2.0 * d2) * (which > 0 ? 1.0 : -1.0);
  // (vy, -vx) points to the left of a -> b as seen with y growing downward.
  const PointD p{a.cx + along * vx + across * vy, a.cy + along * vy - across * vx};
  if (!IsFinite(p)) return 0;
  if (!PointInArcRange(a, p) || !PointInArcRange(b, p)) return 0;
  if (point) *point = p;
  return 1;
}

int32_t IntersectLineWithPolygon(const LineGeometry& line, const PolygonView& polygon,
                                 PointD* point) {
  if (polygon.vertices == nullptr || polygon.count < 2) return 0;
  if (!std::isfinite(line.x0) || !std::isfinite(line.y0) || !std::isfinite(line.dx) ||
      !std::isfinite(line.dy) || (line.dx == 0.0 && line.dy == 0.0)) {
    return 0;
  }
  if (!RayMeetsRect(line, polygon.screenRect)) return 0;
  const bool byX = std::fabs(line.dx) >= std::fabs(line.dy);
  double best = std::numeric_limits<double>::infinity();
  PointD bestPoint{};
  for (int32_t i = 0; i < polygon.count; ++i) {
    LineGeometry edge;
    LineGeometry::Set(polygon.vertices[i], polygon.vertices[(i + 1) % polygon.count], &edge);
    PointD p;
    if (!IntersectLines(line, edge, kLineKindSegment, kLineKindRay, &p, nullptr, nullptr)) {
      continue;
    }
    const double position = byX ? (p.x - line.x0) / line.dx : (p.y - line.y0) / line.dy;
    if (position > kPolygonStartEpsilon && position < best) {
      best = position;
      bestPoint = p;
    }
  }
  if (!std::isfinite(best)) return 0;
  if (point) *point = bestPoint;
  return 1;
}

}  // namespace vel
