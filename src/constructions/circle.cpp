/*
 * Turns the parents of a circle or disc into a centre and radius in pixels, and answers picking,
 * marquee, transfer and mapping requests on that record. Evaluators and point maps store through
 * one setter, which rejects non-finite values and then derives the rounded screen copies. Those
 * copies may lag while updates are held back, so the class hit tests bring the sketch's screen
 * geometry up to date before reading them. The installer hooks all this into the class, constraint
 * and path tables.
 */
#include "constructions/circle.h"

#include <algorithm>
#include <cmath>

#include "constructions/class_access.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/screen_tests.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/document_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

// Free state: cx, cy, radius.
constexpr int32_t kCircleStateBytes = 24;
// The transfer moves raw bytes starting where the base record ends, so cx, cy and radius must stay
// the first three fields of Circle, in this order.
constexpr int32_t kCircleStateOffset = static_cast<int32_t>(sizeof(GObj));

int16_t Saturate16(int32_t v) {
  return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// On failure this also clears defined. Callers test it first in an || chain, so parents[] is not
// read beyond the entries that exist.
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

// A length typed in the sketch's length unit, in pixels.
void SetCircle(GObj* obj, double cx, double cy, double radius) {
  // Only the clearing of defined happens on this path, for a non-finite value; nothing here sets
  // it back to 1.
  Circle* c = AsCircle(obj);
  c->cx = cx;
  c->cy = cy;
  c->radius = radius;
  Circle::UpdateScreenGeometry(obj);
}

}  // namespace

// AsCircle is an unchecked cast, so this test has to come before it. The size check keeps a record
// allocated too small from being read as a Circle.
bool HasCircleLayout(const GObj* obj) {
  return obj != nullptr &&
         (ClassOf(obj) == ObjectClass::Circle || ClassOf(obj) == ObjectClass::CircleInterior) &&
         obj->allocatedSize >= sizeof(Circle);
}

bool GetCircleRecord(const Sketch& sketch, const GObj* obj, CircleRecord* out) {
  if (obj == nullptr || out == nullptr) return false;
  if (HasCircleLayout(obj)) {
    const Circle* c = AsCircle(obj);
    *out = CircleRecord{};
    out->cx = c->cx;
    out->cy = c->cy;
    out->r = c->radius;
    return true;
  }
  if (ClassOf(obj) == ObjectClass::Arc || ClassOf(obj) == ObjectClass::ArcInterior) {
    // The reader is null until the arc class installs it, hence the test before the call.
    const auto arcRecord = Access(sketch).arcRecord;
    return arcRecord != nullptr && arcRecord(obj, out);
  }
  return false;
}

// A non-finite circle returns before the refresh, so its screen copies keep their previous values
// and must not be used while defined is 0.
void Circle::UpdateScreenGeometry(GObj* obj) {
  const Circle* c = AsCircle(obj);
  // Nothing can be drawn of a circle beyond the doubles.
  if (!std::isfinite(c->cx) || !std::isfinite(c->cy) || !std::isfinite(c->radius)) {
    obj->defined = 0;
    return;
  }
  if (!ScreenUpdateHeldBack(obj)) RefreshScreenCopies(obj);
}

void Circle::RefreshScreenCopies(GObj* obj) {
  Circle* c = AsCircle(obj);
  c->screenX = ToScreenCoordinate(c->cx);
  c->screenY = ToScreenCoordinate(c->cy);
  c->screenRadius = ToScreenCoordinate(c->radius);
  const int32_t r = c->screenRadius;
  // The sums are formed in 32 bits and clamped last, so a far-off circle does not wrap round:
  // centre 32000 with radius 1000 gives 33000, stored as 32767.
  obj->screenRect = ShortRect{Saturate16(c->screenX - r), Saturate16(c->screenY - r),
                              Saturate16(c->screenX + r), Saturate16(c->screenY + r)};
}

int32_t HitTestCircleOutline(int32_t lineWidth, ScreenPoint p, ScreenPoint centre, int32_t radius) {
  const int64_t k = GetHitRadius();
  // Half the pen width, rounded up: width 1 gives 1, width 2 gives 1, width 3 gives 2.
  const int64_t a = (lineWidth + 1) / 2;
  // A circle smaller than the band is hit right up to its centre.
  const int64_t inner = std::max<int64_t>(radius - a - k, 0);
  const int64_t outer = radius + k + a;
  const int64_t dx = int64_t{p.x} - centre.x;
  const int64_t dy = int64_t{p.y} - centre.y;
  const int64_t d2 = dx * dx + dy * dy;
  // Squared distances avoid a root, and both limits count as hits. With radius 50, a = 2 and a
  // pick radius of 4, distances from 44 to 56 hit.
  return inner * inner <= d2 && d2 <= outer * outer ? 1 : 0;
}

