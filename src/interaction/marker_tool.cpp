#include "interaction/marker_tool.h"

#include "constructions/arc.h"
#include "constructions/circle.h"
#include "constructions/polygon.h"
#include "constructions/tick_mark.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/angle_mark_gesture.h"
#include "interaction/hit_testing.h"
#include "interaction/marker_ink.h"
#include "interaction/pointer_gesture.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"

namespace vel {
namespace {

// Cursor kinds and hints (StringList::PointerHint) of the marker tool.
constexpr int32_t kMarkerOverNothing = 23;
constexpr int32_t kMarkerDrawing = 24;
constexpr int32_t kMarkerErasing = 25;
constexpr int32_t kMarkerOverPath = 26;
constexpr int32_t kMarkerOverStraight = 27;
constexpr int32_t kMarkerOverTickMark = 28;
constexpr int32_t kMarkerAngleGesture = 29;
constexpr int32_t kMarkerOverAngleMarker = 30;

// Pointer flags the marker reads: 0x100 (Shift) erases while a marker
// session is open; 0x80 commits the session before the press.
constexpr int32_t kMarkerEraseFlag = 0x100;
constexpr int32_t kMarkerCommitFlag = 0x80;

bool PressErases(int32_t flags) {
  return (flags & kMarkerEraseFlag) != 0 && MarkerSessionOpen();
}

// Ends the running stroke and makes the session's ink a picture.
void CommitMarkerInk() {
  if (!MarkerSessionOpen()) return;
  if (MarkerInk().drawing) MarkerStrokeState(kMarkerEnd);
  MarkerStrokeCommand(kMarkerCommit);
  SetActivity(kActivityTracking, false);
}

void MarkerHint(Sketch& sketch, int32_t index, GObj* obj) {
  ProgramModules().Service<StatusHintHandler>().Get().ShowHint(sketch, index, obj);
}

bool InTracker(const PointerStateMachine& machine) {
  const PointerStateId state = machine.State();
  return state == PointerStateId::TrackerHover || state == PointerStateId::TrackerPressed;
}

// Interiors count only on their boundary; besides paths, points and marks
// the marker passes over everything.
bool MarkerCandidate(GObj* obj, ScreenPoint point, void* datum) {
  Sketch& sketch = *static_cast<Sketch*>(datum);
  switch (ClassOf(obj)) {
    case ObjectClass::Polygon:
      return Polygon::HitTestBoundary(sketch, point, obj) != 0;
    case ObjectClass::CircleInterior:
      return Circle::HitTest(sketch, point, obj) != 0;
    case ObjectClass::ArcInterior:
      return ArcInterior::HitTestBoundary(sketch, point, obj) != 0;
    case ObjectClass::Point:
    case ObjectClass::AngleMarker:
    case ObjectClass::TickMark:
      return true;
    default:
      return PathClassOf(obj) != nullptr;
  }
}

GObj* MarkerHitTest(Sketch& sketch, ScreenPoint point) {
  EnsureScreenGeometry(sketch);
  HitFilter filter;
  filter.postCheck = &MarkerCandidate;
  filter.datum = &sketch;
  uint8_t flags = 0;
  GObj* hit = HitTestSketch(&sketch, point, nullptr, true, &flags, &filter);
  return hit != nullptr && (flags & (kHitLabel | kHitTickLabel)) == 0 ? hit : nullptr;
}

// Paths by their genus: interiors take marks on their boundary.
bool TakesTickMarks(GObj* obj) {
  if (obj == nullptr || ClassOf(obj) == ObjectClass::TickMark) return false;
  const PathClass* row = PathClassOf(obj);
  return row != nullptr && row->NearestPoint != nullptr;
}

// What a press on the object would do, as the hint that announces it;
// kMarkerOverNothing when the press would start a free stroke.
int32_t HintOver(Sketch& sketch, GObj* obj, ScreenPoint point) {
  if (obj == nullptr) return kMarkerOverNothing;
  if (ClassOf(obj) == ObjectClass::AngleMarker) return kMarkerOverAngleMarker;
  if (ClassOf(obj) == ObjectClass::TickMark) return kMarkerOverTickMark;
  int32_t press = 0;
  if (QualifyAnglePress(sketch, &point, obj, &press)) {
    return press == kAnglePressCrossing ? kMarkerOverStraight : kMarkerAngleGesture;
  }
  return TakesTickMarks(obj) ? kMarkerOverPath : kMarkerOverNothing;
}

class MarkerTool : public PointerTool {
 public:
  void Hover(PointerStateMachine& machine, Sketch& sketch, int32_t /*tool*/, int32_t flags,
             ScreenPoint point, int32_t* cursor) override {
    GObj* hit = MarkerHitTest(sketch, point);
    int32_t kind = HintOver(sketch, hit, point);
    GObj* target = kind != kMarkerOverNothing ? hit : nullptr;
    target_ = target != nullptr ? target->self : kNoObject;
    if (PressErases(flags)) kind = kMarkerErasing;
    if (cursor != nullptr) *cursor = kind;
    // The tracker is open everywhere: a press on empty paper draws ink.
    machine.SetPointerState(PointerStateId::TrackerHover);
    MarkerHint(sketch, kind, target);
  }

