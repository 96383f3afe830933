/*
 * Computes arcs, sectors and arc segments and answers queries about them: evaluation from parents,
 * hit tests, saving, point maps and boundary parametrisation. Evaluators, point maps and state
 * transfers fill the centre, radius, angles and orientation, then call UpdateScreenGeometry, which
 * derives the rounded copies, pseudo-angles and screen rectangle that the hit tests read. The same
 * call marks the boundary measures stale, and UpdateBoundaryLengths rebuilds them on demand for
 * ArcPointAt, ArcParameterOfAngle and the measures reader. Orientation 0 changes the meaning of
 * the state fields, so code must check IsStraight before reading them as centre, radius and angle.
 * InstallArcClasses connects all this to the class and constraint tables.
 */
#include "constructions/arc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "engine/base/constants.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/line_geometry.h"
#include "engine/geometry/screen_tests.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

// Free state: cx, cy, radius, startAngle, endAngle, then the orientation
// (32 bits in memory, 16 in files).
constexpr int32_t kArcStateOffset = static_cast<int32_t>(sizeof(GObj));
// Five doubles, a 32-bit orientation and 4 bytes of padding: 40 + 4 + 4 = 48. A file holds the
// doubles and a 16-bit orientation: 40 + 2 = 42.
constexpr int32_t kArcStateMemoryBytes = 48;
constexpr int32_t kArcStateFileBytes = 42;
constexpr int32_t kArcStateDoubleBytes = 40;
// Stays below the 16-bit maximum of 32767, so that rounded screen coordinates fit their int16_t
// fields.
constexpr double kLimit = 30000.0;
constexpr double kCoincide = 1e-7;
// Compared both with a squared distance and with a cross product in EvaluateArcThreePoints; as a
// squared distance it means 0.02 between the outer points.
constexpr double kTurnTolerance = 0.0004;
// Marks a perpendicular bisector as vertical in EvaluateArcThreePoints, where its slope would need
// a division by zero.
constexpr double kVerticalSlope = 100000.0;
// The reflection row of the transformation table: its images run the other
// way round.
constexpr uint16_t kReflectionTransform = 24;

bool Within(double v) {
  return v >= -kLimit && v <= kLimit;  // NaN fails
}

// Clears defined on failure, so an evaluator can simply return after a false result.
bool EnoughParents(const Sketch& sketch, GObj* obj, int32_t count) {
  if (ParentCount(sketch, obj) >= count) return true;
  obj->defined = 0;
  return false;
}

bool ReadPointParent(const GObj* parent, PointD* p) {
  if (parent == nullptr || ClassOf(parent) != ObjectClass::Point) return false;
  *p = PointD{AsPoint(parent)->x, AsPoint(parent)->y};
  return true;
}

// The screen-sense angle of p about c, in (-pi, pi]; false when p is (nearly)
// the centre.
bool ScreenAngle(PointD c, PointD p, double* angle) {
  // The angle is measured from a helper point 100 units to the right of c, which is the zero
  // direction. Negating the counter-clockwise result gives the screen sense, and adding 0.0 turns
  // a negative zero into plain zero.
  double ccw = 0.0;
  if (!VectorAngleAndProjection(PointD{c.x + 100.0, c.y}, c, p, nullptr, nullptr, nullptr, nullptr,
                                &ccw)) {
    return false;
  }
  *angle = -ccw + 0.0;
  // Keeps the interval half open: -pi becomes pi, so the leftward direction has a single value.
  if (*angle <= -kPi) *angle += kTwoPi;
  return true;
}

// theta brought into [low, low + 2 pi).
double IntoTurn(double theta, double low) {
  if (!std::isfinite(theta) || !std::isfinite(low)) return theta;
  double t = theta;
  // With theta = -pi/2 and low = 0 the floor is -1, so t becomes 3 pi/2. The two checks after it
  // catch rounding that lands just outside the interval.
  if (t < low || t >= low + kTwoPi) t -= std::floor((t - low) / kTwoPi) * kTwoPi;
  if (t >= low + kTwoPi) t -= kTwoPi;
  if (t < low) t = low;
  return t;
}

// Pseudo-angles make one turn in 8 units, and endPseudo may exceed 8 when the arc passes the zero
// direction. With start 7 and end 9, a point at 0.5 becomes 8.5 and is inside, while one at 6
// becomes 14 and is outside.
bool InPseudoRange(const Arc* a, PointD p) {
  double v = PseudoAngle(p, PointD{a->cx, a->cy});
  if (v < a->startPseudo) v += 8.0;
  return v <= a->endPseudo;  // NaN is never in range
}

