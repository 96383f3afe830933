/*
 * Turns objects, button records and finger contacts into running motions and hands them to the
 * motion list. An animation gets its records first, unstarted and chained through chainLink, then
 * has its settings written over them, and only then are they started one by one. Moves and touches
 * build and start each record in one go. StartMotion owns a record from the call on, also when it
 * fails, so nothing here uses a record after a failed start. A batch that drives something new
 * leaves one undo step, pushed after its last start so that it covers the whole batch.
 */
#include "interaction/motion_create.h"

#include <algorithm>
#include <cmath>

#include "constructions/axis.h"
#include "constructions/class_access.h"
#include "constructions/point.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/packed_real.h"
#include "interaction/drag_motion.h"
#include "interaction/motion_list.h"
#include "interaction/motion_types.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace {

constexpr int32_t kCodeNotParameter = 104;
constexpr int32_t kCodePointUndefined = 108;
constexpr int32_t kCodeValueUndefined = 109;
constexpr int32_t kCodePointArrived = 110;
constexpr int32_t kCodeValueArrived = 111;
constexpr int32_t kCodeNoUnitPoint = 141;
// Undo names of the steps motions leave.
constexpr uint16_t kUndoAnimate = 21;
constexpr uint16_t kUndoTouch = 22;
// Multiples of SpeedUnit() for speed codes 0 to 2. With a unit of 1, a distance of 300 at the last
// preset takes 300 / 5 = 60 frames.
constexpr double kSpeedPresets[3] = {1.0, 3.0, 5.0};
// StringList::Message, entries 8 and 60.
constexpr const char16_t* kMotionTitle = u"运动";
constexpr const char16_t* kNotAllArrive =
    u"不是按钮控制的所有点都能移动到它们各自的目的地，因为它们彼此相互被几何定义。";

// A sketch coordinate rounded onto the screen's 16-bit range.
int32_t ScreenCoordinate(double v) {
  // NaN would pass through the clamp and give lround an unspecified result, so it becomes 0. The
  // limit of 30000 stays inside the 16-bit maximum of 32767: 41234.6 comes out as 30000.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(v, -30000.0, 30000.0)));
}

bool IsUnitPointRow(ConstraintRow row) {
  return row == ConstraintRow::UnitPointX || row == ConstraintRow::UnitPointY ||
         row == ConstraintRow::UnitPointRect;
}

// A closed domain has no ends, so the motion wraps around; a path with ends bounces between them.
// Paths whose class has no domain function count as closed.
int32_t PathEndMode(const Sketch& sketch, GObj* path) {
  const PathClass* row = PathClassOf(path);
  if (row == nullptr || row->ParameterDomain == nullptr) return kEndWrap;
  return row->ParameterDomain(sketch, path) == kDomainClosed ? kEndWrap : kEndBounce;
}

// Adding at the tail keeps the order of creation, which ApplyButtonMotionParams tries first when
// it pairs motions with targets. A null from a failed NewMotion just leaves the chain shorter.
void Append(RunningMotion** head, RunningMotion** tail, RunningMotion* r) {
  if (r == nullptr) return;
  r->chainLink = nullptr;
  if (*tail == nullptr) {
    *head = r;
  } else {
    (*tail)->chainLink = r;
  }
  *tail = r;
}

// The point's parent 0 is taken as its path. The starting speed of 3.0 units is what
// SetMotionSpeed calls 1.
RunningMotion* PathMotionFor(Sketch& sketch, GObj* point) {
  GObj* path = ParentAt(sketch, point, 0);
  return NewMotion(sketch, kPathMotion, point, path, PathEndMode(sketch, path), 3.0 * SpeedUnit());
}

bool PointPosition(const GObj* obj, PointD* out) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point && obj->defined != 0 &&
         ReadPointPosition(obj, out);
}

