/*
 * Runs seven kinds of motion through one table of functions: along a path, wandering, jumping
 * about a path, scaling the unit length, moving to a destination, changing a parameter and
 * following a touch. Where a kind has a construct function, it reads the target and settings into
 * the record; the start function then checks or prepares that state, and the step function
 * advances one tick and returns 0 once the motion is over. Path and parameter steps share
 * AdvanceWithEndRule for bouncing, wrapping and stopping. Objects are held as references and
 * looked up again on use, because they can vanish between ticks.
 */
#include "interaction/motion_types.h"

#include <algorithm>
#include <cmath>

#include "constructions/point.h"
#include "engine/base/constants.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/shared_slots.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/touch_contacts.h"
#include "engine/services/document_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "interaction/drag_motion.h"
#include "interaction/motion_list.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943334;
// Move motions end one tick after the target lies this close.
constexpr double kArrival = 0.05;
// One continuous parameter step is one 33 ms tick.
constexpr double kTickSeconds = 0.033;
constexpr int32_t kStatusPathUndefined = 102;
constexpr int32_t kStatusParameterInvalid = 103;
constexpr int32_t kStatusTargetUndefined = 107;
constexpr int32_t kStatusAtDestination = 110;

bool Position(const GObj* obj, PointD* out) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point && ReadPointPosition(obj, out);
}

// Null stands for no visible area: PathRange then passes no limit to the path class, and
// WanderStep applies no edge push.
const ShortRect* VisibleRect(const Sketch& sketch) {
  return !sketch.visibleRect.IsEmpty() ? &sketch.visibleRect : nullptr;
}

// The parameter range of a path, limited to the visible area when there is
// one.
void PathRange(Sketch& sketch, GObj* path, const PathClass* row, double* low, double* high) {
  *low = 0.0;
  *high = 0.0;
  if (row != nullptr && row->ParameterRange != nullptr) {
    row->ParameterRange(sketch, path, VisibleRect(sketch), low, high);
  }
  // Unusable bounds become the empty range 0 to 0, which gives ComputePathIncrement a zero
  // increment and keeps non-finite parameters out of the steps.
  if (!std::isfinite(*low) || !std::isfinite(*high) || *high < *low) *low = *high = 0.0;
}

bool IsPointOnPath(const Sketch& sketch, const GObj* obj, const GObj* path) {
  return obj != nullptr && RowOf(*obj) == ConstraintRow::PointOnPath && path != nullptr &&
         ParentAt(sketch, obj, 0) == path;
}

// Puts a point on a path at the parameter: through its stored parameter
// when it lies on that path, else at the position.
void PlaceOnPath(Sketch& sketch, GObj* target, GObj* path, const PathClass* row, double t,
                 bool valueDriven) {
  if (target == nullptr || path == nullptr || row == nullptr) return;
  if (valueDriven && row->EncodeParameter != nullptr) {
    uint32_t count = 0;
    uint32_t* items = sketch.heap.GetBlockData(target->params, &count);
    // EncodeParameter isn't told the block's size, so a block with fewer words than the path class
    // needs must be refused here, or the write could run past its end.
    if (items == nullptr || static_cast<int32_t>(count) < row->paramBlockWords) return;
    row->EncodeParameter(sketch, path, t, items);
    ++target->recomputeCount;
    GObj::Recompute(sketch, target, nullptr, false);
    return;
  }
  if (row->PointAtParameter == nullptr) return;
  PointD p;
  int32_t defined = 0;
  row->PointAtParameter(sketch, path, t, &p, &defined);
  if (defined != 0) Point::MoveTo(sketch, target, 1, nullptr, false, p.x, p.y);
}

double NearestParameter(const Sketch& sketch, GObj* path, const PathClass* row, PointD at,
                        double fallback) {
  if (row == nullptr || row->NearestPoint == nullptr) return fallback;
  PointD nearest;
  // Seeded with the fallback so that a lookup that writes nothing still gives a usable parameter;
  // a non-finite answer is dropped as well.
  double t = fallback;
  row->NearestPoint(sketch, path, at, &nearest, &t, nullptr);
  return std::isfinite(t) ? t : fallback;
}

void TranslateObject(Sketch& sketch, GObj* obj, double dx, double dy) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->ApplyPointMap == nullptr) return;
  MotionState state;
  state.dx = dx;
  state.dy = dy;
  cls->ApplyPointMap(sketch, obj, obj, &state, &MapByMotionState);
  ++obj->recomputeCount;
}

int32_t EnumerateTarget(Sketch& sketch, RunningMotion* record, int32_t index, GObj** out,
                        int32_t* valueDriven, int32_t value) {
  *out = index == 0 ? sketch.At(record->target) : nullptr;
  *valueDriven = value;
  return index == 0 ? 1 : 0;
}

// The index counts free entries, not plan slots: with free entries in slots 0, 2 and 3, index 1
// yields slot 2. The list ends at the entry whose object is kNoObject.
int32_t EnumeratePlan(Sketch& sketch, const MovePlanEntry* plan, int32_t index, GObj** out) {
  int32_t seen = 0;
  for (const MovePlanEntry* e = plan; e != nullptr && e->object != kNoObject; ++e) {
    if ((e->flags & kPlanFree) == 0) continue;
    if (seen++ == index) {
      *out = sketch.At(e->object);
      return 1;
    }
  }
  *out = nullptr;
  return 0;
}

bool PlanInvolves(Sketch& sketch, const MovePlanEntry* plan, const GObj* obj) {
  for (const MovePlanEntry* e = plan; e != nullptr && e->object != kNoObject; ++e) {
    GObj* o = sketch.At(e->object);
    if (o == obj) return true;
    if (o != nullptr && RowOf(*o) == ConstraintRow::PointOnPath && ParentAt(sketch, o, 0) == obj)
      return true;
  }
  return false;
}