ShortRect BoundsOf(ScreenPoint a, ScreenPoint b) {
  return ShortRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Rounds halves upwards, then clamps before the cast. The clamp matters because centre plus radius
// can reach about 60000, beyond 16 bits.
int16_t Clamp16(double v) {
  return static_cast<int16_t>(std::clamp(std::floor(v + 0.5), -kLimit, kLimit));
}

// Reuses radius and startAngle for the second point's x and y. Only the state is written here;
// first, second and the screen copies follow from a later UpdateScreenGeometry.
void SetStraight(Arc* a, PointD p0, PointD p1) {
  a->cx = p0.x;
  a->cy = p0.y;
  a->radius = p1.x;
  a->startAngle = p1.y;
  a->endAngle = 0.0;
  a->orientation = 0;
}

LineGeometry StraightLine(const Arc* a) {
  LineGeometry line;
  LineGeometry::Set(PointD{a->cx, a->cy}, PointD{a->radius, a->startAngle}, &line);
  return line;
}

// Rounds up, so a fractional pen width counts as the next whole pixel in hit tests.
int32_t LineWidthOf(const GObj* obj) {
  return static_cast<int32_t>(std::ceil(LineMetrics(obj->lineWidth).penWidth));
}

// The side of p against the chord from the second screen endpoint to the
// first: positive on the side of the arc.
int32_t ChordSide(const Arc* a, PointD p) {
  int32_t side = 0;
  // Uses the rounded endpoints, because the points tested against the chord are screen positions
  // as well.
  const PointD s0{static_cast<double>(a->screenFirst.x), static_cast<double>(a->screenFirst.y)};
  const PointD s1{static_cast<double>(a->screenSecond.x), static_cast<double>(a->screenSecond.y)};
  VectorAngleAndProjection(p, s1, s0, nullptr, nullptr, &side, nullptr, nullptr);
  return side;
}

Status ArcStateConverter(uint8_t* destination, const uint8_t* source, int32_t bytes,
                         int32_t toExternal) {
  // The copy stops after the 40 bytes of doubles, since the orientation has a different width in
  // memory and in files and is converted separately. A transfer shorter than 42 bytes leaves it
  // untouched.
  const Status status =
      CopyDoublesConverter(destination, source, std::min(bytes, kArcStateDoubleBytes), toExternal);
  if (bytes < kArcStateFileBytes) return status;
  if (toExternal) {
    int32_t orientation = 0;
    std::memcpy(&orientation, source + kArcStateDoubleBytes, 4);
    le::Put16(destination + kArcStateDoubleBytes,
              static_cast<uint16_t>(static_cast<int16_t>(std::clamp(orientation, -1, 1))));
  } else {
    // The cast through int16_t extends the sign, so a stored 0xFFFF reads back as -1 and not
    // 65535.
    const int32_t orientation = static_cast<int16_t>(le::Get16(source + kArcStateDoubleBytes));
    std::memcpy(destination + kArcStateDoubleBytes, &orientation, 4);
  }
  return status;
}

// Offers a straight arc as a segment to code that works on line records. Curved arcs and interiors
// are refused, and the outputs are then left unwritten.
bool LineSource(const GObj* obj, LineGeometry* out, int32_t* kind, int32_t* isChord) {
  if (!HasArcLayout(obj) || ClassOf(obj) != ObjectClass::Arc || !AsArc(obj)->IsStraight()) {
    return false;
  }
  *out = StraightLine(AsArc(obj));
  *kind = kLineKindSegment;
  *isChord = 1;
  return true;
}

bool ArcRecordReader(const GObj* obj, CircleRecord* out) {
  // A straight arc has no circle to report: its radius and startAngle fields hold a point.
  if (!HasArcLayout(obj) || AsArc(obj)->IsStraight()) return false;
  const Arc* a = AsArc(obj);
  *out = CircleRecord{};
  out->cx = a->cx;
  out->cy = a->cy;
  out->r = a->radius;
  out->startPseudoAngle = a->startPseudo;
  out->endPseudoAngle = a->endPseudo;
  out->orientation = a->orientation;
  out->isArc = 1;
  return true;
}

// Converts the measures from the screen's clockwise sense to counter-clockwise angles. A straight
// arc reports its length with an infinite radius and leaves the angles at their initial values.
bool ArcMeasuresReader(const GObj* obj, ArcMeasures* out) {
  if (!HasArcLayout(obj)) return false;
  GObj* mutableObj = const_cast<GObj*>(obj);  // the measures cache is refreshed on demand
  Arc::UpdateBoundaryLengths(mutableObj);
  const Arc* a = AsArc(obj);
  *out = ArcMeasures{};
  out->arcLength = a->arcLength;
  out->boundaryLength = a->perimeter;
  if (a->IsStraight()) {
    out->isArc = 0;
    out->radius = HUGE_VAL;
    return true;
  }
  out->radius = a->radius;
  // Counter-clockwise: the arc runs from the second endpoint to the first.
  out->startAngle = -a->endAngle + 0.0;
  // Negating the angles reverses their order, which is why start and end trade places. An arc from
  // 0 to pi/2 in the screen sense is reported as running from -pi/2 to 0.
  out->endAngle = -a->startAngle + 0.0;
  // The sign carries the user's direction: orientation -1 with a span of pi/2 gives +pi/2,
  // counter-clockwise.
  out->centralAngle = -a->orientation * a->span + 0.0;
  return true;
}

}  // namespace

// The class alone is not enough: the allocation must also be large enough for an Arc before a
// pointer may be cast and its fields read.
bool HasArcLayout(const GObj* obj) {
  return obj != nullptr &&
         (ClassOf(obj) == ObjectClass::Arc || ClassOf(obj) == ObjectClass::ArcInterior) &&
         obj->allocatedSize >= sizeof(Arc);
}

bool IsSector(const GObj* obj) {
  return obj != nullptr && GenusIsA(obj->genus, Genus::Sector);
}

