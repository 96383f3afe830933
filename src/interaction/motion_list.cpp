/*
 * Keeps a list of running motions per sketch and starts, steps, pauses and frees them. What a
 * motion does at each stage comes from its type's row in MotionTypeTable, whose functions may be
 * absent. While a sketch's depth is above 0, freeing only marks a record dead; the memory goes
 * when the depth is back at 0, so that walks over the list can free as they go. The driven objects
 * and the order for recomputing what follows from them are cached, and rebuilt when marked stale
 * or when the sketch's structure stamp changes. Each tick steps the live motions, recomputes that
 * order and marks the screen area before and after as dirty.
 */
#include "interaction/motion_list.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/base/refresh_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_state.h"
#include "interaction/drag_motion.h"
#include "interaction/motion_button_link.h"
#include "interaction/motion_types.h"

namespace vel {
namespace {

// Drive states of the objects motions move.
constexpr int32_t kDrivenByPosition = 4;
constexpr int32_t kDrivenOther = 6;
constexpr int32_t kDrivenByValue = 7;
// Position and value are both driven, by one motion or by two.
constexpr int32_t kDrivenBoth = 8;
// For objects in the recompute order that no motion drives directly.
constexpr int32_t kParentsMove = 2;
// Speed steps of the faster and slower commands: three steps double or
// halve the speed.
constexpr double kSpeedStepFaster = 1.2599210498949;
// The reciprocal of the faster step, so one step each way cancels out: 1.26 times 0.794 is about
// 1.
constexpr double kSpeedStepSlower = 0.7937005259841;

// The records in the list are owned through head and are not freed with this struct, so
// ForgetSketchMotions has to empty the list before the entry is erased.
struct SketchMotions {
  Sketch* sketch = nullptr;  // whose motions these are
  RunningMotion* head = nullptr;
  bool drivenStale = true;
  // The sketch's structureStamp at the last Collect; a different stamp now means the cached order
  // no longer fits.
  uint32_t collectedStamp = 0;
  // Owned here and released by ResetDriveStates. The array ends with an entry whose object is
  // null.
  MarkedObject* order = nullptr;
  std::vector<ObjRef> driven;
  bool paused = false;
  // Number of walks over the list in progress. Records may be deleted only while it is 0.
  int32_t depth = 0;
  bool deadPending = false;
};

// An unordered_map does not move its elements when others are added, so a SketchMotions pointer
// stays good until its own entry is erased.
std::unordered_map<const Sketch*, SketchMotions> g_sketches;
// A motion marked dead still counts until FreeNow deletes it.
int32_t g_runningCount = 0;  // non-touch motions of every sketch
double g_speedUnit = kDefaultSpeedUnit;

// The motion state of a sketch; made only when a motion starts, so that
// sketches that never animate leave no entry behind.
SketchMotions* MotionsOf(Sketch& sketch, bool create = false) {
  if (create) {
    SketchMotions& s = g_sketches[&sketch];
    s.sketch = &sketch;
    return &s;
  }
  auto it = g_sketches.find(&sketch);
  return it != g_sketches.end() ? &it->second : nullptr;
}

// Only the displayed sketch's motions show in the menus and bars.
bool Active(const Sketch& sketch) {
  return IsDisplayedSketch(&sketch);
}

void MarkClassesDirty(const Sketch& sketch) {
  if (!Active(sketch)) return;
  CommandSvc().MarkCommandClassDirty(RefreshClass::SelectionDetail);
  CommandSvc().MarkCommandClassDirty(RefreshClass::Motion);
}

// The field is cleared before the release, so a record that is marked dead and later purged gives
// back its reference only once.
void ReleaseButton(Sketch& sketch, RunningMotion* record) {
  GObj* button = record->button;
  record->button = nullptr;
  if (button == nullptr) return;
  ProgramModules().Service<MotionButtonLink>().Get().Release(sketch, button);
}

bool Live(const RunningMotion* r) {
  return r->dead == 0;
}

bool HasNonTouchMotion(const SketchMotions& s) {
  for (RunningMotion* r = s.head; r != nullptr; r = r->next) {
    if (Live(r) && r->type != kTouchMotion) return true;
  }
  return false;
}

// Asks for index 0, 1, 2 and so on until the row answers 0. The object delivered together with
// that 0 is still passed on, and null objects are skipped.
template <typename Fn>
void ForEachDriven(Sketch& sketch, RunningMotion* r, Fn fn) {
  const MotionTypeRow& row = MotionTypeTable(r->type);
  if (row.enumerateDriven == nullptr) return;
  for (int32_t i = 0; i < 100000; ++i) {
    GObj* obj = nullptr;
    int32_t value = 0;
    const int32_t more = row.enumerateDriven(sketch, r, i, &obj, &value);
    if (obj != nullptr) fn(obj, value);
    if (more == 0) break;
  }
}

// Position (0) and value (1) are separate: a motion that drives only an object's value does not
// count as driving its position.
bool Drives(Sketch& sketch, RunningMotion* r, const GObj* obj, int32_t valueDriven) {
  bool found = false;
  ForEachDriven(sketch, r, [&](GObj* o, int32_t v) {
    if (o == obj && v == valueDriven) found = true;
  });
  return found;
}

RunningMotion* FindMotionDriving(SketchMotions* s, const GObj* obj, int32_t valueDriven,
                                 const RunningMotion* except) {
  for (RunningMotion* r = s->head; r != nullptr; r = r->next) {
    if (r != except && Live(r) && Drives(*s->sketch, r, obj, valueDriven)) return r;
  }
  return nullptr;
}

void DeleteRecord(RunningMotion* record) {
  delete record;
}

// Walking over the links instead of the records makes the head an ordinary case.
void UnlinkMotion(SketchMotions* s, RunningMotion* record) {
  for (RunningMotion** at = &s->head; *at != nullptr; at = &(*at)->next) {
    if (*at == record) {
      *at = record->next;
      return;
    }
  }
}

// Deletes the record at once, so it may run only at depth 0; both callers check that. The button
// is released after unlinking, so a search of the list made in response no longer finds this
// motion.
void FreeNow(SketchMotions* s, RunningMotion* record) {
  const MotionTypeRow& row = MotionTypeTable(record->type);
  if (row.freeHook != nullptr) row.freeHook(record);
  MarkClassesDirty(*s->sketch);
  if (record->type != kTouchMotion && g_runningCount > 0) {
    if (--g_runningCount == 0 && Active(*s->sketch))
      CommandSvc().MarkCommandClassDirty(RefreshClass::SelectionDetail);
  }
  s->drivenStale = true;
  UnlinkMotion(s, record);
  ReleaseButton(*s->sketch, record);
  DeleteRecord(record);
  // Without this, the pause would outlast the last animation and hold the next one from its start.
  // Touch motions do not count, since they step during a pause anyway.
  if (!HasNonTouchMotion(*s)) {
    s->paused = false;
    if (Active(*s->sketch)) {
      SetActivity(kActivityMotions | kActivityPaused, false);
      MarkClassesDirty(*s->sketch);
    }
  }
}

// Reads the objects in the order, so it must run while they still exist. Only states 1 to 8 are
// cleared; other values of traceState are left alone.
void ResetDriveStates(SketchMotions* s) {
  for (const MarkedObject* m = s->order; m != nullptr && m->object != nullptr; ++m) {
    if (m->object->traceState >= 1 && m->object->traceState <= 8) m->object->traceState = 0;
  }
  FreeMemory(s->order);
  s->order = nullptr;
  s->driven.clear();
}

// Rebuilds the driven list, the drive states and the recompute order from the live motions. With a
// list for fresh objects it also gathers what newly started motions drive and clears their fresh
// marks; without one the marks stay for a later undo step.
void Collect(SketchMotions* s, std::vector<GObj*>* freshObjects) {
  ResetDriveStates(s);
  Sketch& sketch = *s->sketch;
  s->collectedStamp = sketch.structureStamp;
  GObj* head = nullptr;
  GObj* tail = nullptr;
  for (RunningMotion* r = s->head; r != nullptr; r = r->next) {
    if (!Live(r)) continue;
    const bool fresh = r->fresh != 0;
    if (freshObjects != nullptr) r->fresh = 0;
    ForEachDriven(sketch, r, [&](GObj* obj, int32_t value) {
      const int32_t before = obj->traceState;
      // Taken from the state before it is changed. The reset above cleared the old states, so one
      // from 4 to 8 means the object is already in the chain, and linking it again would break the
      // chain.
      const bool listed = before >= kDrivenByPosition && before <= kDrivenBoth;
      const GObjClass* cls = GetClass(obj->classIndex);
      const int32_t own = cls != nullptr && cls->movesByPosition ? kDrivenByPosition : kDrivenOther;
      if (value != 0) {
        // An object at 4 or 6 from one motion that also has its value driven by another becomes 8.
        obj->traceState =
            before == kDrivenByPosition || before == kDrivenOther ? kDrivenBoth : kDrivenByValue;
      } else {
        obj->traceState = before == kDrivenByValue ? kDrivenBoth : own;
      }
      // The search keeps an object driven by two fresh motions from being listed twice.
      if (fresh && freshObjects != nullptr &&
          std::find(freshObjects->begin(), freshObjects->end(), obj) == freshObjects->end()) {
        freshObjects->push_back(obj);
      }
      if (listed) return;
      s->driven.push_back(obj->self);
      // The chain borrows nextInChain, so a chain the caller had built through the same field is
      // lost.
      obj->nextInChain = kNoObject;
      if (tail == nullptr) {
        head = obj;
      } else {
        tail->nextInChain = obj->self;
      }
      tail = obj;
    });
  }
  if (head != nullptr && CollectMarkedObjects(sketch, head, &s->order) != 0) {
    for (const MarkedObject* m = s->order; m->object != nullptr; ++m) {
      // State 0 here means that no motion drives the object itself.
      if (m->object->traceState == 0) m->object->traceState = kParentsMove;
    }
  }
  s->drivenStale = false;
}

void EnsureCollected(SketchMotions* s) {
  if (s->drivenStale || s->sketch->structureStamp != s->collectedStamp) {
    Collect(s, nullptr);
  }
}

ShortRect MotionOrderBounds(Sketch& sketch, const SketchMotions& s) {
  ShortRect bounds;
  for (const MarkedObject* m = s.order; m != nullptr && m->object != nullptr; ++m) {
    AddScreenBounds(sketch, m->object, &bounds);
  }
  return bounds;
}

// Instant moves finish within three ticks whatever the pause says, so
// that nothing waiting for them (a series of buttons) waits forever.
bool StepsWhilePaused(const RunningMotion* r) {
  return r->type == kTouchMotion || (r->type == kMoveMotion && r->move.instant != 0);
}

// Only the outermost walk purges; inner ones leave dead records for it, because the walks around
// them may still stand on one.
void LowerDepth(SketchMotions* s) {
  if (s->depth > 0) --s->depth;
  if (s->depth == 0 && s->deadPending) PurgeDeadMotions(*s->sketch);
}

}  // namespace

double SpeedUnit() {
  return g_speedUnit;
}
void SetSpeedUnit(double unit) {
  // NaN fails the comparison and gives the default. Speeds already stored in motions are not
  // rescaled.
  g_speedUnit = unit > 0.0 && std::isfinite(unit) ? unit : kDefaultSpeedUnit;
}

// Both limits grow with the speed unit. A negative speed comes out as the lower limit, so a
// direction cannot be passed through here as a sign.
double ClampMotionSpeed(double speed) {
  const double low = kMinSpeedFactor * g_speedUnit;
  const double high = kMaxSpeedFactor * g_speedUnit;
  if (!(speed >= low)) return low;  // also NaN
  return std::min(speed, high);
}

// The new record belongs to the caller until it goes to StartMotion or DiscardMotion. Null means
// an unknown type or no memory.
RunningMotion* NewMotion(Sketch& sketch, int32_t type, GObj* target, GObj* path, int32_t mode,
                         double speed) {
  if (type < 0 || type >= kMotionTypeCount) return nullptr;
  auto* record = new (std::nothrow) RunningMotion;
  if (record == nullptr) return nullptr;
  record->type = type;
  record->target = target != nullptr ? target->self : kNoObject;
  const MotionTypeRow& row = MotionTypeTable(type);
  if (row.construct != nullptr) row.construct(sketch, record, path, mode, 1, speed);
  return record;
}

// Only for records that are not in a list, as nothing is unlinked or released here.
void DiscardMotion(RunningMotion* record) {
  if (record == nullptr) return;
  const MotionTypeRow& row = MotionTypeTable(record->type);
  if (row.freeHook != nullptr) row.freeHook(record);
  DeleteRecord(record);
}

// Takes over the record in any case: it ends up in the sketch's list, or is deleted when the start
// fails. isNew reports whether it drives at least one object that no other motion was driving.
Status StartMotion(Sketch& sketch, GObj* button, RunningMotion* record, bool* isNew) {
  if (isNew != nullptr) *isNew = false;
  SketchMotions* s = MotionsOf(sketch, true);
  if (record == nullptr) return kStatusOutOfMemory;
  if (s == nullptr) {
    DiscardMotion(record);
    return kStatusFailure;
  }
  MarkClassesDirty(sketch);
  record->suspended = 0;
  record->fresh = 1;
  record->dead = 0;
  record->button = button;
  // Taken before any older motion is freed below. When a button is pressed again, its count then
  // goes from 1 to 2 and back to 1 and never touches 0, so the button does not learn of an end in
  // between.
  if (button != nullptr) ProgramModules().Service<MotionButtonLink>().Get().Acquire(sketch, button);
  const MotionTypeRow& row = MotionTypeTable(record->type);
  const Status code = row.start != nullptr ? row.start(sketch, record) : kStatusOk;
  if (code != kStatusOk) {
    ReleaseButton(sketch, record);
    DiscardMotion(record);
    return code;
  }
  bool fresh = false;
  ForEachDriven(sketch, record, [&](GObj* obj, int32_t value) {
    // An object's position or value has one motion at a time, so the older one gives way. Its
    // fresh mark is copied before it is freed: 0 means that it has already been collected for an
    // undo step.
    if (RunningMotion* other = FindMotionDriving(s, obj, value, record)) {
      record->fresh = other->fresh;
      FreeMotionGuarded(sketch, other);
    } else {
      fresh = true;
    }
  });
  if (isNew != nullptr) *isNew = fresh;
  s->drivenStale = true;
  // Linked in only after the start succeeded and the older motions were searched. New motions go
  // to the front, which makes the list run from newest to oldest.
  record->next = s->head;
  s->head = record;
  if (Active(sketch) && record->type != kTouchMotion) SetActivity(kActivityMotions, true);
  // A motion started during a drag begins suspended if it drives a point the drag is moving.
  if (Active(sketch) && IsDragActive()) SuspendMotionsForPlan(sketch, ActiveDragPlan());
  SketchStartFrameTimer(&sketch);
  if (record->type != kTouchMotion) {
    if (g_runningCount++ == 0 && Active(sketch))
      CommandSvc().MarkCommandClassDirty(RefreshClass::SelectionDetail);
  }
  return kStatusOk;
}

// At depth 0 the record is gone on return. Inside a walk it stays allocated, marked dead, and its
// next link can still be followed.
void FreeMotion(Sketch& sketch, RunningMotion* record) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr || record == nullptr || record->dead != 0) return;
  if (s->depth == 0) {
    FreeNow(s, record);
    return;
  }
  record->dead = 1;
  s->deadPending = true;
  s->drivenStale = true;
  // Released now instead of at the purge, so the button hears of the end without waiting for the
  // walk to finish.
  ReleaseButton(sketch, record);
}