// The stored value is multiplied by its unit factor, so that a target and a destination in
// different units can be subtracted. Measurements are accepted as well, because they can serve as
// a destination.
bool ValueOf(Sketch& sketch, const GObj* obj, double* out) {
  if (obj == nullptr || obj->defined == 0 ||
      (ClassOf(obj) != ObjectClass::Calculation && ClassOf(obj) != ObjectClass::Measurement)) {
    return false;
  }
  *out = AsValueObject(obj)->value * ParameterUnitFactor(sketch, obj);
  // The output is already written here even when it is not finite, so callers may use it only
  // after a true answer.
  return std::isfinite(*out);
}

}  // namespace

// Points on paths and calculations get their motions directly. The other objects go through a
// translate drag plan, and the free points it finds get a motion chosen by their constraint. The
// result lists the plan's motions first, then the remaining path points, then the values, so its
// order can differ from the chain's.
RunningMotion* CreateMotionsForObjects(Sketch& sketch, GObj* chain) {
  std::vector<GObj*> onPath;
  std::vector<GObj*> values;
  std::vector<GObj*> others;
  for (GObj* o = chain; o != nullptr; o = sketch.At(o->nextInChain)) {
    if (RowOf(*o) == ConstraintRow::PointOnPath) {
      onPath.push_back(o);
    } else if (ClassOf(o) == ObjectClass::Calculation) {
      values.push_back(o);
    } else {
      others.push_back(o);
    }
    // The limit of about a million objects ends the walk if the links ever form a ring.
    if (onPath.size() + values.size() + others.size() > (1u << 20)) break;
  }
  RunningMotion* head = nullptr;
  RunningMotion* tail = nullptr;
  if (!others.empty()) {
    // PlanDrag takes a chain by its first object, so the remaining objects are linked into one of
    // their own. This overwrites the caller's links, which is possible only because the loop above
    // has finished reading them.
    for (size_t i = 0; i < others.size(); ++i) {
      others[i]->nextInChain = i + 1 < others.size() ? others[i + 1]->self : kNoObject;
    }
    MovePlanEntry* plan = nullptr;
    MarkedObject* order = nullptr;
    if (PlanDrag(sketch, kDragTranslate, others.front(), &plan, &order) != 0) {
      // The plan ends with an entry whose object is kNoObject.
      for (const MovePlanEntry* e = plan; e->object != kNoObject; ++e) {
        GObj* obj = sketch.At(e->object);
        // A free entry that is not a point gets no motion of its own.
        if (obj == nullptr || (e->flags & kPlanFree) == 0 || ClassOf(obj) != ObjectClass::Point) {
          continue;
        }
        if (RowOf(*obj) == ConstraintRow::Free) {
          Append(&head, &tail,
                 NewMotion(sketch, kWanderMotion, obj, nullptr, 0, 3.0 * SpeedUnit()));
        } else if (RowOf(*obj) == ConstraintRow::PointOnPath) {
          Append(&head, &tail, PathMotionFor(sketch, obj));
          // The plan can reach a path point that the chain also names directly. Taking it off the
          // list keeps it from getting a second motion below.
          onPath.erase(std::remove(onPath.begin(), onPath.end(), obj), onPath.end());
        } else if (IsUnitPointRow(RowOf(*obj))) {
          Append(&head, &tail,
                 NewMotion(sketch, kUnitScaleMotion, obj, nullptr, 0, 3.0 * SpeedUnit()));
        }
      }
    }
    FreeMemory(plan);
    FreeMemory(order);
  }
  for (GObj* point : onPath) Append(&head, &tail, PathMotionFor(sketch, point));
  for (GObj* value : values) {
    // A parameter's speed is not scaled by SpeedUnit(), neither here nor in ApplyMotionParams.
    Append(&head, &tail, NewMotion(sketch, kParameterValueMotion, value, nullptr, 0, 1.0));
  }
  return head;
}

