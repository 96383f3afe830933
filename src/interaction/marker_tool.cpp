#include "interaction/marker_tool.h"

#include "engine/activities.h"
#include "engine/batch.h"
#include "engine/class_table.h"
#include "engine/clock.h"
#include "engine/creation_list.h"
#include "engine/engine_context.h"
#include "engine/screen_geometry.h"
#include "engine/sketch_heap.h"
#include "interaction/angle_mark_gesture.h"
#include "interaction/hit_testing.h"
#include "interaction/pointer_gesture.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"

namespace vel {
namespace {

// Cursor kinds and hints (string list 16) of the marker tool.
constexpr int32_t kMarkerOverNothing = 23;
constexpr int32_t kMarkerOverStraight = 27;
constexpr int32_t kMarkerAngleGesture = 29;
constexpr int32_t kMarkerOverAngleMarker = 30;

void Hint(int32_t index, GObj* obj) {
  ThePointerHandlers().statusHints.Get().ShowHint(index, obj);
}

bool InTracker() {
  const int32_t state = ThePointerMachine().State();
  return state == kPointerTrackerHover || state == kPointerTrackerDown;
}

class MarkerTool : public PointerTool {
 public:
  void Hover(int32_t /*tool*/, int32_t /*flags*/, ScreenPoint point, int32_t* cursor) override {
    PointerStateMachine& machine = ThePointerMachine();
    int32_t kind = kMarkerOverNothing;
    GObj* target = nullptr;
    if (CurrentSketch() != nullptr) {
      EnsureScreenGeometry();
      GObj* hit = HitTestSketch(point, nullptr, true, nullptr, nullptr);
      int32_t press = 0;
      if (hit != nullptr && hit->classIndex == kClassAngleMarker) {
        target = hit;
        kind = kMarkerOverAngleMarker;
      } else if (hit != nullptr && QualifyAnglePress(&point, hit, &press)) {
        target = hit;
        kind = press == kAnglePressCrossing ? kMarkerOverStraight : kMarkerAngleGesture;
      }
    }
    target_ = target != nullptr ? target->self : kNoObject;
    if (cursor != nullptr) *cursor = kind;
    if (target != nullptr) {
      machine.SetPointerState(kPointerTrackerHover);
      Hint(kind, target);
    } else if (machine.State() == kPointerTrackerHover) {
      machine.SetPointerState(kPointerIdle);
    }
  }

  void Press(int32_t /*tool*/, int32_t flags, ScreenPoint point) override {
    PointerStateMachine& machine = ThePointerMachine();
    Drop();
    GObj* target = ObjectAt(target_);
    if (target != nullptr && target->classIndex == kClassAngleMarker) {
      CycleAngleMarkCount(target, flags);
      machine.SetCursorKind(kMarkerOverAngleMarker);
      Hint(kMarkerOverAngleMarker, target);
      mode_ = Mode::kCycled;
      return;
    }
    int32_t kind = 0;
    if (target == nullptr || !QualifyAnglePress(&point, target, &kind) ||
        !BeginAngleMarkGesture(false, target, &gesture_, point)) {
      machine.SetPointerState(kPointerIdle);
      return;
    }
    SetActivity(kActivityTracking, true);
    machine.SetCursorKind(kMarkerAngleGesture);
    Hint(kMarkerAngleGesture, target);
    if (kind == kAnglePressVertex) {
      mode_ = Mode::kFollowing;
      return;
    }
    // On a straight the press may still become a click: the gesture
    // follows once the pointer moves away or the press is held.
    mode_ = Mode::kPending;
    press_ = point;
    holdDeadline_ = TimeNow();
    TimeAddMilliseconds(&holdDeadline_, kHoldToDragMs);
  }

  void Drag(int32_t /*tool*/, int32_t /*flags*/, ScreenPoint point) override {
    if (mode_ == Mode::kPending) {
      if (!BeyondDragThreshold(press_, point) && !TimeReached(holdDeadline_)) return;
      mode_ = Mode::kFollowing;
    }
    if (mode_ != Mode::kFollowing || gesture_ == nullptr) return;
    StepAngleMarkGesture(point, gesture_);
  }

  void Release(int32_t /*tool*/, int32_t /*flags*/, ScreenPoint /*point*/,
               bool completed) override {
    if (mode_ == Mode::kFollowing && completed && gesture_ != nullptr) {
      AngleMarkGesture* gesture = gesture_;
      gesture_ = nullptr;
      SetActivity(kActivityTracking, false);
      HeapHandle list = 0;
      GObj* marker = nullptr;
      if (CreateAngleMark(gesture, &list, &marker)) {
        CommitCreationList(&list);
      } else {
        SketchHeap::Free(&list);
      }
    }
    Drop();
  }

  void Deactivate(int32_t /*tool*/) override {
    Drop();
    target_ = kNoObject;
    if (InTracker() && ThePointerMachine().Settings().tool == kToolMarker) {
      ThePointerMachine().SetPointerState(kPointerIdle);
    }
  }

  // Frees a gesture that did not end in a marker.
  void Drop() {
    if (gesture_ != nullptr) {
      FreeAngleMarkGesture(gesture_);
      SetActivity(kActivityTracking, false);
    }
    gesture_ = nullptr;
    mode_ = Mode::kNone;
  }

 private:
  enum class Mode { kNone, kPending, kFollowing, kCycled };
  Mode mode_ = Mode::kNone;
  ObjRef target_ = kNoObject;
  AngleMarkGesture* gesture_ = nullptr;
  ScreenPoint press_;
  TimeValue holdDeadline_ = 0;
};

MarkerTool g_markerTool;

// A command or a tool change while the angle is being drawn drops it; the
// release that follows makes nothing.
class MarkerGestureStopper : public ActivityStopper {
 public:
  void StopActivity(int32_t /*bit*/) override { g_markerTool.Drop(); }
};

MarkerGestureStopper g_markerStopper;

}  // namespace

void InstallMarkerTool() {
  PointerTools().Register(kToolMarker, &g_markerTool);
  RegisterActivityStopper(kActivityTracking, &g_markerStopper);
}

void UninstallMarkerTool() {
  g_markerTool.Drop();
  PointerTools().Unregister(kToolMarker, &g_markerTool);
  UnregisterActivityStopper(kActivityTracking, &g_markerStopper);
}

}  // namespace vel
