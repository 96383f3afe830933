// The arc row of the path table, used by arcs, sectors and arc segments:
// the parameter u runs over [0, 1] along the boundary (a sector from its
// centre out to the first endpoint, along the arc and back; an arc segment
// from the chord's midpoint), reversed for a negative orientation.
#include <cmath>

#include "constructions/arc.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/general_intersection.h"
#include "engine/geometry/line_geometry.h"
#include "engine/geometry/screen_tests.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/shared_slots.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Draws 0 to 24 are tested against the visible rectangle and draw 25 is taken as it comes, so a
// placement costs at most 26 draws and always ends.
constexpr int32_t kTestedDraws = 25;

// Reads the class without a null check, so callers test the path first. A closed path wraps at its
// ends, while an open one stops there.
bool IsClosed(const GObj* path) {
  return ClassOf(path) == ObjectClass::ArcInterior;
}

// The floor makes negative input wrap forwards: 1.25 gives 0.25 and -0.25 gives 0.75. A whole
// number gives 0, so 1.0 lands on the start of the boundary.
double Fraction(double u) {
  return u - std::floor(u);
}

void ArcPathPointAtParameter(const Sketch&, GObj* path, double u, PointD* point, int32_t* defined) {
  // The range test is written as a negation so that NaN, which fails both comparisons, is rejected
  // too. On this way out the point is left unwritten.
  if (!HasArcLayout(path) || !(u >= 0.0 && u <= 1.0)) {
    *defined = 0;
    return;
  }
  ArcPointAt(path, u, point, nullptr);
  *defined = std::isfinite(point->x) && std::isfinite(point->y) ? 1 : 0;
}

// Draws u evenly over the whole boundary and, if asked, redraws until the point falls in the
// visible rectangle. The point handed back has whole-pixel coordinates, while the parameter keeps
// its full precision, so evaluating u again can differ from the point by a fraction of a pixel.
void ArcRandomPoints(Sketch& sketch, GObj* path, int32_t preferVisible, const ShortRect* visible,
                     uint32_t* stored, double* parameter, PointD* point) {
  if (!HasArcLayout(path)) return;
  EnsureScreenGeometry(sketch);
  // The path's screenRect is compared here, hence the screen refresh just before. Without an
  // overlap no draw could succeed, so testing is switched off and the first draw stands.
  const bool tested = preferVisible && path->defined && visible != nullptr &&
                      ShortRect::Overlaps(*visible, path->screenRect);
  double u = 0.0;
  ScreenPoint s{};
  for (int32_t draw = 0;; ++draw) {
    // A draw of 32767 gives exactly 1.0, so both ends of the path can come up.
    u = NextRandom15() / 32767.0;
    PointD p{};
    ArcPointAt(path, u, &p, nullptr);
    s = ToScreenPoint(p);
    if (!tested || draw == kTestedDraws) break;
    if (ShortRect::ContainsPoint(*visible, s.x, s.y)) break;
  }
  if (stored != nullptr) StoreParameterDouble(stored, u);
  if (parameter != nullptr) *parameter = u;
  if (point != nullptr) *point = PointD{static_cast<double>(s.x), static_cast<double>(s.y)};
}