// The motions are created only to learn which targets the chain yields, then discarded without
// being started. Both output lists grow together, so index i in one belongs to index i in the
// other.
bool BuildSelectionMotionParams(Sketch& sketch, GObj* chain, std::vector<ObjRef>* targets,
                                std::vector<MotionParams>* params) {
  targets->clear();
  params->clear();
  RunningMotion* motions = CreateMotionsForObjects(sketch, chain);
  for (RunningMotion* r = motions; r != nullptr;) {
    // The link has to be read before DiscardMotion deletes the record.
    RunningMotion* next = r->chainLink;
    MotionParams record;
    InitMotionParams(&record);
    if (r->type == kPathMotion) {
      // These directions lead ApplyMotionParams back to the same end mode: both directions to
      // bouncing, forward to wrapping.
      record.SetDirection(r->path.endMode != kEndWrap ? kDirectionBoth : kDirectionForward);
    } else if (r->type == kParameterValueMotion) {
      ParamsFromParameter(sketch.At(r->target), &record);
    }
    targets->push_back(r->target);
    params->push_back(record);
    DiscardMotion(r);
    r = next;
  }
  return !targets->empty();
}

// Meant for records that are not started yet: a random direction resets the whole record, which
// would also wipe its list link and its button.
void ApplyMotionParams(Sketch& sketch, RunningMotion* record, const MotionParams& params) {
  const bool once = params.Once();
  const double speed = UnpackReal32(params.speed) * SpeedUnit();
  switch (record->type) {
    case kPathMotion: {
      if ((params.flags & 0x40000000u) != 0) return;  // codes 4-7 keep the settings
      PathMotionData& d = record->path;
      // Only a first choice: both directions replace it with kEndBounce below, whatever the once
      // setting says.
      d.endMode = once ? kEndOnceAround : kEndWrap;
      d.speed = ClampMotionSpeed(speed);
      switch (params.Direction()) {
        case kDirectionForward:
          d.reversed = 0;
          break;
        case kDirectionBackward:
          d.reversed = 1;
          break;
        case kDirectionBoth:
          d.endMode = kEndBounce;
          break;
        default: {
          // Random jumps on the same path.
          GObj* path = sketch.At(d.path);
          // The record is reset in place because its address is held by the chain and by the loop
          // in ApplyButtonMotionParams, which continues through chainLink. Whatever must survive,
          // the path included, is read out before the reset.
          const ObjRef target = record->target;
          RunningMotion* chainLink = record->chainLink;
          *record = RunningMotion{};
          record->type = kPathJumpMotion;
          record->target = target;
          record->chainLink = chainLink;
          MotionTypeTable(kPathJumpMotion)
              .construct(sketch, record, path, once ? kEndOnceAround : kEndWrap, 1,
                         ClampMotionSpeed(speed));
          break;
        }
      }
      break;
    }
    case kWanderMotion:
      record->wander.speed = ClampMotionSpeed(speed);
      break;
    case kUnitScaleMotion:
      record->unit.speed = ClampMotionSpeed(speed);
      break;
    case kParameterValueMotion:
      SetUpParameterMotion(sketch, record, params.Direction(), once,
                           (params.flags & kParamsDiscrete) == 0, UnpackReal32(params.speed),
                           UnpackReal32(params.period), UnpackReal32(params.low),
                           UnpackReal32(params.high));
      break;
    default:
      break;
  }
}

// Motions and targets can fall out of step, since CreateMotionsForObjects groups by kind. For
// targets (value, path point) the motions come as (path point, value): motion 0 misses at index 0
// and finds its record at 1, motion 1 finds its own at 0. A motion whose target is not listed
// keeps its starting settings.
void ApplyButtonMotionParams(Sketch& sketch, const std::vector<ObjRef>& targets,
                             RunningMotion* motions, const std::vector<MotionParams>& params) {
  const size_t n = std::min(targets.size(), params.size());
  size_t k = 0;
  for (RunningMotion* r = motions; r != nullptr; r = r->chainLink, ++k) {
    // The count n stands for "no record found".
    size_t use = n;
    if (k < n && targets[k] == r->target) {
      use = k;
    } else {
      for (size_t i = 0; i < n; ++i) {
        if (targets[i] == r->target) {
          use = i;
          break;
        }
      }
    }
    if (use < n) ApplyMotionParams(sketch, r, params[use]);
  }
}