// Raising the depth first sends the record through the dead mark, and LowerDepth then deletes it
// unless an outer walk is still running.
void FreeMotionGuarded(Sketch& sketch, RunningMotion* record) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  ++s->depth;
  FreeMotion(sketch, record);
  LowerDepth(s);
}

void PurgeDeadMotions(Sketch& sketch) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr || s->depth != 0) return;
  // Cleared before the walk, so that a mark set while the records are being freed is not lost.
  s->deadPending = false;
  for (RunningMotion* r = s->head; r != nullptr;) {
    RunningMotion* next = r->next;
    if (r->dead != 0) FreeNow(s, r);
    r = next;
  }
}

RunningMotion* FirstMotion(Sketch& sketch) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return nullptr;
  RunningMotion* r = s->head;
  while (r != nullptr && !Live(r)) r = r->next;
  return r;
}

// The record passed in must still be allocated. A loop that frees motions while using this has to
// raise the depth first.
RunningMotion* NextMotion(RunningMotion* record) {
  RunningMotion* r = record != nullptr ? record->next : nullptr;
  while (r != nullptr && !Live(r)) r = r->next;
  return r;
}

int32_t CountMotionsOfButton(Sketch& sketch, GObj* button) {
  int32_t n = 0;
  for (RunningMotion* r = FirstMotion(sketch); r != nullptr; r = NextMotion(r)) {
    // Motions started without a button hold null, so a null argument has to be ruled out or it
    // would count them.
    if (button != nullptr && r->button == button) ++n;
  }
  return n;
}