  void Press(PointerStateMachine& machine, Sketch& sketch, int32_t /*tool*/, int32_t flags,
             ScreenPoint point) override {
    Drop();
    if ((flags & kMarkerCommitFlag) != 0) CommitMarkerInk();
    press_ = point;
    pressFlags_ = flags;
    erasing_ = PressErases(flags);
    GObj* target = sketch.At(target_);
    if (target == nullptr || erasing_) {
      mode_ = Mode::kStroke;
      Show(machine, sketch, erasing_ ? kMarkerErasing : kMarkerDrawing, nullptr);
      return;
    }
    // Every action but free ink ends the ink session first (as one
    // picture); a press on a path may still become ink, so it waits for
    // its click.
    if (!TakesTickMarks(target) || ClassOf(target) == ObjectClass::TickMark ||
        QualifyAnglePress(sketch, &point, target, nullptr)) {
      CommitMarkerInk();
    }
    if (ClassOf(target) == ObjectClass::AngleMarker) {
      CycleAngleMarkCount(sketch, target, flags);
      Show(machine, sketch, kMarkerOverAngleMarker, target);
      mode_ = Mode::kCycled;
      return;
    }
    if (ClassOf(target) == ObjectClass::TickMark) {
      Show(machine, sketch, kMarkerOverTickMark, target);
      Pend(Mode::kPendingTickMark);
      return;
    }
    int32_t kind = 0;
    if (QualifyAnglePress(sketch, &point, target, &kind) &&
        BeginAngleMarkGesture(sketch, false, target, &gesture_, point)) {
      SetActivity(kActivityTracking, true);
      Show(machine, sketch, kMarkerAngleGesture, target);
      if (kind == kAnglePressVertex) {
        mode_ = Mode::kFollowing;
        return;
      }
      // On a straight the press may still become a click, which adds a
      // tick mark: the gesture follows once the pointer moves away or the
      // press is held.
      Pend(Mode::kPendingAngle);
      return;
    }
    if (TakesTickMarks(target)) {
      Show(machine, sketch, kMarkerOverPath, target);
      Pend(Mode::kPendingPath);
      return;
    }
    mode_ = Mode::kStroke;
    Show(machine, sketch, kMarkerDrawing, nullptr);
  }

  void Drag(PointerStateMachine& machine, Sketch& sketch, int32_t /*tool*/, int32_t /*flags*/,
            ScreenPoint point) override {
    if (Pending()) {
      if (!BeyondDragThreshold(press_, point) && !TimeReached(holdDeadline_)) return;
      switch (mode_) {
        case Mode::kPendingAngle:
          mode_ = Mode::kFollowing;
          break;
        case Mode::kPendingTickMark:
          mode_ = Mode::kMovingTickMark;
          TickMark::DragAlongPath(sketch, kTickDragPress, sketch.At(target_), press_);
          break;
        default:
          // A press on a path held or dragged away draws ink instead.
          SetActivity(kActivityTracking, MarkerSessionOpen());
          mode_ = Mode::kStroke;
          break;
      }
    }
    if (mode_ == Mode::kStroke) {
      if (!strokeStarted_) StartStroke(sketch);
      DrainPendingInk();
      return;
    }
    if (mode_ == Mode::kFollowing && gesture_ != nullptr) {
      StepAngleMarkGesture(machine, sketch, point, gesture_);
    } else if (mode_ == Mode::kMovingTickMark) {
      TickMark::DragAlongPath(sketch, kTickDragMove, sketch.At(target_), point);
    }
  }