// Moves the free entries first and recomputes the marked objects afterwards, so that dependents
// are worked out from final positions and not from a half-moved plan.
void TranslatePlan(Sketch& sketch, const MovePlanEntry* plan, const MarkedObject* order, double dx,
                   double dy) {
  if (dx == 0.0 && dy == 0.0) return;
  for (const MovePlanEntry* e = plan; e != nullptr && e->object != kNoObject; ++e) {
    if ((e->flags & kPlanFree) == 0) continue;
    if (GObj* obj = sketch.At(e->object)) TranslateObject(sketch, obj, dx, dy);
  }
  if (order != nullptr) RecomputeMarkedObjects(sketch, order);
}

// ---- Path motion ----

void PathConstruct(Sketch& sketch, RunningMotion* r, GObj* path, int32_t mode, int32_t forward,
                   double speed) {
  PathMotionData& d = r->path;
  d.speed = speed;
  d.endMode = mode;
  d.reversed = forward ? 0 : 1;
  d.path = path != nullptr ? path->self : kNoObject;
  d.pathClass = PathClassOf(path);
  // Settled here, so r->target must be set before the construct call; PathStep relies on it to
  // choose between the stored parameter and a plain position.
  d.valueDriven = IsPointOnPath(sketch, sketch.At(r->target), path) ? 1 : 0;
  PathRange(sketch, path, d.pathClass, &d.low, &d.high);
}

// Takes the starting parameter from the target's position, or the middle of the range when it has
// none; a low-to-high run begins at low wherever the target is. A once-around run stops at the
// parameter it started from.
Status PathStart(Sketch& sketch, RunningMotion* r) {
  PathMotionData& d = r->path;
  GObj* path = sketch.At(d.path);
  if (path == nullptr || path->defined == 0 || d.pathClass == nullptr) return kStatusPathUndefined;
  if (d.endMode == kEndLowToHigh) {
    d.current = d.low;
    d.stop = d.high;
  } else {
    PointD at;
    GObj* target = sketch.At(r->target);
    const double mid = 0.5 * (d.low + d.high);
    d.current = target != nullptr && target->defined && Position(target, &at)
                    ? NearestParameter(sketch, path, d.pathClass, at, mid)
                    : mid;
    if (d.endMode == kEndOnceAround) d.stop = d.current;
  }
  ComputePathIncrement(sketch, r);
  return kStatusOk;
}

int32_t PathStep(Sketch& sketch, RunningMotion* r) {
  PathMotionData& d = r->path;
  GObj* path = sketch.At(d.path);
  GObj* target = sketch.At(r->target);
  if (path == nullptr || target == nullptr) return 0;
  // The increment depends on the path's length, so a reshaped path needs a new one to hold the
  // speed: twice the length gives half the increment.
  if (path->recomputeCount != d.pathChange) ComputePathIncrement(sketch, r);
  double g = d.current;
  // At a bounce d.reversed flips together with the increment. Both must agree, because
  // ComputePathIncrement later rebuilds the sign from d.reversed alone.
  const bool running =
      AdvanceWithEndRule(&g, &d.increment, d.low, d.high, d.stop, d.endMode, &d.reversed);
  d.current = g;
  PlaceOnPath(sketch, target, path, d.pathClass, g, d.valueDriven != 0);
  return running ? 1 : 0;
}

void PathSetSpeed(Sketch& sketch, RunningMotion* r, double value, bool relative) {
  r->path.speed = ClampMotionSpeed(relative ? r->path.speed * value : value);
  ComputePathIncrement(sketch, r);
}

void PathReverse(Sketch& sketch, RunningMotion* r) {
  r->path.reversed ^= 1;
  ComputePathIncrement(sketch, r);
}

// On release the motion goes on from the parameter nearest to where the point was left; without
// this the next step would pull it back to its old place. The stop of a once-around run keeps its
// old value.
void PathTouched(Sketch& sketch, RunningMotion* r, int32_t grabbed) {
  if (grabbed != 0) return;
  PathMotionData& d = r->path;
  GObj* path = sketch.At(d.path);
  GObj* target = sketch.At(r->target);
  PointD at;
  const double mid = 0.5 * (d.low + d.high);
  d.current = target != nullptr && target->defined && Position(target, &at)
                  ? NearestParameter(sketch, path, d.pathClass, at, mid)
                  : mid;
}

bool PathInvolves(Sketch& /*sketch*/, RunningMotion* r, GObj* obj) {
  return obj != nullptr && (obj->self == r->target || obj->self == r->path.path);
}

// ---- Wander motion ----

void WanderConstruct(Sketch& /*sketch*/, RunningMotion* r, GObj*, int32_t mode, int32_t,
                     double speed) {
  r->wander.speed = speed;
  // WanderStep returns this value, so a once-around wander ends after a single step.
  r->wander.keepRunning = mode != kEndOnceAround ? 1 : 0;
}

Status WanderStart(Sketch& /*sketch*/, RunningMotion* r) {
  r->wander.heading = MotionRandom() * kTwoPi / 32767.0;
  return kStatusOk;
}

// Pushes a coordinate back from the edges of the visible span.
double EdgePush(double position, double low, double high, double speed) {
  if (!(high > low)) return 0.0;
  const double t = (position - low) / (high - low);
  // The push begins in the outer fifth of the span and grows linearly: at t = 0.05 it is (0.2 -
  // 0.05) / 0.3, half the speed, and it reaches full speed at t = -0.1, outside the span. The far
  // side mirrors this from 0.8 to 1.1.
  if (t < 0.2) return speed * std::min(1.0, (0.2 - t) / 0.3);
  if (t > 0.8) return -speed * std::min(1.0, (t - 0.8) / 0.3);
  return 0.0;
}