int32_t CountRunningMotions(Sketch& sketch) {
  int32_t n = 0;
  for (RunningMotion* r = FirstMotion(sketch); r != nullptr; r = NextMotion(r)) {
    if (r->type != kTouchMotion) ++n;
  }
  return n;
}

// The result is chained through chainLink, which the next call overwrites, so use it up or copy it
// before asking again. Touch motions are left out.
RunningMotion* FindMotionsForSelection(Sketch& sketch, bool selectionOnly) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return nullptr;
  EnsureCollected(s);
  RunningMotion* head = nullptr;
  RunningMotion* tail = nullptr;
  auto chain = [&](RunningMotion* r) {
    r->chainLink = nullptr;
    if (tail == nullptr) {
      head = r;
    } else {
      tail->chainLink = r;
    }
    tail = r;
  };
  for (RunningMotion* r = s->head; r != nullptr; r = r->next) r->chainLink = nullptr;
  if (!selectionOnly) {
    for (RunningMotion* r = s->head; r != nullptr; r = r->next) {
      if (Live(r) && r->type != kTouchMotion) chain(r);
    }
    return head;
  }
  // A motion belongs to the selection when it moves a selected object or
  // one of its ancestors.
  std::vector<GObj*> stack;
  // Objects can share ancestors; each one is looked at only once.
  std::vector<const GObj*> seen;
  for (GObj* o = sketch.At(sketch.selectionHead); o != nullptr; o = sketch.At(o->nextSelected)) {
    stack.push_back(o);
    if (stack.size() > (1u << 20)) break;
  }
  std::vector<RunningMotion*> taken;
  while (!stack.empty()) {
    GObj* obj = stack.back();
    stack.pop_back();
    if (std::find(seen.begin(), seen.end(), obj) != seen.end()) continue;
    seen.push_back(obj);
    for (RunningMotion* r = s->head; r != nullptr; r = r->next) {
      if (!Live(r) || r->type == kTouchMotion) continue;
      if (std::find(taken.begin(), taken.end(), r) != taken.end()) continue;
      if (Drives(sketch, r, obj, 0) || Drives(sketch, r, obj, 1)) taken.push_back(r);
    }
    const int32_t n = ParentCount(sketch, obj);
    for (int32_t i = 0; i < n; ++i) {
      if (GObj* p = ParentAt(sketch, obj, i)) stack.push_back(p);
    }
  }
  // Walking the list again returns the motions newest first, not in the order the ancestors were
  // reached.
  for (RunningMotion* r = s->head; r != nullptr; r = r->next) {
    if (std::find(taken.begin(), taken.end(), r) != taken.end()) chain(r);
  }
  return head;
}