// Targets that no longer exist are left out of the chain but keep their place in the records. With
// null params the motions run with their starting settings; otherwise the caller's list is
// extended with fresh records until it has one per target.
int32_t StartAnimateMotions(Sketch& sketch, GObj* button, const std::vector<ObjRef>& targets,
                            std::vector<MotionParams>* params, Status* code) {
  if (code != nullptr) *code = kStatusOk;
  std::vector<GObj*> objects;
  for (ObjRef ref : targets) {
    if (GObj* obj = sketch.At(ref)) objects.push_back(obj);
  }
  if (objects.empty()) return 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    objects[i]->nextInChain = i + 1 < objects.size() ? objects[i + 1]->self : kNoObject;
  }
  if (params != nullptr) {
    // Unlike the objects list, this one keeps a null for a missing target, so that position i
    // still belongs to record i.
    std::vector<GObj*> parallel;
    for (ObjRef ref : targets) parallel.push_back(sketch.At(ref));
    while (params->size() < targets.size()) {
      MotionParams fresh;
      InitMotionParams(&fresh);
      params->push_back(fresh);
    }
    SyncMotionParamUnits(parallel.data(), params->data(),
                         static_cast<int32_t>(std::min(parallel.size(), params->size())));
  }
  RunningMotion* motions = CreateMotionsForObjects(sketch, objects.front());
  if (params != nullptr) ApplyButtonMotionParams(sketch, targets, motions, *params);
  int32_t started = 0;
  bool anyNew = false;
  for (RunningMotion* r = motions; r != nullptr;) {
    RunningMotion* next = r->chainLink;
    // StartMotion may delete the record, so the link is saved and cut beforehand.
    r->chainLink = nullptr;
    bool isNew = false;
    const Status s = StartMotion(sketch, button, r, &isNew);
    if (s == kStatusOk) {
      ++started;
      anyNew = anyNew || isNew;
    } else if (code != nullptr) {
      *code = s;
    }
    r = next;
  }
  // Pushed once after the loop, because it gathers the objects of all motions still marked fresh.
  // When the press only took over objects from motions already running, there is nothing new to
  // record.
  if (anyNew) PushMotionUndoRecord(sketch, kUndoAnimate, nullptr);
  return started;
}