int32_t WanderStep(Sketch& sketch, RunningMotion* r) {
  WanderMotionData& d = r->wander;
  GObj* target = sketch.At(r->target);
  if (target == nullptr) return 0;
  // Turns by a random angle between -45 and 45 degrees, so each step stays roughly in the last
  // direction.
  d.heading += MotionRandom() * (kPi / 2.0) / 32767.0 - kPi / 4.0;
  double dx = std::cos(d.heading) * d.speed;
  double dy = std::sin(d.heading) * d.speed;
  PointD at;
  const ShortRect* visible = VisibleRect(sketch);
  if (target->defined && visible != nullptr && Position(target, &at)) {
    dx += EdgePush(at.x, visible->left, visible->right, d.speed);
    dy += EdgePush(at.y, visible->top, visible->bottom, d.speed);
  }
  TranslateObject(sketch, target, dx, dy);
  return d.keepRunning;
}

void WanderSetSpeed(Sketch& /*sketch*/, RunningMotion* r, double value, bool relative) {
  r->wander.speed = ClampMotionSpeed(relative ? r->wander.speed * value : value);
}

bool TargetInvolves(Sketch& /*sketch*/, RunningMotion* r, GObj* obj) {
  return obj != nullptr && obj->self == r->target;
}

// ---- Path jump motion ----

void JumpConstruct(Sketch& sketch, RunningMotion* r, GObj* path, int32_t mode, int32_t,
                   double speed) {
  PathJumpMotionData& d = r->jump;
  d.path = path != nullptr ? path->self : kNoObject;
  d.pathClass = PathClassOf(path);
  d.valueDriven = IsPointOnPath(sketch, sketch.At(r->target), path) ? 1 : 0;
  double high = 0.0;
  PathRange(sketch, path, d.pathClass, &d.low, &high);
  d.width = high - d.low;
  d.keepRunning = mode != kEndOnceAround ? 1 : 0;
  d.speed = speed;
}

Status JumpStart(Sketch& sketch, RunningMotion* r) {
  GObj* path = sketch.At(r->jump.path);
  if (path == nullptr || path->defined == 0 || r->jump.pathClass == nullptr) {
    return kStatusPathUndefined;
  }
  r->jump.nextJump = 0;
  return kStatusOk;
}

// Sets the next deadline from the speed, at one jump a second for the default user speed: a ratio
// of 2 waits 500 ms and 0.5 waits 2000 ms. A ratio of 200 or more adds no wait and leaves the
// deadline at the present time.
void ArmJump(PathJumpMotionData* d) {
  const double r = d->speed / (3.0 * SpeedUnit());
  d->nextJump = TimeNow();
  if (r > 0.0 && r < 200.0) {
    TimeAddMilliseconds(&d->nextJump, static_cast<int64_t>(1000.0 / r));
  }
}

int32_t JumpStep(Sketch& sketch, RunningMotion* r) {
  PathJumpMotionData& d = r->jump;
  GObj* path = sketch.At(d.path);
  GObj* target = sketch.At(r->target);
  if (path == nullptr || target == nullptr) return 0;
  // Drawn before the deadline test, so a waiting tick also uses up a random number; moving the
  // draw would change the sequence that later draws get.
  const double t = d.low + MotionRandom() * d.width / 32767.0;
  if (!TimeReached(d.nextJump)) return 1;
  ArmJump(&d);
  PlaceOnPath(sketch, target, path, d.pathClass, t, d.valueDriven != 0);
  return d.keepRunning;
}

void JumpSetSpeed(Sketch& /*sketch*/, RunningMotion* r, double value, bool relative) {
  r->jump.speed = ClampMotionSpeed(relative ? r->jump.speed * value : value);
}

bool JumpInvolves(Sketch& /*sketch*/, RunningMotion* r, GObj* obj) {
  return obj != nullptr && (obj->self == r->target || obj->self == r->jump.path);
}

// ---- Unit scale motion ----

// The unit length is the first double of the unit point's parameters.
bool UnitLengthSlot(Sketch& sketch, GObj* target, uint32_t** items) {
  uint32_t count = 0;
  *items = target != nullptr ? sketch.heap.GetBlockData(target->params, &count) : nullptr;
  // A double takes two 32-bit words, so a shorter block is refused before it is read or written.
  return *items != nullptr && count >= 2;
}

double ReadUnitLength(Sketch& sketch, GObj* target) {
  uint32_t* items = nullptr;
  return UnitLengthSlot(sketch, target, &items) ? LoadParameterDouble(items) : 0.0;
}

void WriteUnitLength(Sketch& sketch, GObj* target, double u) {
  uint32_t* items = nullptr;
  if (!UnitLengthSlot(sketch, target, &items)) return;
  StoreParameterDouble(items, u);
  ++target->recomputeCount;
  GObj::Recompute(sketch, target, nullptr, false);
}

void UnitConstruct(Sketch& sketch, RunningMotion* r, GObj*, int32_t, int32_t, double speed) {
  UnitScaleMotionData& d = r->unit;
  d.speed = speed;
  const double u = ReadUnitLength(sketch, sketch.At(r->target));
  // The length swings in a window around its present value: 100 gives 25 to 250. Near the bottom
  // the lower bound is held at 1 and the upper one gains 1, so 50 gives 1 to 201.
  d.lower = std::max(u - 75.0, 1.0);
  d.upper = u - 75.0 < 1.0 ? u + 151.0 : u + 150.0;
}

Status UnitStart(Sketch& /*sketch*/, RunningMotion*) {
  return kStatusOk;
}

int32_t UnitStep(Sketch& sketch, RunningMotion* r) {
  UnitScaleMotionData& d = r->unit;
  GObj* target = sketch.At(r->target);
  if (target == nullptr) return 0;
  double u = ReadUnitLength(sketch, target) + d.speed;
  // Reflects only when moving outward: with an upper bound of 250, a length of 248 and a speed of
  // 5 give 253, which becomes 247 with speed -5. A length outside the window that is already
  // coming back keeps its direction.
  if (u < d.lower && d.speed <= 0.0) {
    u = 2.0 * d.lower - u;
    d.speed = -d.speed;
  } else if (u > d.upper && d.speed > 0.0) {
    u = 2.0 * d.upper - u;
    d.speed = -d.speed;
  }
  WriteUnitLength(sketch, target, std::max(u, 1.0));
  return 1;
}