// Touch motions give 0, which GetSelectionMotionSpeeds passes over as having no speed.
double MotionSpeed(const RunningMotion* r) {
  switch (r->type) {
    case kPathMotion:
      return r->path.speed;
    case kWanderMotion:
      return r->wander.speed;
    case kPathJumpMotion:
      return r->jump.speed;
    case kUnitScaleMotion:
      // The stored speed can be negative, and callers compare sizes.
      return std::fabs(r->unit.speed);
    case kMoveMotion:
      return r->move.speed;
    case kParameterValueMotion:
      return r->parameter.speedReference;
    default:
      return 0.0;
  }
}

// An absolute value of 1 means three speed units, so 2 becomes 6 with a unit of 1. A relative
// value is a factor and goes to the motions unscaled.
void SetMotionSpeed(Sketch& sketch, bool selectionOnly, double value, bool relative) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  if (!relative) value *= 3.0 * g_speedUnit;
  for (RunningMotion* r = FindMotionsForSelection(sketch, selectionOnly); r != nullptr;
       r = r->chainLink) {
    const MotionTypeRow& row = MotionTypeTable(r->type);
    if (row.setSpeed != nullptr) row.setSpeed(*s->sketch, r, value, relative);
  }
}

void ScaleAnimationSpeed(Sketch& sketch, bool selectionOnly, bool faster) {
  SetMotionSpeed(sketch, selectionOnly, faster ? kSpeedStepFaster : kSpeedStepSlower, true);
}