bool IsArcSegment(const GObj* obj) {
  return obj != nullptr && GenusIsA(obj->genus, Genus::ArcSegment);
}

void Arc::UpdateScreenGeometry(GObj* obj, bool recomputeEndpoints) {
  if (!HasArcLayout(obj) || !obj->defined) return;
  Arc* a = AsArc(obj);
  // Any value other than the current count makes the cached boundary measures stale, so the next
  // UpdateBoundaryLengths rebuilds them even within the same recompute.
  a->measuresStamp = obj->recomputeCount - 1;
  if (a->IsStraight()) {
    a->first = PointD{a->cx, a->cy};
    a->second = PointD{a->radius, a->startAngle};
    // All four numbers are coordinates here, so each gets the same bound. The check comes before
    // the rounding, which needs values that fit 16 bits.
    if (!Within(a->cx) || !Within(a->cy) || !Within(a->radius) || !Within(a->startAngle)) {
      obj->defined = 0;
      return;
    }
    a->screenFirst = ToScreenPoint(a->first);
    a->screenSecond = ToScreenPoint(a->second);
    obj->screenRect = BoundsOf(a->screenFirst, a->screenSecond);
    a->span = 0.0;
    a->arcLength = std::hypot(a->second.x - a->first.x, a->second.y - a->first.y);
    return;
  }
  if (!Within(a->cx) || !Within(a->cy) || !Within(a->radius)) {
    obj->defined = 0;
    return;
  }
  a->screenX = ToScreenCoordinate(a->cx);
  a->screenY = ToScreenCoordinate(a->cy);
  a->screenRadius = ToScreenCoordinate(a->radius);
  const PointD centre{a->cx, a->cy};
  // Evaluators pass false because they have already stored the endpoints, which keeps an endpoint
  // exactly on its parent point. After a transfer or a point map only the angles are current, so
  // the endpoints are rebuilt from them.
  if (recomputeEndpoints) {
    a->first = PointD{a->cx + a->radius * std::cos(a->startAngle),
                      a->cy + a->radius * std::sin(a->startAngle)};
    a->second = PointD{a->cx + a->radius * std::cos(a->endAngle),
                       a->cy + a->radius * std::sin(a->endAngle)};
  }
  // An endpoint can leave the range although centre and radius are within it. One that coincides
  // with the centre has no direction, so no pseudo-angle could be taken.
  for (const PointD& e : {a->first, a->second}) {
    if (!Within(e.x) || !Within(e.y) || PointsEqual(e, centre)) {
      obj->defined = 0;
      return;
    }
  }
  a->screenFirst = ToScreenPoint(a->first);
  a->screenSecond = ToScreenPoint(a->second);
  a->startPseudo = PseudoAngle(a->first, centre);
  a->endPseudo = PseudoAngle(a->second, centre);
  // Keeps end at or above start, as InPseudoRange needs: start 7 and end 1 become 7 and 9.
  if (a->endPseudo < a->startPseudo) a->endPseudo += 8.0;
  const double s = a->startPseudo;
  const double e = a->endPseudo;
  // Tells whether the arc passes the circle's extreme points, at pseudo-angles 0 (right), 2
  // (down), 4 (left) and 6 (up), each also tested one turn later. With s = 3 and e = 9 it passes
  // left, up and right but not down, so the bottom edge comes from the endpoints and the other
  // three from the circle.
  const bool right = e > 8.0;
  const bool down = (s < 2.0 && e > 2.0) || e > 10.0;
  const bool left = (s < 4.0 && e > 4.0) || e > 12.0;
  const bool up = (s < 6.0 && e > 6.0) || e > 14.0;
  const double sx = a->screenX;
  const double sy = a->screenY;
  const double r = a->screenRadius;
  const ScreenPoint p0 = a->screenFirst;
  const ScreenPoint p1 = a->screenSecond;
  ShortRect rect{};
  rect.right = Clamp16(right ? sx + r + 1 : std::max(p0.x, p1.x));
  rect.bottom = Clamp16(down ? sy + r + 1 : std::max(p0.y, p1.y));
  rect.left = Clamp16(left ? sx - r : std::min(p0.x, p1.x));
  rect.top = Clamp16(up ? sy - r : std::min(p0.y, p1.y));
  // A sector also covers its centre, which can lie outside the bounds of the curve. A segment
  // needs nothing more, as its chord joins two endpoints already inside.
  if (IsSector(obj)) {
    rect.left = std::min(rect.left, a->screenX);
    rect.top = std::min(rect.top, a->screenY);
    rect.right = std::max(rect.right, a->screenX);
    rect.bottom = std::max(rect.bottom, a->screenY);
  }
  obj->screenRect = rect;
  double span = a->endAngle - a->startAngle;
  // An arc crossing the jump from pi to -pi has a negative difference: 3 pi/4 to -3 pi/4 gives -3
  // pi/2, corrected to pi/2.
  if (span < 0.0) span += kTwoPi;
  a->span = span;
  a->arcLength = span * a->radius;
}