void UnitSetSpeed(Sketch& /*sketch*/, RunningMotion* r, double value, bool relative) {
  // The sign of the speed is the direction of the swing and must outlive the change; the new value
  // sets only the magnitude.
  const double sign = r->unit.speed < 0.0 ? -1.0 : 1.0;
  const double magnitude = std::fabs(r->unit.speed);
  r->unit.speed = sign * ClampMotionSpeed(relative ? magnitude * value : value);
}

void UnitTouched(Sketch& sketch, RunningMotion* r, int32_t grabbed) {
  if (grabbed != 0) return;
  UnitScaleMotionData& d = r->unit;
  const double u = ReadUnitLength(sketch, sketch.At(r->target));
  // Turns a length left outside the window back toward it. Without this the next UnitStep would
  // reflect it: with an upper bound of 250, a length of 400 and a speed of 5 would jump to 95 and
  // not ease back to 395.
  if ((u < d.lower && d.speed < 0.0) || (u > d.upper && d.speed > 0.0)) d.speed = -d.speed;
}

// ---- Move motion ----

bool ReadValue(const GObj* obj, double* out) {
  if (obj == nullptr ||
      (ClassOf(obj) != ObjectClass::Calculation && ClassOf(obj) != ObjectClass::Measurement)) {
    return false;
  }
  *out = AsValueObject(obj)->value;
  return std::isfinite(*out);
}

// The position (or value, y 0) a move motion aims at or starts from.
bool MovePosition(const GObj* obj, bool asValue, PointD* out) {
  if (obj == nullptr || obj->defined == 0) return false;
  // A value travels as x with y at 0, so the distance and steps in MovePlan work for numbers as
  // they do for points.
  if (asValue) {
    double v = 0.0;
    if (!ReadValue(obj, &v)) return false;
    *out = PointD{v, 0.0};
    return true;
  }
  return Position(obj, out);
}

void MoveConstruct(Sketch& /*sketch*/, RunningMotion* r, GObj* destination, int32_t mode, int32_t,
                   double speed) {
  MoveMotionData& d = r->move;
  d.destinationIsValue =
      destination != nullptr && GenusIsA(destination->genus, Genus::MeasurementText) ? 1 : 0;
  d.destination = destination != nullptr ? destination->self : kNoObject;
  d.speed = speed;
  // Mode 2 follows a destination that moves. Mode 0 means not read yet; MovePlan turns it into 1,
  // after which the point is fixed and later plans reuse it.
  d.destinationMode = mode == 2 ? 2 : 0;
}

bool TargetIsValue(Sketch& sketch, const RunningMotion* r) {
  const GObj* target = sketch.At(r->target);
  return target != nullptr && ClassOf(target) == ObjectClass::Calculation;
}

// Plans the rest of the move from where the target is now: it reads the destination again unless
// that is fixed, resets the progress and derives the steps per tick. MoveStep calls it in mid-move
// too, so nothing here may assume that the target stands at its first position.
Status MovePlan(Sketch& sketch, RunningMotion* r) {
  MoveMotionData& d = r->move;
  GObj* target = sketch.At(r->target);
  GObj* destination = sketch.At(d.destination);
  const bool asValue = TargetIsValue(sketch, r);
  PointD from;
  if (!MovePosition(target, asValue, &from)) return kStatusTargetUndefined;
  if (d.destinationMode != 1) {
    PointD to;
    if (!MovePosition(destination, d.destinationIsValue != 0 || asValue, &to)) {
      // A followed destination that can't be read for now leaves the last known point as the aim.
      if (d.destinationMode != 2) return kStatusTargetUndefined;
    } else {
      d.destinationPoint = to;
      if (destination != nullptr) d.destinationChange = destination->recomputeCount;
    }
    if (d.destinationMode == 0) d.destinationMode = 1;
  }
  d.progress = 0.0;
  d.replan = 0;
  if (d.path != kNoObject) {
    GObj* path = sketch.At(d.path);
    const PathClass* row = PathClassOf(path);
    if (path == nullptr || row == nullptr) return kStatusTargetUndefined;
    d.pathChange = path->recomputeCount;
    PathRange(sketch, path, row, &d.pathLow, &d.pathHigh);
    d.pathCurrent = NearestParameter(sketch, path, row, from, d.pathLow);
    d.pathDestination = NearestParameter(sketch, path, row, d.destinationPoint, d.pathLow);
    double length = 0.0;
    double span = d.pathDestination - d.pathCurrent;
    if (row->SpanBetween != nullptr) {
      double range[2] = {0.0, 0.0};
      int32_t reversed = 0;
      row->SpanBetween(sketch, path, d.pathCurrent, d.pathDestination, range, &length, &reversed);
      span = reversed ? -(range[1] - range[0]) : range[1] - range[0];
    } else if (row->LengthBetween != nullptr) {
      row->LengthBetween(sketch, path, std::min(d.pathCurrent, d.pathDestination),
                         std::max(d.pathCurrent, d.pathDestination), &length);
    }
    // Whole ticks needed to cover the length at this speed: 100 at speed 3 gives 33, so each tick
    // takes 1/33 of the span. Instant moves, non-finite results and lengths below one step come
    // down to a single tick.
    const double frames = d.instant || !(d.speed > 0.0) ? 1.0 : std::floor(length / d.speed);
    const double n = std::max(1.0, std::isfinite(frames) ? frames : 1.0);
    d.progressStep = 1.0 / n;
    d.pathStep = span / n;
    return kStatusOk;
  }
  const double dx = d.destinationPoint.x - from.x;
  const double dy = d.destinationPoint.y - from.y;
  const double distance = std::hypot(dx, dy);
  if (distance == 0.0) return kStatusAtDestination;
  // The fraction of the way made per tick: 12 units at speed 3 give 0.25, four ticks. A speed
  // above the distance gives more than 1, and MoveStep then lands on its first moving tick.
  d.progressStep = d.instant || !(d.speed > 0.0) ? 1.0 : d.speed / distance;
  d.stepX = d.progressStep * dx;
  d.stepY = d.progressStep * dy;
  return kStatusOk;
}