// Finds the rectangle point nearest the centre and compares its distance with the radius. The
// comparison is strict, so touching is a miss: radius 10 about (0, 0) and a nearest corner (6, 8)
// give 100 < 100, which fails.
int32_t CircleRectHitTest(const ShortRect& rect, ScreenPoint centre, int32_t radius,
                          int32_t outline) {
  if (rect.IsEmpty()) return 0;
  const int64_t r = radius;
  const int64_t r2 = r * r;
  auto cornerDistance2 = [&](int32_t x, int32_t y) {
    const int64_t dx = int64_t{x} - centre.x;
    const int64_t dy = int64_t{y} - centre.y;
    return dx * dx + dy * dy;
  };
  bool meets;
  // Beside the rectangle, the nearest point is a corner if the centre is also above or below it;
  // otherwise it lies straight across on the vertical edge.
  if (centre.x < rect.left || centre.x > rect.right) {
    const int32_t x = centre.x < rect.left ? rect.left : rect.right;
    if (centre.y < rect.top) {
      meets = cornerDistance2(x, rect.top) < r2;
    } else if (centre.y > rect.bottom) {
      meets = cornerDistance2(x, rect.bottom) < r2;
    } else {
      meets = std::abs(int64_t{x} - centre.x) < r;
    }
  } else if (centre.y < rect.top) {
    meets = int64_t{rect.top} - centre.y < r;
  } else if (centre.y > rect.bottom) {
    meets = int64_t{centre.y} - rect.bottom < r;
  } else {
    // The centre lies in the rectangle or on its edge, so they meet whatever the radius.
    meets = true;
  }
  if (!meets) return 0;
  // A disc is convex, so four corners inside it put the whole rectangle inside.
  if (outline && cornerDistance2(rect.left, rect.top) <= r2 &&
      cornerDistance2(rect.right, rect.top) <= r2 &&
      cornerDistance2(rect.left, rect.bottom) <= r2 &&
      cornerDistance2(rect.right, rect.bottom) <= r2) {
    return 0;  // wholly inside: the outline is not touched
  }
  return 1;
}

int32_t Circle::HitTest(Sketch& sketch, ScreenPoint p, GObj* obj) {
  if (!HasCircleLayout(obj)) return 0;
  EnsureScreenGeometry(sketch);
  // A fractional pen width counts as the next whole pixel.
  const auto w = static_cast<int32_t>(std::ceil(LineMetrics(obj->lineWidth).penWidth));
  const Circle* c = AsCircle(obj);
  return HitTestCircleOutline(w, p, ScreenPoint{c->screenX, c->screenY}, c->screenRadius);
}

int32_t CircleInterior::HitTest(Sketch& sketch, ScreenPoint p, GObj* obj) {
  if (!HasCircleLayout(obj)) return 0;
  EnsureScreenGeometry(sketch);
  const Circle* c = AsCircle(obj);
  const int64_t dx = int64_t{p.x} - c->screenX;
  const int64_t dy = int64_t{p.y} - c->screenY;
  const int64_t r = c->screenRadius;
  // No pick radius is added here, and a point exactly on the rim misses, so a disc whose screen
  // radius is 0 cannot be hit.
  return dx * dx + dy * dy < r * r ? 1 : 0;
}

int32_t Circle::HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj) {
  if (rect == nullptr || !HasCircleLayout(obj)) return 0;
  EnsureScreenGeometry(sketch);
  const Circle* c = AsCircle(obj);
  // Only the circle class asks for the outline rule; a marquee lying wholly inside an interior
  // still selects it.
  return CircleRectHitTest(*rect, ScreenPoint{c->screenX, c->screenY}, c->screenRadius,
                           ClassOf(obj) == ObjectClass::Circle ? 1 : 0);
}

// The transfer writes the state bytes directly, bypassing SetCircle, so the screen copies of each
// changed object have to be refreshed afterwards.
Status Circle::TransferState(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  Status status = kStatusOk;
  if (CheckTransferSize(context, kCircleStateBytes, kCircleStateBytes, &status)) return status;
  status = WorstStatus(status, TransferObjectState(context, kCircleStateOffset, kCircleStateBytes,
                                                   kCircleStateBytes, CopyDoublesConverter));
  if (context->op == kTransferSize || IsFailure(status)) return status;
  for (const TransferEndpoint* end : {&context->destination, &context->source}) {
    // A swap changes the object on either side; a copy only its destination.
    if (end == &context->source && context->op != kTransferSwap) continue;
    // Other endpoint kinds have no object record whose screen copies could be refreshed.
    if (end->kind != kEndpointObject) continue;
    GObj* obj = EndpointObject(*context, *end);
    if (HasCircleLayout(obj)) UpdateScreenGeometry(obj);
  }
  return status;
}