// Splits the boundary into a straight piece, the arc and a second straight piece of the same
// length, then stores where the arc begins and ends as fractions f1 and f2 of the perimeter. A
// sector of radius 1 and span 2 has perimeter 4, so f1 = 0.25 and f2 = 0.75. A plain arc has no
// pieces and gets 0 and 1.
void Arc::UpdateBoundaryLengths(GObj* obj) {
  if (!HasArcLayout(obj)) return;
  Arc* a = AsArc(obj);
  if (a->measuresStamp == obj->recomputeCount) return;
  if (a->IsStraight()) {
    a->span = 0.0;
    a->arcLength = std::hypot(a->radius - a->cx, a->startAngle - a->cy);
    a->pieceLength = 0.0;
  } else {
    double span = a->endAngle - a->startAngle;
    if (span < 0.0) span += kTwoPi;
    a->span = span;
    a->arcLength = span * a->radius;
    if (IsSector(obj)) {
      a->pieceLength = a->radius;
    } else if (IsArcSegment(obj)) {
      const double dx = a->radius * (std::cos(a->endAngle) - std::cos(a->startAngle));
      const double dy = a->radius * (std::sin(a->endAngle) - std::sin(a->startAngle));
      // Half the chord, because the boundary of an arc segment starts and ends at the chord's
      // midpoint.
      a->pieceLength = std::hypot(dx, dy) / 2.0;
    } else {
      a->pieceLength = 0.0;
    }
  }
  a->perimeter = a->arcLength + 2.0 * a->pieceLength;
  // A boundary of zero length gets f1 = 0 instead of a division by zero.
  a->f1 = a->perimeter != 0.0 ? a->pieceLength / a->perimeter : 0.0;
  a->f2 = 1.0 - a->f1;
  a->measuresStamp = obj->recomputeCount;
}

int32_t Arc::Init(Sketch&, GObj* obj, void*) {
  // Starts with a stale stamp, so the measures are computed at their first use and not read
  // uninitialised.
  if (obj != nullptr && HasArcLayout(obj)) AsArc(obj)->measuresStamp = obj->recomputeCount - 1;
  return 1;
}

// Walks the boundary from the base point (a sector's centre or the chord's midpoint) to the first
// endpoint, along the arc to the second and back to the base. The object must have the arc layout;
// this is not checked here.
void ArcPointAt(GObj* obj, double u, PointD* point, PointD* direction) {
  Arc* a = AsArc(obj);
  if (a->IsStraight()) {
    const double dx = a->radius - a->cx;
    const double dy = a->startAngle - a->cy;
    *point = PointD{a->cx + u * dx, a->cy + u * dy};
    if (direction != nullptr) *direction = PointD{dx, dy};
    return;
  }
  // The stored arc runs with increasing angle, so a negative orientation is walked backwards: u =
  // 0.2 becomes c = 0.8.
  const double c = a->orientation > 0 ? u : 1.0 - u;
  Arc::UpdateBoundaryLengths(obj);
  const double f1 = a->f1;
  const double f2 = a->f2;
  // The small tolerance lets a parameter that misses a joint by rounding still land on the
  // endpoint. Without straight pieces, the whole range belongs to the arc, and parameters beyond
  // its ends stop at the endpoints.
  if ((c >= f1 - 1e-10 && c <= f2 + 1e-10) || !(f1 > 0.0)) {
    PointD p;
    if (c <= f1) {
      p = a->first;
    } else if (c >= f2) {
      p = a->second;
    } else {
      const double angle = a->startAngle + a->span * (c - f1) / (f2 - f1);
      p = PointD{a->cx + a->radius * std::cos(angle), a->cy + a->radius * std::sin(angle)};
    }
    *point = p;
    if (direction != nullptr) {
      // The rate of the angle by u, signed by the user's direction. Turning the radius vector by a
      // quarter and scaling it with this rate gives the derivative.
      const double l = f2 > f1 ? a->span * a->orientation / (f2 - f1) : 0.0;
      *direction = PointD{-l * (p.y - a->cy), l * (p.x - a->cx)};
    }
    return;
  }
  const PointD base =
      IsSector(obj) ? PointD{a->cx, a->cy}
                    : PointD{(a->first.x + a->second.x) / 2.0, (a->first.y + a->second.y) / 2.0};
  const bool firstPiece = c < f1;
  const PointD s = firstPiece ? a->first : a->second;
  // The fraction of the way from the base to the endpoint. With f1 = 0.25, c = 0.125 gives 0.5 on
  // the first piece, and c = 0.875 gives 0.5 on the last.
  const double g = firstPiece ? c / f1 : (1.0 - c) / f1;
  *point = PointD{base.x + g * (s.x - base.x), base.y + g * (s.y - base.y)};
  if (direction != nullptr) {
    // Chain rule: g changes by 1/f1 on the first piece and by -1/f1 on the last, and c changes
    // with u by the orientation.
    const double h = (firstPiece ? 1.0 : -1.0) * a->orientation / f1;
    *direction = PointD{h * (s.x - base.x), h * (s.y - base.y)};
  }
}