Status MoveStart(Sketch& sketch, RunningMotion* r) {
  MoveMotionData& d = r->move;
  d.instant = d.speed == 0.0 ? 1 : 0;
  GObj* target = sketch.At(r->target);
  if (target == nullptr) return kStatusTargetUndefined;
  if (RowOf(*target) == ConstraintRow::PointOnPath) {
    d.path = ParentAt(sketch, target, 0) != nullptr ? ParentAt(sketch, target, 0)->self : kNoObject;
    d.replan = 1;
  } else if (ClassOf(target) != ObjectClass::Calculation) {
    const ConstraintDesc* row = GetConstraint(target->row);
    // A target whose constraint leaves it no freedom of its own is moved through a drag plan,
    // whose free entries TranslatePlan shifts. When no plan can be made, ApplyMovePosition places
    // the point directly.
    const bool free = row != nullptr && (row->rowFlags & kRowFreeParameter) != 0;
    if (!free && RowOf(*target) != ConstraintRow::Free) {
      target->nextInChain = kNoObject;
      if (PlanDrag(sketch, kDragTranslate, target, &d.plan, &d.order) == 0) d.plan = nullptr;
    }
  }
  Status code = MovePlan(sketch, r);
  if (code == kStatusTargetUndefined && d.destinationMode == 2) code = kStatusOk;
  if (code == kStatusAtDestination && d.path != kNoObject) {
    PointD at;
    if (!(Position(target, &at) && std::fabs(at.x - d.destinationPoint.x) < kArrival &&
          std::fabs(at.y - d.destinationPoint.y) < kArrival)) {
      code = kStatusOk;
    }
  }
  return code;
}

// Clearing the pointers matters as much as freeing the memory: MoveEnumerate, MoveInvolves and
// ApplyMovePosition read the plan pointer to tell whether there is a plan.
void MoveFreeHook(RunningMotion* r) {
  FreeMemory(r->move.plan);
  FreeMemory(r->move.order);
  r->move.plan = nullptr;
  r->move.order = nullptr;
}

// Applies a new position (or value) to the target; false when it cannot
// take it.
bool ApplyMovePosition(Sketch& sketch, RunningMotion* r, GObj* target, PointD to) {
  MoveMotionData& d = r->move;
  if (ClassOf(target) == ObjectClass::Calculation || d.destinationIsValue) {
    if (!IsParameterObject(target) || !std::isfinite(to.x)) return false;
    Parameter::SetValue(sketch, target, false, to.x / ParameterUnitFactor(sketch, target));
    return true;
  }
  PointD at;
  if (!Position(target, &at)) return false;
  if (d.plan != nullptr) {
    TranslatePlan(sketch, d.plan, d.order, to.x - at.x, to.y - at.y);
  } else {
    Point::MoveTo(sketch, target, 1, nullptr, false, to.x, to.y);
  }
  return true;
}

int32_t MoveStep(Sketch& sketch, RunningMotion* r) {
  MoveMotionData& d = r->move;
  GObj* target = sketch.At(r->target);
  // Arrival sets finishing and still returns 1; the end is reported here, on the tick after.
  if (target == nullptr || d.finishing) return 0;
  GObj* destination = sketch.At(d.destination);
  // In mode 2 a changed recomputeCount means that the destination may have moved, so the route is
  // planned again from the present place with the progress back at 0.
  if (d.replan || (destination != nullptr && d.destinationMode == 2 &&
                   destination->recomputeCount != d.destinationChange)) {
    if (MovePlan(sketch, r) == kStatusAtDestination) {
      d.finishing = 1;
      return 1;
    }
  }
  if (d.instant && !d.moving) {
    d.moving = 1;  // an instant move spends its first tick before it jumps
    return 1;
  }
  d.moving = 1;
  d.progress += d.progressStep;
  if (d.path != kNoObject) {
    GObj* path = sketch.At(d.path);
    const PathClass* row = PathClassOf(path);
    if (path == nullptr || row == nullptr) return 0;
    double t = d.pathCurrent + d.pathStep;
    const bool closed =
        row->ParameterDomain != nullptr && row->ParameterDomain(sketch, path) == kDomainClosed;
    const double range = d.pathHigh - d.pathLow;
    if (closed && range > 0.0) {
      // One turn is enough for a step shorter than the range: on 0 to 1, a step of 0.1 from 0.95
      // gives 1.05 and so 0.05.
      if (t > d.pathHigh) t -= range;
      if (t < d.pathLow) t += range;
    } else if (t > d.pathHigh || t < d.pathLow) {
      t = std::clamp(t, d.pathLow, d.pathHigh);
      d.progress = 1.0;
    }
    if (d.progress >= 1.0) t = d.pathDestination;
    d.pathCurrent = t;
    PlaceOnPath(sketch, target, path, row, t, true);
    // At the destination parameter the path can bring it no closer: the
    // motion ends on the next tick.
    if (d.progress >= 1.0) d.finishing = 1;
    return 1;
  }
  PointD at;
  if (!MovePosition(target, TargetIsValue(sketch, r), &at)) return 0;
  PointD to = d.destinationPoint;
  // Steps are added to the present position, and the last one uses the destination itself, so
  // rounding in the sum leaves no gap at the end.
  if (d.progress < 1.0) {
    to = PointD{at.x + d.stepX, at.y + d.stepY};
  } else {
    d.finishing = 1;
  }
  if (!ApplyMovePosition(sketch, r, target, to)) return 0;
  return 1;
}

// A grab and a release both ask for a new plan, so the move continues from wherever the target was
// put.
void MoveTouched(Sketch& /*sketch*/, RunningMotion* r, int32_t) {
  r->move.replan = 1;
}

// With a plan, the objects listed are its free entries; the target is listed by itself only when
// there is no plan.
int32_t MoveEnumerate(Sketch& sketch, RunningMotion* r, int32_t index, GObj** out,
                      int32_t* valueDriven) {
  *valueDriven = TargetIsValue(sketch, r) ? 1 : 0;
  if (r->move.plan != nullptr) return EnumeratePlan(sketch, r->move.plan, index, out);
  return EnumerateTarget(sketch, r, index, out, valueDriven, *valueDriven);
}

