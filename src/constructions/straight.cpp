/*
 * Derives straights (segments, rays, lines and axes) from two defining points and answers hit
 * tests, point maps and state transfers for them. An evaluator turns the parents into two points,
 * SetDefiningPoints stores them, and UpdateGeometry then derives direction and slope and, unless
 * screen updates are held back, the screen copies. The hit tests on objects read those copies, so
 * they bring the screen geometry up to date first. A construction that fails clears the object's
 * defined flag; nothing here sets it again. InstallStraightClass enters the functions in the class
 * and constraint tables through which they are called.
 */
#include "constructions/straight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/class_access.h"
#include "constructions/point.h"
#include "constructions/style_metrics.h"
#include "engine/base/object_class.h"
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

// Free state: x0, y0, x1, y1.
constexpr int32_t kStraightStateBytes = 32;
// The state is moved as raw doubles starting right behind the GObj part, so the line record must
// come first in Straight and begin with x0, y0, x1, y1.
constexpr int32_t kStraightStateOffset = static_cast<int32_t>(sizeof(GObj));
// Each arm of a bisector is scaled to this squared length (about 94.87 px).
constexpr double kBisectorArmSquared = 9000.0;
// How far the bisector's second point must lie from the vertex on at least one axis.
constexpr double kStraightAngleTolerance = 0.01;