// Inverse of the arc part of ArcPointAt. It expects a curved arc, since startAngle is a coordinate
// in a straight one.
double ArcParameterOfAngle(GObj* obj, double x) {
  Arc* a = AsArc(obj);
  Arc::UpdateBoundaryLengths(obj);
  // Turns the counter-clockwise x into the screen sense, in the turn that begins at the start
  // angle. For a plain arc from 0 to pi/2, x = 7 pi/4 gives pi/4 and so u = 0.5.
  const double angle = IntoTurn(kTwoPi - x, a->startAngle);
  double u;
  if (angle <= a->startAngle + a->span) {
    u = a->span > 0.0 ? a->f1 + (angle - a->startAngle) / a->span * (a->f2 - a->f1) : a->f1;
  } else {
    // Outside: the end nearer by angle.
    const double pastEnd = angle - (a->startAngle + a->span);
    const double beforeStart = a->startAngle + kTwoPi - angle;
    u = pastEnd < beforeStart ? a->f2 : a->f1;
  }
  return a->orientation < 0 ? 1.0 - u : u;
}

int32_t Arc::HitTest(Sketch& sketch, ScreenPoint p, GObj* obj) {
  if (!HasArcLayout(obj)) return 0;
  // Must run before the screen copies are read, as the test compares p with those copies and not
  // with the exact state.
  EnsureScreenGeometry(sketch);
  const Arc* a = AsArc(obj);
  const int32_t w = LineWidthOf(obj);
  if (a->IsStraight()) {
    // The band of the line, within the segment's rectangle widened by it.
    const int32_t h = GetHitRadius() + (w + 1) / 2;
    const ShortRect& r = obj->screenRect;
    if (p.x < r.left - h || p.x > r.right + h || p.y < r.top - h || p.y > r.bottom + h) return 0;
    // This measures against the line; the rectangle check above is what limits a hit to the
    // segment.
    return PointNearLine(w, StraightLine(a), p);
  }
  if (!HitTestCircleOutline(w, p, ScreenPoint{a->screenX, a->screenY}, a->screenRadius)) return 0;
  return InPseudoRange(a, PointD{static_cast<double>(p.x), static_cast<double>(p.y)}) ? 1 : 0;
}

int32_t ArcInterior::HitTest(Sketch& sketch, ScreenPoint p, GObj* obj) {
  if (!HasArcLayout(obj)) return 0;
  EnsureScreenGeometry(sketch);
  const Arc* a = AsArc(obj);
  if (a->IsStraight()) return 0;
  // 64-bit arithmetic, because a difference of 46341 already overflows 32 bits when squared.
  const int64_t dx = int64_t{p.x} - a->screenX;
  const int64_t dy = int64_t{p.y} - a->screenY;
  const int64_t r = a->screenRadius;
  if (dx * dx + dy * dy > r * r) return 0;
  const PointD q{static_cast<double>(p.x), static_cast<double>(p.y)};
  if (IsSector(obj)) {
    // The centre belongs to the sector but has no direction from itself, so it is accepted without
    // the angular test.
    return (dx == 0 && dy == 0) || InPseudoRange(a, q) ? 1 : 0;
  }
  // An arc segment is the part of the disc on the arc's side of the chord. This also holds for
  // arcs longer than a half turn; points exactly on the chord are not hits.
  return ChordSide(a, q) > 0 ? 1 : 0;
}

// Tries the curve first, then the straight pieces: two radii for a sector, otherwise the chord. A
// straight arc has no further pieces.
int32_t ArcInterior::HitTestBoundary(Sketch& sketch, ScreenPoint p, GObj* obj) {
  if (!HasArcLayout(obj)) return 0;
  if (Arc::HitTest(sketch, p, obj)) return 1;
  const Arc* a = AsArc(obj);
  if (a->IsStraight()) return 0;
  const ScreenPoint centre{a->screenX, a->screenY};
  if (IsSector(obj)) {
    return SegmentHitTest(1, centre, a->screenFirst, p) ||
                   SegmentHitTest(1, a->screenSecond, centre, p)
               ? 1
               : 0;
  }
  return SegmentHitTest(1, a->screenSecond, a->screenFirst, p);
}