bool MoveInvolves(Sketch& sketch, RunningMotion* r, GObj* obj) {
  if (obj == nullptr) return false;
  if (obj->self == r->target || obj->self == r->move.destination || obj->self == r->move.path) {
    return true;
  }
  return PlanInvolves(sketch, r->move.plan, obj);
}

// ---- Parameter value motion ----

double ReadParameter(Sketch& sketch, const GObj* obj) {
  // The factor turns the stored value into the units that the range and increment use: an angle of
  // 90 held in degrees reads as about 1.5708. ParameterStep divides by the same factor before it
  // stores.
  return AsValueObject(obj)->value * ParameterUnitFactor(sketch, obj);
}

void ParameterConstruct(Sketch& sketch, RunningMotion* r, GObj*, int32_t, int32_t, double speed) {
  GObj* target = sketch.At(r->target);
  ParameterMotionData& d = r->parameter;
  d.speedReference = speed;
  if (target == nullptr || !IsParameterObject(target)) return;
  double duration = 1.0, low = 0.0, high = 0.0, step = 0.0;
  int32_t once = 0, mode = 0;
  Parameter::GetMotionSettings(&sketch, target, &duration, &low, &high, &step, nullptr, &once,
                               &mode, true);
  SetUpParameterMotion(sketch, r, mode, once != 0, true, step, duration, low, high);
}

Status ParameterStart(Sketch& sketch, RunningMotion* r) {
  ParameterMotionData& d = r->parameter;
  GObj* target = sketch.At(r->target);
  // A genus that changed since SetUpParameterMotion means that the range and step may no longer
  // fit the parameter's units.
  if (target == nullptr || !IsParameterObject(target) || target->genus != d.genus ||
      !std::isfinite(AsValueObject(target)->value)) {
    return kStatusParameterInvalid;
  }
  // The direction decides which end comes first: a decreasing run begins at high and stops at low.
  // startFromLow makes the first step begin from that end, whatever value the parameter holds.
  if (d.endMode == kEndLowToHigh) {
    d.stop = d.decreasing ? d.low : d.high;
    d.startFromLow = 1;
  } else if (d.endMode == kEndOnceAround) {
    d.stop = ReadParameter(sketch, target);
  }
  d.nextStep = 0;
  return kStatusOk;
}

int32_t ParameterStep(Sketch& sketch, RunningMotion* r) {
  ParameterMotionData& d = r->parameter;
  GObj* target = sketch.At(r->target);
  if (target == nullptr || !IsParameterObject(target)) return 0;
  if (d.intervalMs > 0) {
    if (!TimeReached(d.nextStep)) return 1;
    // Counted from the present time, so a late tick delays the ones after it and missed steps
    // aren't made up in a burst.
    d.nextStep = TimeNow();
    TimeAddMilliseconds(&d.nextStep, d.intervalMs);
  }
  bool running = true;
  double value = 0.0;
  if (d.random) {
    value = d.low + MotionRandom() * (d.high - d.low) / 32767.0;
    if (d.endMode == kEndOnceAround) running = false;
  } else {
    value = ReadParameter(sketch, target);
    if (d.startFromLow) {
      value = d.decreasing ? d.high : d.low;
      d.startFromLow = 0;
    }
    if (d.endMode == kEndBounce) {
      // A value outside the range that is heading back counts as being on the bound: with a range
      // of 0 to 10, -5 and an increment of 1 give 1. Without this the final clamp would spend a
      // tick on 0.
      if (value < d.low && d.increment > 0.0) value = d.low;
      if (value > d.high && d.increment < 0.0) value = d.high;
    }
    int32_t reversed = d.decreasing;
    const double before = d.increment;
    running = AdvanceWithEndRule(&value, &d.increment, d.low, d.high, d.stop, d.endMode, &reversed);
    // baseIncrement has to keep the sign of increment, since ParameterSetSpeed rebuilds the
    // increment from it; otherwise a speed change after a bounce would turn the value round.
    if ((before < 0.0) != (d.increment < 0.0)) d.baseIncrement = -d.baseIncrement;
    d.decreasing = reversed;
  }
  const double f = ParameterUnitFactor(sketch, target);
  if (!std::isfinite(value) || f == 0.0) return 0;
  Parameter::SetValue(sketch, target, false, value / f);
  if (!std::isfinite(AsValueObject(target)->value)) return 0;
  return running ? 1 : 0;
}

void ParameterSetSpeed(Sketch& /*sketch*/, RunningMotion* r, double value, bool relative) {
  ParameterMotionData& d = r->parameter;
  d.speedReference = ClampMotionSpeed(relative ? d.speedReference * value : value);
  // The default user speed gives a ratio of 1. A continuous motion scales its increment by the
  // ratio, while a discrete or random one keeps its step and changes the wait: a period of 1 s at
  // a ratio of 2 gives 500 ms. A ratio of 0 leaves the interval as it was.
  const double ratio = d.speedReference / (3.0 * SpeedUnit());
  if (d.continuous) {
    d.increment = ratio * d.baseIncrement;
  } else if (ratio > 0.0) {
    d.intervalMs = static_cast<int32_t>(std::min(d.period / ratio * 1000.0, 2.0e9));
  }
}

// All three fields carry the direction: the next step uses increment, a speed change uses
// baseIncrement, and the end rule is handed decreasing.
void ParameterReverse(Sketch& /*sketch*/, RunningMotion* r) {
  r->parameter.increment = -r->parameter.increment;
  r->parameter.baseIncrement = -r->parameter.baseIncrement;
  r->parameter.decreasing ^= 1;
}

// ---- Touch motion ----