bool Finite(PointD p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

ShortRect BoundsOf(ScreenPoint a, ScreenPoint b) {
  return ShortRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The sum is formed in 32 bits and then limited: 32760 + 20 gives 32767, where a 16-bit sum would
// wrap to a negative coordinate.
int16_t AddSaturating(int16_t v, int16_t d) {
  return static_cast<int16_t>(std::clamp(int32_t{v} + d, -32768, 32767));
}

// Where the ray from start through end leaves the clip square; the start
// itself when the ray runs away from the square and never crosses it.
ScreenPoint RayExit(const LineGeometry& line, PointD start, PointD end) {
  ScreenPoint out{};
  ClipLineToRect(line.slope, kStraightClipRect, start, end, &out);
  const double dx = end.x - start.x;
  const double dy = end.y - start.y;
  // A negative dot product of the ray's direction with the way from start to the crossing means
  // that the crossing lies behind the start.
  if ((out.x - start.x) * dx + (out.y - start.y) * dy < 0.0) return ToScreenPoint(start);
  return out;
}

// Accepts objects of the Point class only, and leaves the output alone when it refuses.
bool ReadPointParent(GObj* const* parents, int32_t i, PointD* p) {
  const GObj* parent = parents[i];
  if (parent == nullptr || ClassOf(parent) != ObjectClass::Point) return false;
  *p = PointD{AsPoint(parent)->x, AsPoint(parent)->y};
  return true;
}

// Has to run before any parent is read, since it is what guarantees that the parent's index
// exists. The evaluators get this order from the short-circuit of their conditions.
bool EnoughParents(const Sketch& sketch, GObj* obj, int32_t count) {
  if (ParentCount(sketch, obj) >= count) return true;
  obj->defined = 0;
  return false;
}

bool LineSource(const GObj* obj, LineGeometry* out, int32_t* kind, int32_t* isChord) {
  if (!HasStraightLayout(obj)) return false;
  *out = AsStraight(obj)->line;
  *kind = StraightLineKind(obj);
  *isChord = 0;
  return true;
}

}  // namespace

// Stores the points only. Direction, slope and screen copies still describe the old position until
// UpdateGeometry is called.
void Straight::SetDefiningPoints(GObj* obj, PointD p0, PointD p1) {
  LineGeometry& line = AsStraight(obj)->line;
  line.x0 = p0.x;
  line.y0 = p0.y;
  line.x1 = p1.x;
  line.y1 = p1.y;
}

// On failure it returns before the slope and the screen copies are renewed, so these keep older
// values and mean nothing while the object is undefined.
void Straight::UpdateGeometry(GObj* obj) {
  Straight* s = AsStraight(obj);
  LineGeometry& line = s->line;
  // The differences are tested apart from the points below because they can overflow on their own:
  // 1e308 and -1e308 are finite, but their difference is infinite.
  line.dx = line.x1 - line.x0;
  line.dy = line.y1 - line.y0;
  const PointD p0{line.x0, line.y0};
  const PointD p1{line.x1, line.y1};
  // Coincident points have no direction; points beyond the doubles have none
  // that could be drawn.
  if ((line.dx == 0.0 && line.dy == 0.0) || !Finite(p0) || !Finite(p1) || !std::isfinite(line.dx) ||
      !std::isfinite(line.dy)) {
    obj->defined = 0;
    return;
  }
  line.slope = line.dy / line.dx;  // infinite for a vertical straight
  if (!ScreenUpdateHeldBack(obj)) RefreshScreenCopies(obj);
}

// Relies on the slope, so UpdateGeometry must have got past its checks for the current points.
void Straight::RefreshScreenCopies(GObj* obj) {
  Straight* s = AsStraight(obj);
  const LineGeometry& line = s->line;
  const PointD p0{line.x0, line.y0};
  const PointD p1{line.x1, line.y1};
  const int32_t kind = StraightLineKind(obj);
  const ScreenPoint r0 = ToScreenPoint(p0);
  const ScreenPoint r1 = ToScreenPoint(p1);
  switch (kind) {
    case kLineKindSegment:
      // A segment keeps its own ends and is not clipped to the square.
      s->screenStart = r0;
      s->screenEnd = r1;
      break;
    case kLineKindRay:
      s->screenStart = r0;
      s->screenEnd = RayExit(line, p0, p1);
      break;
    default:
      // Swapping the two points reverses the direction, so the two calls yield the opposite
      // crossings of the same line.
      ClipLineToRect(line.slope, kStraightClipRect, p0, p1, &s->screenStart);
      ClipLineToRect(line.slope, kStraightClipRect, p1, p0, &s->screenEnd);
      break;
  }
  // The screen rectangle covers the part that is drawn, the extent rectangle only the two defining
  // points. For a line the first can reach across the clip square while the second stays small.
  obj->screenRect = BoundsOf(s->screenStart, s->screenEnd);
  obj->extentRect = BoundsOf(r0, r1);
  int16_t margins[4] = {0, 0, 0, 0};
  // Only an axis asks for label margins, and only if another module has filled the hook. If the
  // hook returns false, both rectangles stay as they are.
  const auto labelMargins = kind == kLineKindAxis
                                ? ProgramModules().Hooks<ClassAccess>().Get().axisLabelMargins
                                : nullptr;
  if (labelMargins != nullptr && labelMargins(obj, margins)) {
    for (ShortRect* r : {&obj->screenRect, &obj->extentRect}) {
      // Margins are added with their sign, so a negative left or top value widens the rectangle.
      // Saturation matters because a clipped straight may already lie close to the 16-bit limits.
      r->left = AddSaturating(r->left, margins[0]);
      r->top = AddSaturating(r->top, margins[1]);
      r->right = AddSaturating(r->right, margins[2]);
      r->bottom = AddSaturating(r->bottom, margins[3]);
    }
  }
}

// Hits when p is closer to the segment than the hit radius plus half the line width, rounded up.
int32_t SegmentHitTest(int32_t lineWidth, ScreenPoint a, ScreenPoint b, ScreenPoint p) {
  const int64_t c = GetHitRadius() + (lineWidth + 1) / 2;
  // The test further down measures the distance to the endless line. This box is what rules out
  // points beyond the two ends.
  if (p.x < std::min(a.x, b.x) - c || p.x > std::max(a.x, b.x) + c ||
      p.y < std::min(a.y, b.y) - c || p.y > std::max(a.y, b.y) + c) {
    return 0;
  }
  const int64_t ux = int64_t{b.x} - a.x;
  const int64_t uy = int64_t{b.y} - a.y;
  const int64_t cross = ux * (int64_t{p.y} - a.y) - uy * (int64_t{p.x} - a.x);
  // The cross product is the distance times the segment's length, so comparing squares avoids a
  // root and a division. For (0, 0) to (100, 0), p = (50, 3) and c = 4 this is 90000 < 160000, a
  // hit.
  return cross * cross < (ux * ux + uy * uy) * c * c ? 1 : 0;
}

int32_t Straight::HitTest(Sketch& sketch, ScreenPoint p, GObj* obj) {
  if (!HasStraightLayout(obj)) return 0;
  EnsureScreenGeometry(sketch);
  const double w = LineMetrics(obj->lineWidth).penWidth;
  // The conversion drops the fraction, so a pen 3 wide adds 1 to the radius.
  const int32_t h = GetHitRadius() + static_cast<int32_t>(w / 2);
  const ShortRect& r = obj->screenRect;
  // PointNearLine is not told the kind of straight, so this rectangle is what keeps a segment or
  // ray from being hit beyond its drawn ends.
  if (r.IsEmpty() || p.x < r.left - h || p.x > r.right + h || p.y < r.top - h ||
      p.y > r.bottom + h) {
    return 0;
  }
  return PointNearLine(static_cast<int32_t>(std::ceil(w)), AsStraight(obj)->line, p);
}

int32_t Straight::HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj) {
  if (rect == nullptr || !HasStraightLayout(obj)) return 0;
  EnsureScreenGeometry(sketch);
  // Uses the ends as drawn, so a line or ray is tested up to the point where it was clipped.
  return SegmentHitsShortRect(*rect, AsStraight(obj)->screenStart, AsStraight(obj)->screenEnd);
}