// Goes from cheap rejections to exact crossings, and looks at the interior only when the outline
// misses the rectangle. It needs a curved arc with current screen copies and checks neither;
// HitTestRect ensures both before calling.
int32_t ArcRectHitTest(const ShortRect& rect, const GObj* obj) {
  const Arc* a = AsArc(obj);
  const ScreenPoint centre{a->screenX, a->screenY};
  const int64_t r = a->screenRadius;
  if (!CircleRectHitTest(rect, centre, a->screenRadius, 0)) return 0;
  for (const ScreenPoint& e : {a->screenFirst, a->screenSecond}) {
    if (ShortRect::ContainsPoint(rect, e.x, e.y)) return 1;
  }
  const bool arcOnly = ClassOf(obj) == ObjectClass::Arc;
  auto inside = [&](int32_t x, int32_t y) {
    const int64_t dx = int64_t{x} - centre.x;
    const int64_t dy = int64_t{y} - centre.y;
    return dx * dx + dy * dy < r * r;
  };
  // A disc is convex, so four corners inside it put the whole rectangle inside, where the curve
  // cannot touch it. Interiors must go on, since such a rectangle may still lie in the filled
  // area.
  if (arcOnly && inside(rect.left, rect.top) && inside(rect.right, rect.top) &&
      inside(rect.left, rect.bottom) && inside(rect.right, rect.bottom)) {
    return 0;
  }
  // The crossings of the circle with each edge line.
  const double rr = static_cast<double>(r) * static_cast<double>(r);
  for (int32_t edge = 0; edge < 4; ++edge) {
    const bool horizontal = edge < 2;
    const double fixed = edge == 0   ? rect.top
                         : edge == 1 ? rect.bottom
                         : edge == 2 ? rect.left
                                     : rect.right;
    const double offset = fixed - (horizontal ? centre.y : centre.x);
    // Squared half-length of the chord that the edge line cuts from the circle; negative means no
    // crossing. With r = 5 and the edge 3 from the centre the root is 4, so the crossings lie 4 to
    // either side of the centre.
    const double rest = rr - offset * offset;
    if (rest < 0.0) continue;
    const double root = std::sqrt(rest);
    for (const double sign : {-1.0, 1.0}) {
      const double along = (horizontal ? centre.x : centre.y) + sign * root;
      const double low = horizontal ? rect.left : rect.top;
      const double high = horizontal ? rect.right : rect.bottom;
      if (along < low || along > high) continue;
      const PointD q = horizontal ? PointD{along, fixed} : PointD{fixed, along};
      // A crossing within the edge counts only if it lies on the arc itself and not on the rest of
      // the circle.
      if (InPseudoRange(a, q)) return 1;
    }
  }
  if (arcOnly) return 0;
  if (IsSector(obj)) {
    if (SegmentHitsShortRect(rect, centre, a->screenFirst) ||
        SegmentHitsShortRect(rect, centre, a->screenSecond)) {
      return 1;
    }
    const PointD corner{static_cast<double>(rect.left), static_cast<double>(rect.top)};
    // No part of the outline meets the rectangle by now, so it lies wholly inside or wholly
    // outside the sector and one corner decides.
    return inside(rect.left, rect.top) && InPseudoRange(a, corner) ? 1 : 0;
  }
  if (SegmentHitsShortRect(rect, a->screenFirst, a->screenSecond)) return 1;
  const PointD corner{static_cast<double>(rect.left), static_cast<double>(rect.top)};
  // The same reasoning as for the sector, with the chord's side in place of the angular range.
  return inside(rect.left, rect.top) && ChordSide(a, corner) > 0 ? 1 : 0;
}

int32_t Arc::HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj) {
  if (rect == nullptr || !HasArcLayout(obj) || rect->IsEmpty()) return 0;
  EnsureScreenGeometry(sketch);
  const Arc* a = AsArc(obj);
  if (a->IsStraight()) {
    return ClassOf(obj) == ObjectClass::Arc
               ? SegmentHitsShortRect(*rect, a->screenFirst, a->screenSecond)
               : 0;
  }
  return ArcRectHitTest(*rect, obj);
}

Status Arc::TransferState(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  Status status = kStatusOk;
  if (CheckTransferSize(context, kArcStateFileBytes, kArcStateFileBytes, &status)) return status;
  status = WorstStatus(status, TransferObjectState(context, kArcStateOffset, kArcStateMemoryBytes,
                                                   kArcStateFileBytes, ArcStateConverter));
  // A size query moves no state and a failed transfer leaves none to rely on, so nothing is
  // derived in either case.
  if (context->op == kTransferSize || IsFailure(status)) return status;
  for (const TransferEndpoint* end : {&context->destination, &context->source}) {
    // A swap changes the object on either side; a copy only its destination.
    if (end == &context->source && context->op != kTransferSwap) continue;
    if (end->kind != kEndpointObject) continue;
    GObj* obj = EndpointObject(*context, *end);
    if (!HasArcLayout(obj)) continue;
    // The endpoints are not part of the state: they follow from the angles.
    Arc* a = AsArc(obj);
    // A file can hold any 16-bit value, while ArcPointAt multiplies by the orientation and relies
    // on -1, 0 or 1.
    a->orientation = std::clamp(a->orientation, -1, 1);
    // A free arc read from a file is marked defined after its state: its
    // screen copies are made now all the same.
    const int32_t wasDefined = obj->defined;
    // UpdateScreenGeometry ignores undefined objects, so the flag is raised for the call and
    // lowered again if it was not set before. A defined arc whose new state is out of range stays
    // undefined.
    obj->defined = 1;
    UpdateScreenGeometry(obj, true);
    if (!wasDefined) obj->defined = 0;
  }
  return status;
}

// Maps the state through a callback whose count argument tells what is passed: points for 1 or 2,
// a length for 0 and an angle for -1. The source is read into locals before the destination is
// written.
int32_t Arc::ApplyPointMap(Sketch&, GObj* source, GObj* destination, void* argument,
                           PointMapFn map) {
  if (map == nullptr || !HasArcLayout(source) || !HasArcLayout(destination)) return 0;
  const Arc* from = AsArc(source);
  Arc* to = AsArc(destination);
  int32_t result = 0;
  if (from->IsStraight()) {
    const double in[4] = {from->cx, from->cy, from->radius, from->startAngle};
    double out[4] = {};
    result = map(in, out, 2, argument);
    SetStraight(to, PointD{out[0], out[1]}, PointD{out[2], out[3]});
  } else {
    const double centre[2] = {from->cx, from->cy};
    double mapped[2] = {};
    result = map(centre, mapped, 1, argument);
    double radius = from->radius;
    double start = from->startAngle;
    double end = from->endAngle;
    map(&radius, &radius, 0, argument);
    map(&start, &start, -1, argument);
    map(&end, &end, -1, argument);
    int32_t orientation = from->orientation;
    const ConstraintDesc* row = GetConstraint(destination->row);
    // A reflected arc runs with decreasing angle, so its ends are swapped to restore the
    // increasing order. Negating the orientation keeps the user's direction on the image.
    if (row != nullptr && row->transformKind == kReflectionTransform) {
      std::swap(start, end);
      orientation = -orientation;
    } else if (radius < 0.0) {
      radius = -radius;
      for (double* angle : {&start, &end}) {
        *angle -= kPi;
        if (*angle < -kPi) *angle += kTwoPi;
      }
    }
    to->cx = mapped[0];
    to->cy = mapped[1];
    to->radius = radius;
    to->startAngle = start;
    to->endAngle = end;
    to->orientation = orientation;
  }
  UpdateScreenGeometry(destination, true);
  return result;
}