void TouchFreeHook(RunningMotion* r) {
  // Contacts point back at this record, so those links must go before the record does, or a later
  // touch would follow a dangling pointer.
  for (TouchContact* c = TouchContactList(); c != nullptr; c = c->next) {
    if (c->action == r) c->action = nullptr;
  }
  FreeMemory(r->touch.plan);
  FreeMemory(r->touch.order);
  r->touch.plan = nullptr;
  r->touch.order = nullptr;
  r->touch.objects.clear();
}

bool TouchReplan(Sketch& sketch, RunningMotion* r) {
  TouchMotionData& d = r->touch;
  FreeMemory(d.plan);
  FreeMemory(d.order);
  d.plan = nullptr;
  d.order = nullptr;
  GObj* head = nullptr;
  // Building the chain from the back makes the first object still present its head and keeps the
  // order of d.objects. Each object's earlier nextInChain link is overwritten.
  for (auto it = d.objects.rbegin(); it != d.objects.rend(); ++it) {
    GObj* obj = sketch.At(*it);
    if (obj == nullptr) continue;
    obj->nextInChain = head != nullptr ? head->self : kNoObject;
    head = obj;
  }
  if (head == nullptr) return false;
  if (PlanDrag(sketch, kDragTranslate, head, &d.plan, &d.order) == 0) {
    d.plan = nullptr;
    d.order = nullptr;
    return false;
  }
  d.planStamp = sketch.structureStamp;
  return true;
}

Status TouchStart(Sketch& sketch, RunningMotion* r) {
  return TouchReplan(sketch, r) ? kStatusOk : kStatusOutOfMemory;
}

int32_t TouchStep(Sketch& sketch, RunningMotion* r) {
  TouchMotionData& d = r->touch;
  // A failed plan returns before d.start is moved up, so the distance still owed isn't lost: the
  // next tick that gets a plan applies all of it.
  if (sketch.structureStamp != d.planStamp && !TouchReplan(sketch, r)) return 1;
  const double dx = d.current.x - d.start.x;
  const double dy = d.current.y - d.start.y;
  d.start = d.current;  // the plan moves by what is new since the last tick
  TranslatePlan(sketch, d.plan, d.order, dx, dy);
  return 1;
}

int32_t TouchEnumerate(Sketch& sketch, RunningMotion* r, int32_t index, GObj** out,
                       int32_t* valueDriven) {
  *valueDriven = 0;
  return EnumeratePlan(sketch, r->touch.plan, index, out);
}

bool TouchInvolves(Sketch& sketch, RunningMotion* r, GObj* obj) {
  if (obj == nullptr) return false;
  for (ObjRef ref : r->touch.objects) {
    if (ref == obj->self) return true;
  }
  return PlanInvolves(sketch, r->touch.plan, obj);
}

int32_t EnumerateOwn(Sketch& sketch, RunningMotion* r, int32_t index, GObj** out,
                     int32_t* valueDriven) {
  return EnumerateTarget(sketch, r, index, out, valueDriven, 0);
}
int32_t EnumerateValue(Sketch& sketch, RunningMotion* r, int32_t index, GObj** out,
                       int32_t* valueDriven) {
  return EnumerateTarget(sketch, r, index, out, valueDriven, 1);
}

// Indexed by the motion type number, so the order of the rows must match those numbers. A null
// entry marks an operation that the kind lacks, such as setting the speed of a move, and has to be
// tested for before a call.
const MotionTypeRow kRows[kMotionTypeCount] = {
    {"PathMotion", &PathConstruct, &PathStart, &PathSetSpeed, &PathReverse, nullptr, &PathTouched,
     &PathStep, &EnumerateOwn, &PathInvolves},
    {"WanderMotion", &WanderConstruct, &WanderStart, &WanderSetSpeed, nullptr, nullptr, nullptr,
     &WanderStep, &EnumerateOwn, &TargetInvolves},
    {"PathJumpMotion", &JumpConstruct, &JumpStart, &JumpSetSpeed, nullptr, nullptr, nullptr,
     &JumpStep, &EnumerateOwn, &JumpInvolves},
    {"UnitScaleMotion", &UnitConstruct, &UnitStart, &UnitSetSpeed, nullptr, nullptr, &UnitTouched,
     &UnitStep, &EnumerateOwn, &TargetInvolves},
    {"MoveMotion", &MoveConstruct, &MoveStart, nullptr, nullptr, &MoveFreeHook, &MoveTouched,
     &MoveStep, &MoveEnumerate, &MoveInvolves},
    {"ParameterValueMotion", &ParameterConstruct, &ParameterStart, &ParameterSetSpeed,
     &ParameterReverse, nullptr, nullptr, &ParameterStep, &EnumerateValue, &TargetInvolves},
    {"TouchMotion", nullptr, &TouchStart, nullptr, nullptr, &TouchFreeHook, nullptr, &TouchStep,
     &TouchEnumerate, &TouchInvolves},
};

}  // namespace

const MotionTypeRow& MotionTypeTable(int32_t type) {
  return kRows[type >= 0 && type < kMotionTypeCount ? type : 0];
}

void ComputePathIncrement(Sketch& sketch, RunningMotion* r) {
  PathMotionData& d = r->path;
  GObj* path = sketch.At(d.path);
  // Saved even when the length turns out to be unusable, so PathStep doesn't repeat this work on
  // each tick for an unchanged path.
  if (path != nullptr) d.pathChange = path->recomputeCount;
  // A path without length (a zero-length segment, a degenerate circle)
  // gives no increment: the point stays where it is.
  d.increment = 0.0;
  double length = 0.0;
  if (path != nullptr && d.pathClass != nullptr && d.pathClass->LengthBetween != nullptr) {
    d.pathClass->LengthBetween(sketch, path, d.low, d.high, &length);
  }
  if (length != 0.0 && std::isfinite(length)) {
    // Converts length per tick into parameter per tick: a range of 0 to 1 over a length of 200 at
    // speed 4 gives 0.02, or about 50 ticks for the whole path.
    d.increment = (d.high - d.low) * d.speed / length;
    if (!std::isfinite(d.increment)) d.increment = 0.0;
    if (d.reversed) d.increment = -d.increment;
  }
}