void ReverseMotions(Sketch& sketch, bool selectionOnly) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  for (RunningMotion* r = FindMotionsForSelection(sketch, selectionOnly); r != nullptr;
       r = r->chainLink) {
    const MotionTypeRow& row = MotionTypeTable(r->type);
    if (row.reverse != nullptr) row.reverse(*s->sketch, r);
  }
}

bool GetSelectionMotionSpeeds(Sketch& sketch, bool selectionOnly, bool* hasDirection, double* min,
                              double* max) {
  *hasDirection = false;
  *min = 0.0;
  *max = 0.0;
  bool found = false;
  for (RunningMotion* r = FindMotionsForSelection(sketch, selectionOnly); r != nullptr;
       r = r->chainLink) {
    // A parameter that changes at random has no direction to reverse.
    if (r->type == kPathMotion || (r->type == kParameterValueMotion && !r->parameter.random)) {
      *hasDirection = true;
    }
    const double speed = MotionSpeed(r);
    // Skipped so that a motion without a speed, such as an instant move, does not pull the minimum
    // down to 0.
    if (speed == 0.0) continue;
    if (!found) {
      *min = *max = speed;
      found = true;
    } else {
      *min = std::min(*min, speed);
      *max = std::max(*max, speed);
    }
  }
  // Back to the scale SetMotionSpeed takes: speeds of 3 and 6 with a unit of 1 are reported as 1
  // and 2.
  if (found) {
    *min /= 3.0 * g_speedUnit;
    *max /= 3.0 * g_speedUnit;
  }
  return found;
}