// Only the four coordinates travel. Everything derived from them is rebuilt afterwards for each
// object whose coordinates were written.
Status Straight::TransferState(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  Status status = kStatusOk;
  if (CheckTransferSize(context, kStraightStateBytes, kStraightStateBytes, &status)) {
    return status;
  }
  status =
      WorstStatus(status, TransferObjectState(context, kStraightStateOffset, kStraightStateBytes,
                                              kStraightStateBytes, CopyDoublesConverter));
  // A size query moves no coordinates, so there is nothing to rebuild.
  if (context->op == kTransferSize || IsFailure(status)) return status;
  for (const TransferEndpoint* end : {&context->destination, &context->source}) {
    // A swap changes the object on either side; a copy only its destination.
    if (end == &context->source && context->op != kTransferSwap) continue;
    // An endpoint that is not an object has no derived geometry.
    if (end->kind != kEndpointObject) continue;
    GObj* obj = EndpointObject(*context, *end);
    if (HasStraightLayout(obj)) UpdateGeometry(obj);
  }
  return status;
}

// Maps the two defining points and lets UpdateGeometry derive the rest. The source is copied out
// first, so source and destination may be the same object. The map's result is passed on and does
// not decide whether the destination is written.
int32_t Straight::ApplyPointMap(Sketch&, GObj* source, GObj* destination, void* argument,
                                PointMapFn map) {
  if (map == nullptr || !HasStraightLayout(source) || !HasStraightLayout(destination)) return 0;
  const LineGeometry& from = AsStraight(source)->line;
  const double in[4] = {from.x0, from.y0, from.x1, from.y1};
  // If the map writes nothing, the zeros make both points coincide and UpdateGeometry marks the
  // destination undefined.
  double out[4] = {};
  const int32_t result = map(in, out, 2, argument);
  SetDefiningPoints(destination, PointD{out[0], out[1]}, PointD{out[2], out[3]});
  UpdateGeometry(destination);
  return result;
}

int32_t Straight::GetDefaultColorSlot(const Sketch&, GObj*) {
  return 1;
}