void SetUpParameterMotion(Sketch& sketch, RunningMotion* r, int32_t direction, bool once,
                          bool continuous, double step, double period, double low, double high) {
  ParameterMotionData& d = r->parameter;
  GObj* target = sketch.At(r->target);
  if ((direction & 4) != 0) direction = kEndWrap;
  direction &= 3;
  d.random = direction == 3 ? 1 : 0;
  d.continuous = continuous && !d.random ? 1 : 0;
  d.decreasing = direction == 1 ? 1 : 0;
  // A bounce has no stop, so direction 2 takes precedence over once.
  d.endMode = direction == 2 ? kEndBounce : (once ? kEndOnceAround : kEndWrap);
  if (low > high) std::swap(low, high);
  d.low = low;
  d.high = high;
  d.period = period > 0.0 && std::isfinite(period) ? period : 1.0;
  step = std::fabs(step);
  if (d.continuous) {
    // The step is spread over the period: a step of 5 every 2 s gives 5 / 2 * 0.033 = 0.0825 per
    // tick.
    d.baseIncrement = step / d.period * kTickSeconds;
    d.intervalMs = 0;
  } else {
    d.baseIncrement = step;
    // The cap of 2.0e9 keeps a very long period within the range of int32_t.
    d.intervalMs = static_cast<int32_t>(std::min(d.period * 1000.0, 2.0e9));
  }
  d.baseIntervalMs = d.intervalMs;
  if (d.decreasing) d.baseIncrement = -d.baseIncrement;
  d.increment = d.baseIncrement;
  // Speeds scale the increments against the default user speed.
  d.speedReference = 3.0 * SpeedUnit();
  d.genus = target != nullptr ? target->genus : 0;
}

double ParameterUnitFactor(const Sketch& sketch, const GObj* parameter) {
  if (parameter == nullptr) return 1.0;
  if (GenusIsA(parameter->genus, Genus::AngleParameter) != 0) {
    const int32_t unit = sketch.defaults.angleUnit;
    return unit == 1 || unit == 2 ? kRadiansPerDegree : 1.0;
  }
  if (GenusIsA(parameter->genus, Genus::DistanceParameter) != 0) {
    const int32_t unit = sketch.defaults.lengthUnit;
    const auto& factors = DocumentSvc().Preferences().unitFactors;
    // Unit 0, an index outside the table and an unusable factor all give 1, so the result is
    // positive and callers can divide by it.
    if (unit <= 0 || unit >= static_cast<int32_t>(factors.size())) return 1.0;
    const double f = factors[static_cast<size_t>(unit)];
    return f > 0.0 && std::isfinite(f) ? f : 1.0;
  }
  return 1.0;
}

int32_t MotionRandom() {
  // Fifteen bits give 0 to 32767, which is why callers divide by 32767.
  return NextRandom15();
}

// Advances a position by one increment and applies the end rule. False means that stop was
// reached, with current set exactly on it. A reflection changes increment and reversed together,
// so callers must store both. A bounce ignores stop, and a zero increment never reaches it.
bool AdvanceWithEndRule(double* current, double* increment, double low, double high, double stop,
                        int32_t endMode, int32_t* reversed) {
  const double start = *current;
  double g = start + *increment;
  const double range = high - low;
  if (endMode == kEndBounce) {
    if (!(range > 0.0)) {
      *current = low;
      return true;
    }
    // Each pass mirrors the position at the end it overshot: on 0 to 10, a step of 3 from 9 gives
    // 12, which becomes 8 with the increment at -3. The next pass finds 8 inside and leaves the
    // loop.
    for (int32_t reflection = 0; reflection < 4; ++reflection) {
      const bool up = *increment > 0.0;
      const double end = up ? high : low;
      if (up ? !(g > high) : !(g < low)) break;
      // On 0 to 10, a step of 50 from 5 gives 55, and two reflections give -35 and 35. The excess
      // of 25 over the end then folds to 5 by the full cycle of 20, and the last reflection turns
      // 15 into 5.
      if (reflection == 2) {
        // Far beyond: fold the excess instead of reflecting it away.
        const double excess = std::fmod(std::fabs(g - end), 2.0 * range);
        g = up ? end + excess : end - excess;
      }
      g = 2.0 * end - g;
      *increment = -*increment;
      *reversed ^= 1;
    }
    *current = std::clamp(g, low, high);
    return true;
  }
  if (endMode == kEndOnceAround || endMode == kEndLowToHigh) {
    const bool up = *increment > 0.0;
    // The strict comparison with start lets a once-around run leave its starting point, where
    // start equals stop, without ending on its first step.
    if ((up && start < stop && stop <= g) ||
        (!up && *increment < 0.0 && start > stop && stop >= g)) {
      *current = stop;
      return false;
    }
  }
  // Without a range there is nothing to wrap, and the remainders below would divide by zero.
  if (!(range > 0.0)) {
    *current = std::isfinite(g) ? g : low;
    return true;
  }
  const int32_t passes = endMode == kEndOnceAround ? 1 : 5;
  bool wrapped = false;
  for (int32_t i = 0; i < passes && g > high; ++i) {
    g -= range;
    wrapped = true;
  }
  // Whatever the passes leave is folded by remainder: on 0 to 10 with five passes, 65 drops to 15
  // and then to 5.
  if (g > high) g = low + std::fmod(g - high, range);
  for (int32_t i = 0; i < passes && g < low; ++i) {
    g += range;
    wrapped = true;
  }
  if (g < low) g = high - std::fmod(low - g, range);
  // The first test can't see a stop that lies beyond the wrap: on 0 to 10 with stop 4, a step of 6
  // from 9 wraps to 5, past the stop, so the position is set to 4 and the run ends.
  if (endMode == kEndOnceAround && wrapped &&
      ((*increment > 0.0 && g >= stop) || (*increment < 0.0 && g <= stop))) {
    *current = stop;
    return false;
  }
  *current = g;
  return true;
}

}  // namespace vel