// The raised depth keeps the records allocated until the last one has been handled.
void StopAllMotions(Sketch& sketch, int32_t flags) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  ++s->depth;
  RunningMotion* list =
      (flags & kStopSelectionOnly) != 0 ? FindMotionsForSelection(sketch, true) : nullptr;
  // Copied out first, because the chainLink chain would be rewritten by another search made while
  // objects are selected or buttons released.
  std::vector<RunningMotion*> victims;
  if ((flags & kStopSelectionOnly) != 0) {
    for (RunningMotion* r = list; r != nullptr; r = r->chainLink) victims.push_back(r);
  } else {
    for (RunningMotion* r = s->head; r != nullptr; r = r->next) {
      if (Live(r)) victims.push_back(r);
    }
  }
  for (RunningMotion* r : victims) {
    // Has to come before the motion is freed, since the objects to select are read from it. Hidden
    // and undefined objects are left out.
    if ((flags & kStopReselect) != 0) {
      ForEachDriven(sketch, r, [&sketch](GObj* obj, int32_t) {
        if (obj->defined != 0 && obj->hidden == 0 && !IsSelected(obj)) SelectObject(sketch, obj);
      });
    }
    FreeMotion(sketch, r);
  }
  LowerDepth(s);
}

void StopMotionsOfButton(Sketch& sketch, GObj* button) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr || button == nullptr) return;
  ++s->depth;
  // FreeMotion only marks records here because the depth is raised, so stepping on from a freed
  // one is valid.
  for (RunningMotion* r = s->head; r != nullptr; r = r->next) {
    if (Live(r) && r->button == button) FreeMotion(sketch, r);
  }
  LowerDepth(s);
}

void StopMotionsInvolving(Sketch& sketch, GObj* obj, bool flag, bool parameterFlag) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr || obj == nullptr) return;
  ++s->depth;
  for (RunningMotion* r = s->head; r != nullptr; r = r->next) {
    if (!Live(r)) continue;
    // Parameter motions obey their own flag, so a caller can stop them and leave the others
    // running, or the reverse.
    const bool asked = r->type == kParameterValueMotion ? parameterFlag : flag;
    const MotionTypeRow& row = MotionTypeTable(r->type);
    if (asked && row.involves != nullptr && row.involves(*s->sketch, r, obj)) {
      FreeMotion(sketch, r);
    } else if (r->button == obj) {
      // The object is only the motion's button: the motion runs on and just loses the tie.
      ReleaseButton(sketch, r);
    }
  }
  LowerDepth(s);
  // The update list must not outlive an object leaving the sketch.
  if (obj->traceState != 0) {
    ResetDriveStates(s);
    s->drivenStale = true;
  }
}

void StopMotionsEverywhere() {
  // Gathered first, so that nothing the stops set off can disturb the walk over the map.
  std::vector<Sketch*> sketches;
  for (auto& entry : g_sketches) {
    if (entry.second.head != nullptr) sketches.push_back(entry.second.sketch);
  }
  for (Sketch* sketch : sketches) StopAllMotions(*sketch, 0);
}