// A ray is bounded at its start, a segment at both ends, a line or axis nowhere. The layout is not
// checked here, so the caller must pass an object that has it.
double Straight::ProjectPoint(const GObj* obj, PointD p, PointD* foot) {
  const LineGeometry& line = AsStraight(obj)->line;
  const int32_t kind = StraightLineKind(obj);
  const int32_t bounded = kind == kLineKindRay || kind == kLineKindSegment;
  return ProjectPointOnLine(p, PointD{line.x0, line.y0}, line.dx, line.dy, bounded,
                            kind == kLineKindSegment, foot);
}

// Finds the parameters t for which (x0, y0) + t * (dx, dy) lies in the rectangle, by intersecting
// one interval per axis. From (0, 0) in direction (10, 5), with x from 20 to 60 and y from 0 to
// 20, the axes give 2 to 6 and 0 to 4, so the range is 2 to 4. The outputs are written only on
// success.
bool VisibleRange(const GObj* obj, const ShortRect& rect, double* low, double* high) {
  if (rect.IsEmpty() || !HasStraightLayout(obj)) return false;
  const LineGeometry& line = AsStraight(obj)->line;
  if (line.dx == 0.0 && line.dy == 0.0) return false;
  const double origin[2] = {line.x0, line.y0};
  const double direction[2] = {line.dx, line.dy};
  const double lo[2] = {static_cast<double>(rect.left), static_cast<double>(rect.top)};
  const double hi[2] = {static_cast<double>(rect.right), static_cast<double>(rect.bottom)};
  double tMin = -INFINITY;
  double tMax = INFINITY;
  for (int axis = 0; axis < 2; ++axis) {
    const double p = origin[axis];
    const double d = direction[axis];
    // Parallel to this pair of sides, the straight lies between them for every t or for none, and
    // dividing by d would be meaningless.
    if (d == 0.0) {
      if (!(p >= lo[axis] && p <= hi[axis])) return false;
      continue;
    }
    double t1 = (lo[axis] - p) / d;
    double t2 = (hi[axis] - p) / d;
    // A negative direction meets the high side first.
    if (t1 > t2) std::swap(t1, t2);
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
  }
  // A ray has no points before t = 0. A segment's range is not cut to 0 to 1, so it describes the
  // whole line through the segment.
  if (StraightLineKind(obj) == kLineKindRay && tMin < 0.0) tMin = 0.0;
  // The range is empty if the straight passes the rectangle by, or if the rectangle lies wholly
  // behind a ray's start. Equal limits, as when touching a corner, still count as visible.
  if (!(tMin <= tMax)) return false;
  *low = tMin;
  *high = tMax;
  return true;
}

void EvaluateTwoPointStraight(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD a{};
  PointD b{};
  if (!EnoughParents(sketch, obj, 2) || !ReadPointParent(parents, 0, &a) ||
      !ReadPointParent(parents, 1, &b)) {
    obj->defined = 0;
    return;
  }
  Straight::SetDefiningPoints(obj, a, b);
  Straight::UpdateGeometry(obj);
}

// Turns the parent's direction by a quarter and centres it on the point, which is parent 0; the
// straight is parent 1. For p = (10, 10) and a direction of (4, 2) the points are (11, 8) and (9,
// 12), whose difference (-2, 4) is perpendicular to (4, 2).
void EvaluatePerpendicular(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p{};
  if (!EnoughParents(sketch, obj, 2) || !ReadPointParent(parents, 0, &p) ||
      !HasStraightLayout(parents[1])) {
    obj->defined = 0;
    return;
  }
  const LineGeometry& s = AsStraight(parents[1])->line;
  Straight::SetDefiningPoints(obj, PointD{p.x + s.dy / 2, p.y - s.dx / 2},
                              PointD{p.x - s.dy / 2, p.y + s.dx / 2});
  Straight::UpdateGeometry(obj);
}

// Lays the parent's direction through the point, half to each side: p = (10, 10) and a direction
// of (4, 2) give (8, 9) and (12, 11). The parent's dx and dy are read as they stand, so it must
// have been updated before.
void EvaluateParallel(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p{};
  if (!EnoughParents(sketch, obj, 2) || !ReadPointParent(parents, 0, &p) ||
      !HasStraightLayout(parents[1])) {
    obj->defined = 0;
    return;
  }
  const LineGeometry& s = AsStraight(parents[1])->line;
  Straight::SetDefiningPoints(obj, PointD{p.x - s.dx / 2, p.y - s.dy / 2},
                              PointD{p.x + s.dx / 2, p.y + s.dy / 2});
  Straight::UpdateGeometry(obj);
}