int32_t Circle::ApplyPointMap(Sketch&, GObj* source, GObj* destination, void* argument,
                              PointMapFn map) {
  if (map == nullptr || !HasCircleLayout(source) || !HasCircleLayout(destination)) return 0;
  const Circle* from = AsCircle(source);
  const double centre[2] = {from->cx, from->cy};
  double mapped[2] = {};
  double radius = from->radius;
  // Starts at the old radius, so a map that leaves it unwritten keeps the size.
  double mappedRadius = radius;
  const int32_t result = map(centre, mapped, 1, argument);
  // The flag is 1 for the centre, a pair of doubles, and 0 for the radius. With 0 the map may
  // touch one double only, since these pointers lead to single variables.
  map(&radius, &mappedRadius, 0, argument);
  // A map may turn the radius negative, for instance 5 scaled by -2 gives -10; the circle then
  // gets radius 10.
  SetCircle(destination, mapped[0], mapped[1], std::fabs(mappedRadius));
  return result;
}

void EvaluateCircleCenterPoint(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD c{};
  PointD p{};
  // Coinciding points would give a circle of radius 0, so the object becomes undefined instead.
  if (!EnoughParents(sketch, obj, 2) || !ReadPointParent(parents[0], &c) ||
      !ReadPointParent(parents[1], &p) || PointsEqual(c, p)) {
    obj->defined = 0;
    return;
  }
  SetCircle(obj, c.x, c.y, std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y)));
}

void EvaluateCircleCenterRadius(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD c{};
  if (!EnoughParents(sketch, obj, 2) || !ReadPointParent(parents[0], &c)) {
    obj->defined = 0;
    return;
  }
  const GObj* second = parents[1];
  double radius = 0.0;
  // A straight object gives its length directly in pixels: dx 30 and dy 40 make radius 50.
  // Anything else has to supply a value.
  if (HasStraightLayout(second)) {
    const LineGeometry& line = AsStraight(second)->line;
    radius = std::sqrt(line.dx * line.dx + line.dy * line.dy);
  } else {
    double value = 0.0;
    // NaN fails the comparison as well.
    if (second == nullptr || !second->defined || !ReadObjectValue(sketch, second, &value) ||
        !std::isfinite(value) || !(value > 0.0)) {
      obj->defined = 0;
      return;
    }
    // The value is in the sketch's length unit: 2 at 50 pixels per unit would give radius 100.
    radius = value * PixelsPerLengthUnit(sketch.defaults.lengthUnit);
  }
  SetCircle(obj, c.x, c.y, radius);
}

void EvaluateCircleInterior(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!EnoughParents(sketch, obj, 1) || !HasCircleLayout(parents[0])) {
    obj->defined = 0;
    return;
  }
  const Circle* from = AsCircle(parents[0]);
  // The disc keeps its own copy of the geometry, so its screen copies are derived afresh and do
  // not depend on the parent's being current.
  SetCircle(obj, from->cx, from->cy, from->radius);
}

void InstallCircleClasses() {
  // Both classes use the Circle record, so they share size, transfer, mapping and refresh; only
  // the picking, shadow and style slots differ.
  for (int32_t id : {ToIndex(ObjectClass::Circle), ToIndex(ObjectClass::CircleInterior)}) {
    GObjClass* cls = MutableClass(id);
    const bool outline = id == ToIndex(ObjectClass::Circle);
    cls->instanceSize = InstanceSizeOf<Circle>();
    cls->HitTest = outline ? &Circle::HitTest : &CircleInterior::HitTest;
    cls->HitTestRect = &Circle::HitTestRect;
    cls->TransferState = &Circle::TransferState;
    cls->CreateShadowCopy = outline ? &CreateShadowCopy : nullptr;
    cls->ApplyPointMap = &Circle::ApplyPointMap;
    cls->NeedsLabelUpdate = &ClassSlotTrue;
    cls->DefaultOpacity = outline ? &DefaultOpacityOne : &InteriorDefaultOpacity;
    cls->GetStyleAttributes = outline ? &StraightStyleAttributes : &InteriorStyleAttributes;
    cls->GetDefaultColorSlot = outline ? &ColorSlotCurve : &ColorSlotInterior;
    cls->GetAnchorPoint = &PathAnchorPoint;
    cls->RefreshScreenCopies = &Circle::RefreshScreenCopies;
  }
  // How a circle follows from its parents belongs to the constraint row, not the class, so one
  // class can have several evaluators.
  MutableConstraint(ConstraintRow::CircleCenterPoint)->Evaluate = &EvaluateCircleCenterPoint;
  MutableConstraint(ConstraintRow::CircleCenterRadius)->Evaluate = &EvaluateCircleCenterRadius;
  MutableConstraint(ConstraintRow::CircleInterior)->Evaluate = &EvaluateCircleInterior;
  InstallCirclePathRow();
}

}  // namespace vel