// Touch motions and records waiting for the purge count here too, unlike in CountRunningMotions.
bool AnySketchHasMotions() {
  for (const auto& entry : g_sketches) {
    if (entry.second.head != nullptr) return true;
  }
  return false;
}

// Answers 3 for an object a motion drives, 2 for one that is only involved, and 0 otherwise. A 2
// can still rise to 3 with a later motion, so the walk ends early only at 3.
int32_t MotionStateOf(Sketch& sketch, GObj* obj) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr || obj == nullptr) return 0;
  int32_t state = 0;
  for (RunningMotion* r = s->head; r != nullptr && state < 3; r = r->next) {
    if (!Live(r)) continue;
    bool driven = false;
    ForEachDriven(*s->sketch, r, [&](GObj* o, int32_t) {
      if (o == obj) driven = true;
    });
    if (driven) {
      state = 3;
    } else {
      const MotionTypeRow& row = MotionTypeTable(r->type);
      if (row.involves != nullptr && row.involves(*s->sketch, r, obj)) state = 2;
    }
  }
  return state;
}

void ForgetSketchMotions(Sketch* sketch) {
  auto it = g_sketches.find(sketch);
  if (it == g_sketches.end()) return;
  // StopAllMotions deletes records only if the depth returns to 0. With a leftover depth they
  // would stay merely marked and be lost with the entry. The sketch itself must still exist,
  // because the stops use it.
  it->second.depth = 0;
  StopAllMotions(*sketch, 0);
  ResetDriveStates(&it->second);
  g_sketches.erase(sketch);
}

void SuspendMotionsDriving(Sketch& sketch, GObj* obj) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  for (RunningMotion* r = FirstMotion(sketch); r != nullptr; r = NextMotion(r)) {
    // Asks only for position, so a motion that changes just the object's value keeps running.
    if (r->suspended == 0 && Drives(*s->sketch, r, obj, 0)) {
      r->suspended = 1;
      const MotionTypeRow& row = MotionTypeTable(r->type);
      // Records that are already suspended are skipped, so a type is told once per suspension
      // however many dragged objects it drives.
      if (row.touched != nullptr) row.touched(*s->sketch, r, 1);
    }
  }
}

void SuspendMotionsForPlan(Sketch& sketch, const MovePlanEntry* plan) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  for (const MovePlanEntry* e = plan; e != nullptr && e->object != kNoObject; ++e) {
    if ((e->flags & kPlanFree) == 0) continue;
    if (GObj* obj = sketch.At(e->object)) SuspendMotionsDriving(sketch, obj);
  }
}

// Lifts the suspension of each live motion, no matter which drag or object caused it.
void ResumeSuspendedMotions(Sketch& sketch) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  for (RunningMotion* r = FirstMotion(sketch); r != nullptr; r = NextMotion(r)) {
    if (r->suspended == 0) continue;
    r->suspended = 0;
    const MotionTypeRow& row = MotionTypeTable(r->type);
    if (row.touched != nullptr) row.touched(*s->sketch, r, 0);
  }
}

// Goes further than setting drivenStale: the drive states and the order are dropped at once, not
// at the next collection.
void MarkDrivenListDirty(Sketch& sketch) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  ResetDriveStates(s);
  s->drivenStale = true;
}

void CollectDrivenObjects(Sketch& sketch, bool freshOnly) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  std::vector<GObj*> fresh;
  Collect(s, freshOnly ? &fresh : nullptr);
}