// Works in two passes: the first measures how far each target has to go, the second starts the
// motions. The longest point distance sets the number of frames, and each speed is the target's
// own distance divided by it. At code 1 with a unit of 1, distances of 300 and 60 give 300 / 3 =
// 100 frames and speeds of 3 and 0.6, so both arrive together.
Status StartMoveMotions(Sketch& sketch, const std::vector<std::pair<ObjRef, ObjRef>>& pairs,
                        int32_t speedCode, GObj* button, bool follow) {
  // Any code outside 0 to 2 counts as instant, which also keeps it from indexing the preset table.
  const bool instant = speedCode == kMoveInstant || speedCode < 0 || speedCode > kMoveInstant;
  // The instant code has no entry in the speed table.
  const double base = instant ? 0.0 : kSpeedPresets[speedCode] * SpeedUnit();
  Status code = kStatusOk;
  double largestDistance = 0.0;
  double largestChange = 0.0;
  bool anyPoint = false;
  for (const auto& [t, d] : pairs) {
    GObj* target = sketch.At(t);
    GObj* destination = sketch.At(d);
    if (target == nullptr) continue;
    const bool isValue = ClassOf(target) == ObjectClass::Calculation;
    if (target->defined == 0) {
      code = isValue ? kCodeValueUndefined : kCodePointUndefined;
      continue;
    }
    if (isValue) {
      double from = 0.0, to = 0.0;
      // Stands in when either value cannot be read, so that the pair still counts as having some
      // way to go. The 10.0 for points below does the same.
      double change = 100.0;
      if (ValueOf(sketch, target, &from) && ValueOf(sketch, destination, &to))
        change = std::fabs(to - from);
      if (change == 0.0) code = kCodeValueArrived;
      largestChange = std::max(largestChange, change);
    } else {
      PointD from, to;
      double distance = 10.0;
      if (PointPosition(target, &from) && PointPosition(destination, &to)) {
        distance = std::hypot(to.x - from.x, to.y - from.y);
      }
      if (distance == 0.0) code = kCodePointArrived;
      if (distance > 0.0) anyPoint = true;
      largestDistance = std::max(largestDistance, distance);
    }
  }
  // Reached when every usable target is already in place, and also when no pair had a defined
  // target.
  if (largestDistance == 0.0 && largestChange == 0.0) return code;
  double frames = 1.0;
  if (!instant) {
    // Values have no distance on screen, so a move without moving points gets a fixed length: 400
    // / 3, about 133 frames, at code 1 with a unit of 1.
    frames = anyPoint ? largestDistance / base : 400.0 / base;
    // The negated comparison also catches NaN. At least one frame keeps a speed from exceeding the
    // whole distance.
    if (!(frames >= 1.0) || !std::isfinite(frames)) frames = 1.0;
  }
  int32_t started = 0;
  bool anyNew = false;
  for (const auto& [t, d] : pairs) {
    GObj* target = sketch.At(t);
    GObj* destination = sketch.At(d);
    if (target == nullptr || target->defined == 0) continue;
    double speed = 0.0;
    if (ClassOf(target) == ObjectClass::Calculation) {
      if (!IsParameterObject(target)) {
        // Sets the code but does not stop the remaining pairs from starting.
        code = kCodeNotParameter;
        continue;
      }
      double from = 0.0, to = 0.0;
      if (!instant && ValueOf(sketch, target, &from) && ValueOf(sketch, destination, &to)) {
        speed = std::fabs(to - from) / frames;
      }
    } else {
      PointD from, to;
      if (!instant && PointPosition(target, &from) && PointPosition(destination, &to)) {
        speed = std::hypot(to.x - from.x, to.y - from.y) / frames;
      }
    }
    RunningMotion* r = NewMotion(sketch, kMoveMotion, target, destination, follow ? 2 : 0, speed);
    if (r == nullptr) {
      code = kStatusOutOfMemory;
      continue;
    }
    // Set before the start, so that the count after the loop can tell this press's motions from
    // others in the list.
    r->moveButtonMark = 1;
    bool isNew = false;
    const Status s = StartMotion(sketch, button, r, &isNew);
    if (s != kStatusOk) {
      code = s;
      continue;
    }
    ++started;
    anyNew = anyNew || isNew;
  }
  // Confirm: the marks of the motions that survived (a later target may
  // have replaced the motion of an object it depends on).
  int32_t survived = 0;
  for (RunningMotion* r = FirstMotion(sketch); r != nullptr; r = NextMotion(r)) {
    if (r->type == kMoveMotion && r->moveButtonMark != 0) {
      // Clearing the mark keeps the next press from counting this motion again.
      r->moveButtonMark = 0;
      ++survived;
    }
  }
  if (anyNew) {
    PushMotionUndoRecord(sketch, kUndoAnimate, nullptr);
    // Once something new moves, problems met with single pairs are no longer reported.
    code = kStatusOk;
  }
  if (survived < started && IsDisplayedSketch(&sketch)) {
    // A later target's motion replaced the motion of an object it depends
    // on: say so, with the motions held while the box is up.
    const bool pause = !MotionsPaused(sketch);
    // ToggleMotionPause only flips the state. It is therefore called only if the motions were
    // running, and undone only if they are still paused when the box closes.
    if (pause) ToggleMotionPause(sketch);
    ShellSvc().ShowMessageBox(0, kNotAllArrive, 0, kMotionTitle);
    if (pause && MotionsPaused(sketch)) ToggleMotionPause(sketch);
  }
  return code;
}