  void Release(PointerStateMachine& /*machine*/, Sketch* sketch, int32_t /*tool*/,
               int32_t /*flags*/, ScreenPoint /*point*/, bool completed) override {
    if (Pending() && mode_ == Mode::kPendingPath && completed && TimeReached(holdDeadline_)) {
      // Held past the deadline without moving: a free stroke (a dot).
      SetActivity(kActivityTracking, MarkerSessionOpen());
      mode_ = Mode::kStroke;
    }
    if (mode_ == Mode::kStroke) {
      // A click draws a dot where it was made; a cancel keeps no point.
      if (!strokeStarted_ && completed && sketch != nullptr) StartStroke(*sketch);
      if (strokeStarted_) MarkerStrokeState(kMarkerEnd, completed);
      strokeStarted_ = false;
      mode_ = Mode::kNone;
      return;
    }
    const bool click = Pending() && completed && !TimeReached(holdDeadline_);
    if (click) {
      const Mode pending = mode_;
      Drop();
      GObj* target = sketch != nullptr ? sketch->At(target_) : nullptr;
      CommitMarkerInk();
      // A target is found only in a sketch.
      if (target != nullptr && pending == Mode::kPendingTickMark) {
        TickMark::CycleCount(*sketch, target, pressFlags_);
      } else if (TakesTickMarks(target)) {
        TickMark::CreateOnPath(*sketch, target, press_, pressFlags_);
      }
      return;
    }
    // Without a sketch the gesture has nowhere to put its mark: dropped.
    if (mode_ == Mode::kFollowing && completed && gesture_ != nullptr && sketch != nullptr) {
      AngleMarkGesture* gesture = gesture_;
      gesture_ = nullptr;
      SetActivity(kActivityTracking, false);
      HeapHandle list = 0;
      GObj* marker = nullptr;
      if (CreateAngleMark(*sketch, gesture, &list, &marker)) {
        CommitCreationList(*sketch, &list);
      } else {
        sketch->heap.Free(&list);
      }
    }
    Drop();
  }

  void Deactivate(PointerStateMachine& machine, int32_t /*tool*/) override {
    Drop();
    // Ink is never thrown away: leaving the tool keeps it as a picture.
    CommitMarkerInk();
    target_ = kNoObject;
    if (InTracker(machine) && machine.Settings().tool == kToolMarker) {
      machine.SetPointerState(PointerStateId::Idle);
    }
  }

  // Frees a gesture that did not end in a marker and ends a tick mark's
  // move.
  void Drop() {
    if (gesture_ != nullptr) FreeAngleMarkGesture(gesture_);
    if (strokeStarted_) MarkerStrokeState(kMarkerEnd, false);
    strokeStarted_ = false;
    if (mode_ != Mode::kNone || gesture_ != nullptr) {
      SetActivity(kActivityTracking, MarkerSessionOpen());
    }
    gesture_ = nullptr;
    mode_ = Mode::kNone;
  }

 private:
  enum class Mode {
    kNone,
    kPendingAngle,     // a crossing press: drag marks the angle, click adds a tick mark
    kPendingPath,      // a path: click adds a tick mark
    kPendingTickMark,  // a tick mark: drag moves it, click adds a stroke
    kFollowing,
    kMovingTickMark,
    kCycled,
    kStroke,  // free ink: starts at the first drag
  };

  void StartStroke(Sketch& sketch) {
    if (!MarkerSessionOpen()) {
      if ((pressFlags_ & kPointerExtend) == 0) ClearSelection(sketch);
      SetActivity(kActivityTracking, true);
      MarkerStrokeState(kMarkerBegin, true, &sketch);
    }
    MarkerStrokeState(erasing_ ? kMarkerErase : kMarkerDraw);
    strokeStarted_ = true;
  }

  bool Pending() const {
    return mode_ == Mode::kPendingAngle || mode_ == Mode::kPendingPath ||
           mode_ == Mode::kPendingTickMark;
  }

  void Pend(Mode mode) {
    mode_ = mode;
    SetActivity(kActivityTracking, true);
    holdDeadline_ = TimeNow();
    TimeAddMilliseconds(&holdDeadline_, kHoldToDragMs);
  }

  static void Show(PointerStateMachine& machine, Sketch& sketch, int32_t kind, GObj* target) {
    machine.SetCursorKind(kind);
    MarkerHint(sketch, kind, target);
  }

  Mode mode_ = Mode::kNone;
  ObjRef target_ = kNoObject;
  AngleMarkGesture* gesture_ = nullptr;
  ScreenPoint press_;
  int32_t pressFlags_ = 0;
  TimeValue holdDeadline_ = 0;
  bool erasing_ = false;
  bool strokeStarted_ = false;
};

MarkerTool g_markerTool;

// A command or a tool change while the angle is being drawn or a mark is
// being moved drops it; the release that follows makes nothing.
class MarkerGestureStopper : public ActivityStopper {
 public:
  void StopActivity(Sketch* /*sketch*/, int32_t /*bit*/) override {
    g_markerTool.Drop();
    CommitMarkerInk();
  }
};

MarkerGestureStopper g_markerStopper;

}  // namespace

void InstallMarkerTool(Modules& modules) {
  PointerTools(modules).Register(kToolMarker, &g_markerTool);
  RegisterActivityStopper(modules, kActivityTracking, &g_markerStopper);
}

void UninstallMarkerTool() {
  g_markerTool.Drop();
  CommitMarkerInk();
}

}  // namespace vel