// Answers 1 while something moved or the sketch is paused, and 0 when there is nothing left to
// step.
int32_t StepRunningMotions(Sketch& sketch) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr || s->head == nullptr) return 0;
  EnsureCollected(s);
  ++s->depth;
  bool moved = false;
  bool ended = false;
  // The area before the step; joined below with the area after it, so that both the old and the
  // new places are redrawn.
  ShortRect changed = MotionOrderBounds(sketch, *s);
  for (RunningMotion* r = s->head; r != nullptr;) {
    RunningMotion* next = r->next;
    if (r->suspended != 0 || r->dead != 0 || (s->paused && !StepsWhilePaused(r))) {
      r = next;
      continue;
    }
    // Comes before the step, while the objects are still where they were last drawn.
    ForEachDriven(sketch, r, [&sketch](GObj* obj, int32_t) {
      ++obj->recomputeCount;
      InvalidateObject(sketch, obj);
    });
    const MotionTypeRow& row = MotionTypeTable(r->type);
    // A step that answers 0 has finished its motion. A type without a step function ends on its
    // first tick.
    if (row.step == nullptr || row.step(sketch, r) == 0) {
      FreeMotion(sketch, r);
      ended = true;
    } else {
      moved = true;
    }
    r = next;
  }
  // LowerDepth would purge right here; the purge has to wait until the recomputing and the dirty
  // area below are done.
  if (s->depth > 0) --s->depth;
  if (moved || s->deadPending) {
    EnsureCollected(s);
    if (s->order != nullptr) RecomputeMarkedObjects(sketch, s->order);
    UnionRect(&changed, MotionOrderBounds(sketch, *s));
    AddDirtyRect(sketch, changed);
  }
  if (s->depth == 0 && s->deadPending) PurgeDeadMotions(sketch);
  if (moved || ended) ++sketch.changeCounter;
  if (moved) return 1;
  // A paused sketch moves nothing, yet must not look finished to the caller.
  return s->paused ? 1 : 0;
}

bool MotionsPaused(Sketch& sketch) {
  SketchMotions* s = MotionsOf(sketch);
  return s != nullptr && s->paused;
}

// Without an entry for the sketch nothing happens, so a pause cannot be set before the first
// motion starts.
void ToggleMotionPause(Sketch& sketch) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return;
  s->paused = !s->paused;
  if (Active(sketch)) {
    SetActivity(kActivityPaused, s->paused);
    MarkClassesDirty(sketch);
  }
  // On resuming, the frame timer is asked for again, in case it stopped during the pause.
  if (!s->paused && s->head != nullptr) SketchStartFrameTimer(s->sketch);
}

// A null sketch, or one without motions other than touch, clears both activities. Comparing the
// mask before and after keeps the commands from being refreshed when nothing changed.
void SyncMotionActivity(Sketch* sketch) {
  SketchMotions* s = sketch != nullptr ? MotionsOf(*sketch) : nullptr;
  const int32_t before = ActivityMask() & (kActivityMotions | kActivityPaused);
  const bool running = s != nullptr && HasNonTouchMotion(*s);
  const bool paused = running && s->paused;
  SetActivity(kActivityMotions, running);
  SetActivity(kActivityPaused, paused);
  const int32_t after = ActivityMask() & (kActivityMotions | kActivityPaused);
  if (before != after) {
    CommandSvc().MarkCommandClassDirty(RefreshClass::SelectionDetail);
    CommandSvc().MarkCommandClassDirty(RefreshClass::Motion);
  }
}

Status PushMotionUndoRecord(Sketch& sketch, uint16_t nameId, GObj* extraChain) {
  SketchMotions* s = MotionsOf(sketch);
  if (s == nullptr) return kStatusOk;
  std::vector<GObj*> fresh;
  // Clears the fresh marks as it gathers, so a second call without new motions finds nothing and
  // leaves no step.
  Collect(s, &fresh);
  (void)extraChain;
  if (fresh.empty()) return kStatusOk;
  // Collect has linked all driven objects through nextInChain; the undo step needs a chain of the
  // fresh ones only.
  for (size_t i = 0; i < fresh.size(); ++i) {
    fresh[i]->nextInChain = i + 1 < fresh.size() ? fresh[i + 1]->self : kNoObject;
  }
  // A parameter's value is no part of its class state: it is kept apart,
  // so that undo gives back the value the motion started from.
  std::vector<GObj*> valueDriven;
  for (GObj* obj : fresh) {
    // These states were set by the Collect call above, so nothing may reset them in between.
    if (obj->traceState == kDrivenByValue || obj->traceState == kDrivenBoth) {
      valueDriven.push_back(obj);
    }
  }
  UndoDescriptor descriptor;
  descriptor.nameId = nameId;
  const int32_t code =
      RecordStateSwapUndo(sketch, descriptor, fresh.front(), UndoKind::MotionSwap, valueDriven);
  s->drivenStale = true;
  // Any failure to record is reported as out of memory; the motions themselves go on running.
  return code == 0 ? kStatusOk : kStatusOutOfMemory;
}

}  // namespace vel