// The record has no target; its objects travel in touch.objects. On any failure the output stays
// null.
Status StartTouchMotion(Sketch& sketch, PointD point, const std::vector<ObjRef>& objects,
                        int32_t contactId, RunningMotion** out) {
  *out = nullptr;
  if (objects.empty()) return kCodeNoUnitPoint;
  std::vector<ObjRef> moved = objects;
  AxisDragData axisData;
  // A finger on the label of an axis's nearest tick pulls the axis's unit
  // point, so that the scale follows the label as it does under the pointer.
  GObj* only = objects.size() == 1 ? sketch.At(objects[0]) : nullptr;
  // The hook comes last because it fills in scale and offset, and it is optional, so its pointer
  // is tested first. A press outside the axis's screen rectangle never asks it.
  if (only != nullptr && ClassOf(only) == ObjectClass::Axis &&
      ShortRect::ContainsPoint(only->screenRect, ScreenCoordinate(point.x),
                               ScreenCoordinate(point.y)) != 0 &&
      GetDragMotionHooks().axisTickLabel != nullptr &&
      GetDragMotionHooks().axisTickLabel(sketch, only, point, &axisData.scale, &axisData.offset)) {
    GObj* unit = nullptr;
    if (!axis::UnitPoint(sketch, only, &unit) || unit == nullptr) return kCodeNoUnitPoint;
    axisData.axis = only;
    PointD origin;
    int32_t horizontal = 0;
    const ClassAccess& access = Access(sketch);
    if (access.axisFrame == nullptr ||
        !access.axisFrame(only, &origin, &axisData.unit, &horizontal)) {
      // The frame lookup is optional too; if it is missing or fails, the unit is set back to 0
      // instead of keeping a half-written number.
      axisData.unit = 0.0;
    }
    moved = {unit->self};
  }
  RunningMotion* r = NewMotion(sketch, kTouchMotion, nullptr, nullptr, 0, 0.0);
  if (r == nullptr) return kStatusOutOfMemory;
  r->contactId = contactId;
  // Filled in before StartMotion, which asks the record for the objects it drives.
  r->touch.objects = moved;
  r->touch.start = r->touch.current = point;
  if (axisData.axis != nullptr) {
    r->touch.axis = axisData.axis->self;
    r->touch.axisScale = axisData.scale;
    r->touch.axisOffset = axisData.offset;
    r->touch.axisUnit = axisData.unit;
    r->touch.axisStart = point;
  }
  bool isNew = false;
  const Status s = StartMotion(sketch, nullptr, r, &isNew);
  if (s != kStatusOk) return s;
  if (isNew) PushMotionUndoRecord(sketch, kUndoTouch, nullptr);
  *out = r;
  return kStatusOk;
}

// Only notes the new position and moves nothing itself. The record must still exist: a dead one is
// recognized here, but only until it is purged.
void UpdateTouchMotion(Sketch& sketch, PointD point, RunningMotion* record) {
  if (record == nullptr || record->type != kTouchMotion || record->dead != 0) return;
  TouchMotionData& d = record->touch;
  // If the axis has left the sketch since the press, the point is stored unconverted.
  GObj* axisObj = sketch.At(d.axis);
  if (axisObj != nullptr) {
    // The tick label's conversion: only the coordinate along the axis
    // counts, scaled so that the pressed tick stays under the finger.
    AxisDragData axisData;
    axisData.axis = axisObj;
    axisData.scale = d.axisScale;
    axisData.offset = d.axisOffset;
    axisData.unit = d.axisUnit;
    point = PointerToAxisUnits(sketch, point, axisData, d.axisStart);
  }
  d.current = point;
  d.moved = 1;
}

}  // namespace vel