// Serves two rows: the first parent is a circle for ArcOnCircle and the centre point otherwise.
// The radius is the distance from the centre to the first arc point, and the second is moved along
// its ray onto that circle.
void EvaluateArcOnCircle(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD c{};
  PointD pa{};
  PointD pb{};
  if (!EnoughParents(sketch, obj, 3) || !ReadPointParent(parents[1], &pa) ||
      !ReadPointParent(parents[2], &pb)) {
    obj->defined = 0;
    return;
  }
  if (RowOf(*obj) == ConstraintRow::ArcOnCircle) {
    CircleRecord circle;
    if (!HasCircleLayout(parents[0]) || !GetCircleRecord(sketch, parents[0], &circle)) {
      obj->defined = 0;
      return;
    }
    c = PointD{circle.cx, circle.cy};
  } else if (!ReadPointParent(parents[0], &c)) {
    obj->defined = 0;
    return;
  }
  const double radius = std::hypot(pa.x - c.x, pa.y - c.y);
  const double db = std::hypot(pb.x - c.x, pb.y - c.y);
  // Written as negated comparisons so that NaN fails too; db is a divisor below.
  if (!(db != 0.0) || !(radius != 0.0) || !std::isfinite(radius) || !std::isfinite(db)) {
    obj->defined = 0;
    return;
  }
  // With c = (0, 0), pa = (5, 0) and pb = (0, 10), the factor 5/10 puts b at (0, 5).
  const PointD b{c.x + radius / db * (pb.x - c.x), c.y + radius / db * (pb.y - c.y)};
  auto same = [](PointD p, PointD q) {
    return std::fabs(p.x - q.x) < kCoincide && std::fabs(p.y - q.y) < kCoincide;
  };
  double start = 0.0;
  double end = 0.0;
  if (same(b, pa) || same(b, c) || same(pa, c) || !ScreenAngle(c, b, &start) ||
      !ScreenAngle(c, pa, &end)) {
    obj->defined = 0;
    return;
  }
  Arc* a = AsArc(obj);
  a->cx = c.x;
  a->cy = c.y;
  a->radius = radius;
  a->startAngle = start;
  a->endAngle = end;
  // The user's direction goes from pa to b, counter-clockwise on the screen. The record wants
  // increasing angles, so b is stored as the first endpoint and the orientation is -1.
  a->orientation = -1;
  a->first = b;
  a->second = pa;
  Arc::UpdateScreenGeometry(obj, false);
}

