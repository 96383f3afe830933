/*
 * Tracks a picture drop over a sketch in one workspace record, reached through Drop().
 * BeginDropTracking resets that record and takes the pointer machine from Idle to DropTracking,
 * which the hit test requires before it does anything. DropTrackingHitTest remembers the point,
 * moves the light and records the picture to replace; the ticker repeats it on frames of the same
 * sketch and forgets objects that go away. EndDropTracking puts everything back.
 */
#include "interaction/drop_tracking.h"

#include "constructions/picture.h"
#include "engine/geometry/hit_test.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "interaction/object_emphasis.h"
#include "interaction/picture_at_point.h"
#include "interaction/pointer_state.h"

namespace vel {
namespace {

// A part of the workspace: the drop over the program's view.
struct DropState {
  PointerStateMachine* machine = nullptr;  // that of the view dropped on
  Sketch* sketch = nullptr;
  GObj* lit = nullptr;     // the object carrying the light
  bool litByUs = false;    // the flag was clear before we set it
  GObj* target = nullptr;  // the picture whose image a drop replaces
  ScreenPoint point{};
  bool highlight = false;
  bool tested = false;  // a point is remembered for the re-test
};

DropState& Drop() {
  return CurrentWorkspace().Part<DropState>();
}

void SetLight(GObj* obj) {
  if (Drop().lit == obj) return;
  // The lit object belongs to the sketch the tracking runs on.
  if (Drop().lit != nullptr) {
    if (Drop().litByUs) {
      Drop().lit->displayFlags =
          static_cast<uint8_t>(Drop().lit->displayFlags & ~kDisplayEmphasized);
    }
    InvalidateObject(*Drop().sketch, Drop().lit);
  }
  Drop().lit = obj;
  Drop().litByUs = false;
  if (obj != nullptr) {
    // Read before the next line sets the flag; afterwards it would be false for any object.
    Drop().litByUs = (obj->displayFlags & kDisplayEmphasized) == 0;
    obj->displayFlags = static_cast<uint8_t>(obj->displayFlags | kDisplayEmphasized);
    InvalidateObject(*Drop().sketch, obj);
    SketchStartFrameTimer(Drop().sketch);
  }
}

// The machine's state counts as well as the record, so a machine that has left DropTracking stops
// the hit tests even if the record is still filled.
bool Tracking() {
  const DropState& drop = Drop();
  return drop.sketch != nullptr && drop.machine != nullptr &&
         drop.machine->State() == PointerStateId::DropTracking;
}

class DropTicker final : public FrameTickSubscriber,
                         public ObjectGoneSubscriber,
                         public SketchNoticeSubscriber {
 public:
  int32_t OnFrameTick(Sketch* sketch) override {
    // Without a remembered point the re-test would run at the default point of a fresh record.
    if (!Tracking() || sketch != Drop().sketch || !Drop().tested) return 0;
    DropTrackingHitTest(Drop().point, Drop().highlight);
    return Drop().target != nullptr ? 1 : 0;
  }
  // Only the pointers are cleared; the flag of an object going away is left alone.
  void OnObjectGone(Sketch& /*sketch*/, GObj* obj) override {
    if (obj == Drop().lit) {
      Drop().lit = nullptr;
      Drop().litByUs = false;
    }
    if (obj == Drop().target) Drop().target = nullptr;
  }
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    // Clears the record's sketch pointer, which would otherwise outlive the sketch.
    if (sketch == Drop().sketch && notice == SketchNotice::kDestroying) EndDropTracking();
  }
};

DropTicker g_ticker;

}  // namespace

GObj* FindDropPicture(Sketch* sketch, ScreenPoint point, GObj** shown) {
  if (shown != nullptr) *shown = nullptr;
  GObj* object = nullptr;
  GObj* source = nullptr;
  if (!FindPictureAtPoint(sketch, &point, &object, &source)) return nullptr;
  if (shown != nullptr) *shown = object;
  return source;
}

bool BeginDropTracking(PointerStateMachine& machine, Sketch* sketch) {
  if (sketch == nullptr) return false;
  switch (machine.State()) {
    case PointerStateId::TrackerHover:
      machine.CancelPointerInteraction(sketch);
      break;
    case PointerStateId::DropTracking:
      // The earlier drop runs in this machine: it ends there.
      Drop().machine = &machine;
      EndDropTracking();
      break;
    case PointerStateId::Idle:
      break;
    default:
      return false;
  }
  // Checked again because cancelling the hover must really have led to Idle before the record is
  // reset.
  if (machine.State() != PointerStateId::Idle) return false;
  Drop() = DropState{};
  Drop().machine = &machine;
  Drop().sketch = sketch;
  machine.SetPointerState(PointerStateId::DropTracking);
  return true;
}

GObj* DropTrackingHitTest(ScreenPoint point, bool highlight) {
  if (!Tracking()) return nullptr;
  Sketch* sketch = Drop().sketch;
  // Returns before anything is stored, so the light, the target and the remembered point stay
  // those of the last test inside.
  if (ShortRect::ContainsPoint(sketch->visibleRect, point.x, point.y) == 0) return nullptr;
  Drop().point = point;
  Drop().highlight = highlight;
  Drop().tested = true;
  GObj* shown = nullptr;
  GObj* target = highlight ? FindDropPicture(sketch, point, &shown) : nullptr;
  // The shown picture is lit even when it has no source to replace; without highlight shown is
  // null and the light goes out.
  SetLight(shown);
  Drop().target = target;
  return target;
}

void EndDropTracking() {
  // The light goes out first, while the record still names the sketch that SetLight invalidates.
  if (Drop().sketch != nullptr) SetLight(nullptr);
  PointerStateMachine* machine = Drop().machine;
  Drop() = DropState{};
  // A machine that has already moved on to another state keeps that state and its cursor.
  if (machine != nullptr && machine->State() == PointerStateId::DropTracking) {
    machine->SetPointerState(PointerStateId::Idle);
    machine->SetCursorKind(kCursorArrow);
  }
}

bool DropTrackingRunning() {
  return Tracking();
}

Sketch* DropTrackingSketch() {
  return Tracking() ? Drop().sketch : nullptr;
}

GObj* DropHighlight() {
  return Drop().lit;
}

void InstallDropTracking(Modules& modules) {
  modules.Subscribers<FrameTickSubscriber>().Add(&g_ticker);
  modules.Subscribers<ObjectGoneSubscriber>().Add(&g_ticker);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_ticker);
}

}  // namespace vel