// Parent 1 is the vertex. Coincident points are refused first because an arm without length would
// divide by zero in the scaling.
void EvaluateAngleBisector(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD a{};
  PointD b{};
  PointD c{};
  if (!EnoughParents(sketch, obj, 3) || !ReadPointParent(parents, 0, &a) ||
      !ReadPointParent(parents, 1, &b) || !ReadPointParent(parents, 2, &c) || PointsEqual(a, b) ||
      PointsEqual(b, c)) {
    obj->defined = 0;
    return;
  }
  const double ax = a.x - b.x;
  const double ay = a.y - b.y;
  const double cx = c.x - b.x;
  const double cy = c.y - b.y;
  // Once both arms are equally long, the midpoint between their ends lies on the bisector. With
  // the vertex at (0, 0) and arms to (30, 0) and (0, 50), the factors are about 3.162 and 1.897,
  // the ends (94.87, 0) and (0, 94.87), and m is (47.43, 47.43).
  const double ka = std::sqrt(kBisectorArmSquared / (ax * ax + ay * ay));
  const double kc = std::sqrt(kBisectorArmSquared / (cx * cx + cy * cy));
  const PointD m{b.x + (ka * ax + kc * cx) / 2, b.y + (ka * ay + kc * cy) / 2};
  // A straight angle has no bisector direction (and NaN fails both tests).
  if (!(std::fabs(m.x - b.x) > kStraightAngleTolerance ||
        std::fabs(m.y - b.y) > kStraightAngleTolerance)) {
    obj->defined = 0;
    return;
  }
  // The vertex goes first because a ray starts at its first defining point.
  Straight::SetDefiningPoints(obj, b, m);
  Straight::UpdateGeometry(obj);
}

void InstallStraightClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::Straight);
  cls->instanceSize = InstanceSizeOf<Straight>();
  cls->HitTest = &Straight::HitTest;
  cls->HitTestRect = &Straight::HitTestRect;
  cls->TransferState = &Straight::TransferState;
  cls->CreateShadowCopy = &CreateShadowCopy;
  cls->ApplyPointMap = &Straight::ApplyPointMap;
  cls->NeedsLabelUpdate = &ClassSlotTrue;
  cls->DefaultOpacity = &DefaultOpacityOne;
  cls->GetStyleAttributes = &StraightStyleAttributes;
  cls->GetDefaultColorSlot = &Straight::GetDefaultColorSlot;
  cls->GetAnchorPoint = &PathAnchorPoint;
  cls->RefreshScreenCopies = &Straight::RefreshScreenCopies;

  // The three rows share one evaluator, since the kind matters only later, when the screen copies
  // are made.
  MutableConstraint(ConstraintRow::Segment)->Evaluate = &EvaluateTwoPointStraight;
  MutableConstraint(ConstraintRow::Line)->Evaluate = &EvaluateTwoPointStraight;
  MutableConstraint(ConstraintRow::Ray)->Evaluate = &EvaluateTwoPointStraight;
  MutableConstraint(ConstraintRow::Perpendicular)->Evaluate = &EvaluatePerpendicular;
  MutableConstraint(ConstraintRow::Parallel)->Evaluate = &EvaluateParallel;
  MutableConstraint(ConstraintRow::AngleBisector)->Evaluate = &EvaluateAngleBisector;

  // Axes share the layout, so their line record reads the same way.
  HookSlot<LineGeometrySources>& sources = modules.Hooks<LineGeometrySources>();
  sources.Set(&LineGeometrySources::straight, &LineSource);
  sources.Set(&LineGeometrySources::axis, &LineSource);
  InstallStraightPathRows();
}

}  // namespace vel