// Finds the circle through three points as the crossing of two perpendicular bisectors, and falls
// back to a segment when they are nearly collinear or the circle is too large. Parent 1 is the
// point the arc passes through.
void EvaluateArcThreePoints(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD pa{};
  PointD pm{};
  PointD pb{};
  if (!EnoughParents(sketch, obj, 3) || !ReadPointParent(parents[0], &pa) ||
      !ReadPointParent(parents[1], &pm) || !ReadPointParent(parents[2], &pb)) {
    obj->defined = 0;
    return;
  }
  const double abx = pa.x - pb.x;
  const double aby = pa.y - pb.y;
  if (!(abx * abx + aby * aby >= kTurnTolerance)) {
    obj->defined = 0;
    return;
  }
  // The sign tells on which side of the line through the outer points the middle one lies. With pa
  // = (2, 0), pm = (1, 1) and pb = (0, 0) it is 2, so the arc runs from pa to pb with increasing
  // angle.
  const double cross = abx * (pm.y - pb.y) - aby * (pm.x - pb.x);
  int32_t orientation = std::fabs(cross) < kTurnTolerance ? 0 : (cross > 0.0 ? 1 : -1);
  if (!std::isfinite(cross)) orientation = 0;
  Arc* a = AsArc(obj);
  if (orientation != 0) {
    const double m1x = (pa.x + pm.x) / 2.0;
    const double m1y = (pa.y + pm.y) / 2.0;
    const double m2x = (pm.x + pb.x) / 2.0;
    const double m2y = (pm.y + pb.y) / 2.0;
    // Slopes of the bisectors of pa-pm and pm-pb. For the points of the example above they are 1
    // and -1, which gives the centre (1, 0) and radius 1.
    const double k1 = pm.y == pa.y ? kVerticalSlope : (pa.x - pm.x) / (pm.y - pa.y);
    const double k2 = pb.y == pm.y ? kVerticalSlope : (pm.x - pb.x) / (pb.y - pm.y);
    const bool v1 = k1 == kVerticalSlope;
    const bool v2 = k2 == kVerticalSlope;
    double cx;
    double cy;
    if (v1 && v2) {
      // Parallel vertical bisectors do not meet; the infinite centre fails the range test below
      // and leads to the straight case.
      cx = cy = HUGE_VAL;
    } else if (v1) {
      cx = m1x;
      cy = m2y + k2 * (cx - m2x);
    } else if (v2) {
      cx = m2x;
      cy = m1y + k1 * (cx - m1x);
    } else {
      cx = (m2y - m1y + k1 * m1x - k2 * m2x) / (k1 - k2);
      cy = m1y + k1 * (cx - m1x);
    }
    const double radius = std::hypot(pa.x - cx, pa.y - cy);
    double angleA = 0.0;
    double angleB = 0.0;
    if (!Within(radius) || !Within(cx) || !Within(cy) ||
        !ScreenAngle(PointD{cx, cy}, pa, &angleA) || !ScreenAngle(PointD{cx, cy}, pb, &angleB)) {
      orientation = 0;  // a huge circle: straight
    } else {
      a->cx = cx;
      a->cy = cy;
      a->radius = radius;
      a->startAngle = orientation > 0 ? angleA : angleB;
      a->endAngle = orientation > 0 ? angleB : angleA;
      a->orientation = orientation;
      a->first = orientation > 0 ? pa : pb;
      a->second = orientation > 0 ? pb : pa;
    }
  }
  // A separate test and not an else, because the branch above may have reset the orientation to 0.
  if (orientation == 0) {
    // Straight: defined only with the middle point strictly between.
    const bool between = (pa.x - pm.x) * (pm.x - pb.x) > 0.0 ||
                         (std::fabs(pa.x - pm.x) < 0.5 && (pa.y - pm.y) * (pm.y - pb.y) > 0.0);
    if (!between) {
      obj->defined = 0;
      return;
    }
    SetStraight(a, pa, pb);
  }
  Arc::UpdateScreenGeometry(obj, false);
}

// Copies the parent arc's state and endpoints but derives the screen data anew, since a sector's
// rectangle also takes in the centre. A straight parent encloses no area and leaves the interior
// undefined.
void EvaluateArcInterior(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!EnoughParents(sketch, obj, 1) || !HasArcLayout(parents[0]) ||
      AsArc(parents[0])->IsStraight()) {
    obj->defined = 0;
    return;
  }
  const Arc* from = AsArc(parents[0]);
  Arc* to = AsArc(obj);
  to->cx = from->cx;
  to->cy = from->cy;
  to->radius = from->radius;
  to->startAngle = from->startAngle;
  to->endAngle = from->endAngle;
  to->orientation = from->orientation;
  to->first = from->first;
  to->second = from->second;
  Arc::UpdateScreenGeometry(obj, false);
}

// Both classes use the Arc record and share most slots; outline selects those that differ, such as
// the point hit test and the default style.
void InstallArcClasses(Modules& modules) {
  for (int32_t id : {ToIndex(ObjectClass::Arc), ToIndex(ObjectClass::ArcInterior)}) {
    GObjClass* cls = MutableClass(id);
    const bool outline = id == ToIndex(ObjectClass::Arc);
    cls->instanceSize = InstanceSizeOf<Arc>();
    cls->HitTest = outline ? &Arc::HitTest : &ArcInterior::HitTest;
    cls->HitTestRect = &Arc::HitTestRect;
    cls->Init = &Arc::Init;
    cls->TransferState = &Arc::TransferState;
    cls->ApplyPointMap = &Arc::ApplyPointMap;
    cls->NeedsLabelUpdate = &ClassSlotTrue;
    cls->DefaultOpacity = outline ? &DefaultOpacityOne : &InteriorDefaultOpacity;
    cls->GetStyleAttributes = outline ? &StraightStyleAttributes : &InteriorStyleAttributes;
    cls->GetDefaultColorSlot = outline ? &ColorSlotCurve : &ColorSlotInterior;
    cls->GetAnchorPoint = &PathAnchorPoint;
  }
  MutableConstraint(ConstraintRow::ArcOnCircle)->Evaluate = &EvaluateArcOnCircle;
  // The same evaluator as the row above; it checks the object's row to decide how to read the
  // first parent.
  MutableConstraint(ConstraintRow::ArcCenterPoints)->Evaluate = &EvaluateArcOnCircle;
  MutableConstraint(ConstraintRow::ArcThreePoints)->Evaluate = &EvaluateArcThreePoints;
  MutableConstraint(ConstraintRow::Sector)->Evaluate = &EvaluateArcInterior;
  MutableConstraint(ConstraintRow::ArcSegment)->Evaluate = &EvaluateArcInterior;
  modules.Hooks<LineGeometrySources>().Set(&LineGeometrySources::arc, &LineSource);
  modules.Hooks<ClassAccess>().Set(&ClassAccess::arcRecord, &ArcRecordReader);
  modules.Hooks<ClassAccess>().Set(&ClassAccess::arcMeasures, &ArcMeasuresReader);
  InstallArcPathRow();
}

}  // namespace vel