double Distance2(PointD a, PointD b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Finds the closest point on the arc itself, then lets the two straight pieces of a sector or arc
// segment compete with it. All of this uses the unreversed parameter; a negative orientation is
// applied once, at the end.
void ArcNearestPoint(const Sketch&, GObj* path, PointD p, PointD* nearest, double* parameter,
                     uint32_t* stored) {
  if (!HasArcLayout(path)) return;
  Arc* a = AsArc(path);
  // Has to come before f1 and f2 are read: they are the boundary fractions at which the arc begins
  // and ends.
  Arc::UpdateBoundaryLengths(path);
  double u = 0.0;
  PointD best{};
  if (a->IsStraight()) {
    u = ProjectPointOnLine(p, a->first, a->second.x - a->first.x, a->second.y - a->first.y, 1, 1,
                           &best);
  } else {
    const PointD centre{a->cx, a->cy};
    double ccw = 0.0;
    const double s = a->startAngle;
    double e = a->endAngle;
    // Keeps the end at or after the start when the arc crosses angle zero. With s = 5 and e = 1, e
    // becomes 7.283; a point at angle 0.5 is lifted to 6.783 by the loop below and so counts as on
    // the arc.
    if (e < s) e += kTwoPi;
    if (!VectorAngleAndProjection(PointD{a->cx + 100.0, a->cy}, centre, p, nullptr, nullptr,
                                  nullptr, nullptr, &ccw)) {
      // With no angle to work from, the first endpoint stands in.
      best = a->first;
      u = a->f1;
    } else {
      // The sign change matches the direction of startAngle and endAngle; adding 0.0 turns a
      // negative zero into a plain zero. The two loops then bring g into [s, s + 2 pi).
      double g = -ccw + 0.0;
      while (g < s) g += kTwoPi;
      while (g >= s + kTwoPi) g -= kTwoPi;
      if (g <= e) {
        best = PointD{a->cx + a->radius * std::cos(g), a->cy + a->radius * std::sin(g)};
        // The test on e and s avoids dividing by zero for an arc with no extent.
        u = e > s ? a->f1 + (g - s) / (e - s) * (a->f2 - a->f1) : a->f1;
      } else if (s - (g - kTwoPi) > g - e) {
        // The point faces the gap, so the endpoint at the smaller angular distance wins. With s =
        // 0 and e = 1.571, g = 3 is 3.283 from the start but 1.429 from the end, which picks the
        // second endpoint.
        best = a->second;
        u = a->f2;
      } else {
        best = a->first;
        u = a->f1;
      }
    }
    // When f1 is 0 the straight pieces take up no part of the parameter range, so only the arc
    // counts.
    if (IsClosed(path) && a->f1 > 0.0) {
      const PointD base = IsSector(path) ? centre
                                         : PointD{(a->first.x + a->second.x) / 2.0,
                                                  (a->first.y + a->second.y) / 2.0};
      double d = Distance2(best, p);
      PointD foot{};
      double t = ProjectPointOnLine(p, base, a->first.x - base.x, a->first.y - base.y, 1, 1, &foot);
      if (Distance2(foot, p) < d) {
        d = Distance2(foot, p);
        best = foot;
        // t runs from the base to the first endpoint, which covers [0, f1]: with f1 = 0.2, the
        // middle of the piece is u = 0.1.
        u = t * a->f1;
      }
      t = ProjectPointOnLine(p, base, a->second.x - base.x, a->second.y - base.y, 1, 1, &foot);
      if (Distance2(foot, p) < d) {
        best = foot;
        // The boundary runs from the second endpoint back to the base, against t, so the value is
        // counted from the far end: f1 = 0.2 and t = 0.5 give 0.9.
        u = 1.0 - t * a->f1;
      }
    }
    // Only curved arcs get here; a straight one keeps the projection's own parameter.
    if (a->orientation < 0) u = 1.0 - u;
  }
  if (nearest != nullptr) *nearest = best;
  if (parameter != nullptr) *parameter = u;
  if (stored != nullptr) StoreParameterDouble(stored, u);
}

// The visible rectangle has no influence: the full range is reported even when part of the path is
// off screen.
void ArcParameterRange(const Sketch&, GObj*, const ShortRect*, double* low, double* high) {
  if (low != nullptr) *low = 0.0;
  if (high != nullptr) *high = 1.0;
}

// The two unnamed bounds are ignored, and samples cover the whole path. Four samples of a closed
// path sit at 0, 0.25, 0.5 and 0.75, because u = 1 would repeat the start; four of an open path
// sit at 0, 1/3, 2/3 and 1.
void ArcSample(const Sketch&, GObj* path, int32_t count, double, double,
               PathSampleCallback callback, void* user) {
  if (count <= 0 || callback == nullptr || !HasArcLayout(path)) return;
  const bool closed = IsClosed(path);
  for (int32_t k = 0; k < count; ++k) {
    double u;
    if (closed) {
      u = static_cast<double>(k) / count;
    } else {
      // Naming the last sample 1.0 outright avoids rounding, and keeps a count of 1 from dividing
      // zero by zero.
      u = k == count - 1 ? 1.0 : static_cast<double>(k) / (count - 1);
    }
    PointD pt[2];
    ArcPointAt(path, u, &pt[0], &pt[1]);
    callback(user, u, pt, 1);
  }
}

int32_t ArcDomain(const Sketch&, GObj* path) {
  return path != nullptr && IsClosed(path) ? kDomainClosed : kDomainBounded;
}

// The result is signed, and nothing wraps: a high below low gives a negative length.
void ArcLengthBetween(const Sketch&, GObj* path, double low, double high, double* length) {
  if (length == nullptr || !HasArcLayout(path)) return;
  Arc::UpdateBoundaryLengths(path);
  *length = (high - low) * AsArc(path)->perimeter;
}

// On a closed path this measures the shorter way round, on an open one the plain difference. The
// range reported is [0, 1] for both.
int32_t ArcSpanBetween(const Sketch&, GObj* path, double first, double second, double* range,
                       double* length, int32_t* reversed) {
  if (!HasArcLayout(path)) return 0;
  Arc::UpdateBoundaryLengths(path);
  const double perimeter = AsArc(path)->perimeter;
  int32_t rev = 0;
  double len = 0.0;
  if (IsClosed(path)) {
    double d = second - first;
    d -= std::floor(d);  // [0, 1)
    // From 0.2 to 0.9, d is 0.7 and becomes -0.3: the short way runs backwards over 0.3 of the
    // perimeter. Exactly 0.5 stays forwards.
    if (d > 0.5) d -= 1.0;
    rev = d >= 0.0 ? 1 : 0;
    len = std::fabs(d) * perimeter;
  } else {
    rev = first < second ? 1 : 0;
    len = std::fabs(second - first) * perimeter;
  }
  if (range != nullptr) {
    range[0] = 0.0;
    range[1] = 1.0;
  }
  if (length != nullptr) *length = len;
  if (reversed != nullptr) *reversed = rev;
  return 1;
}

// The sampler record.

int32_t ArcPointAndTangent(const Sketch&, GObj* path, double u, PointD* point, PointD* tangent) {
  // On a return of 0 neither the point nor the tangent has been written.
  if (!HasArcLayout(path) || !path->defined || !std::isfinite(u)) return 0;
  if (IsClosed(path)) {
    u = Fraction(u);
  } else if (!(u >= 0.0 && u <= 1.0)) {
    return 0;
  }
  ArcPointAt(path, u, point, tangent);
  return 1;
}

// Adds one sample for each crossing, pairing the position along the segment with the parameter on
// this path. A straight arc is handled as a line; otherwise the arc is tried first, then the two
// straight pieces of a closed boundary.
void ArcIntersectSegment(const Sketch&, GObj* path, const LineGeometry& segment,
                         IntersectionSamples* samples, int32_t segmentNumber) {
  if (!HasArcLayout(path) || !path->defined) return;
  Arc* a = AsArc(path);
  Arc::UpdateBoundaryLengths(path);
  PointD p{};
  double ta = 0.0;
  double tb = 0.0;
  if (a->IsStraight()) {
    LineGeometry line;
    LineGeometry::Set(a->first, a->second, &line);
    if (IntersectLines(line, segment, kLineKindSegment, kLineKindSegment, &p, &ta, &tb)) {
      IntersectionSamples::Add(-1, segmentNumber, p, samples, tb, ta);
    }
    return;
  }
  CircleRecord circle;
  circle.cx = a->cx;
  circle.cy = a->cy;
  circle.r = a->radius;
  circle.startPseudoAngle = a->startPseudo;
  circle.endPseudoAngle = a->endPseudo;
  circle.orientation = a->orientation;
  circle.isArc = 1;
  bool haveFirst = false;
  double firstT = 0.0;
  // A line can meet a circle twice, and each value asks for one of the two crossings.
  for (const int32_t which : {1, -1}) {
    double angle = 0.0;
    if (!IntersectLineWithCircle(segment, circle, kLineKindSegment, which, &p, &tb, &angle)) {
      continue;
    }
    // haveFirst is needed because firstT starts at 0.0, which is also a valid position for a first
    // crossing.
    if (haveFirst && tb == firstT) continue;  // touching: one crossing
    haveFirst = true;
    firstT = tb;
    IntersectionSamples::Add(-1, segmentNumber, p, samples, tb, ArcParameterOfAngle(path, angle));
  }
  if (!IsClosed(path) || !(a->f1 > 0.0)) return;
  const PointD base =
      IsSector(path) ? PointD{a->cx, a->cy}
                     : PointD{(a->first.x + a->second.x) / 2.0, (a->first.y + a->second.y) / 2.0};
  for (const bool firstPiece : {true, false}) {
    LineGeometry piece;
    LineGeometry::Set(base, firstPiece ? a->first : a->second, &piece);
    if (!IntersectLines(piece, segment, kLineKindSegment, kLineKindSegment, &p, &ta, &tb)) {
      continue;
    }
    // The same mapping as in ArcNearestPoint: ta runs from the base on both pieces, so the second
    // is counted back from 1. The reversal follows, since f1 belongs to the unreversed boundary.
    double c = firstPiece ? ta * a->f1 : 1.0 - ta * a->f1;
    if (a->orientation < 0) c = 1.0 - c;
    IntersectionSamples::Add(-1, segmentNumber, p, samples, tb, c);
  }
}

const PathSamplingInfo* ArcSamplingInfo() {
  // Built on the first call and shared by all later ones, so the pointer stays valid and callers
  // must not free it.
  static const PathSamplingInfo info = [] {
    PathSamplingInfo i;
    i.pointAndTangent = &ArcPointAndTangent;
    i.intersectSegment = &ArcIntersectSegment;
    return i;
  }();
  return &info;
}

}  // namespace

// Slots not assigned here keep what the row already holds.
void InstallArcPathRow() {
  PathClass* row = MutablePathClass(kPathArc);
  row->PointAtParameter = &ArcPathPointAtParameter;
  row->PlacePointOnPath = &StraightPlacePointOnPath;
  row->RandomPoints = &ArcRandomPoints;
  row->NearestPoint = &ArcNearestPoint;
  row->ParameterRange = &ArcParameterRange;
  row->Sample = &ArcSample;
  row->ParameterDomain = &ArcDomain;
  row->LengthBetween = &ArcLengthBetween;
  row->EncodeParameter = &IdentityEncodeParameter;
  row->SpanBetween = &ArcSpanBetween;
  row->GetSamplingInfo = &ArcSamplingInfo;
}

}  // namespace vel
