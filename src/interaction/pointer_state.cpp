/*
 * Turns pointer events into gestures with a state machine: a press chooses a state, moves feed it,
 * and a release or cancel ends it. OnPointerMove leads to OnPointerHover while no gesture runs and
 * to OnPointerDrag otherwise; OnPointerRelease serves both the real release and most cancels. The
 * work itself is done by handlers from the program's modules, by the tools and by the drag motion.
 * Pressed objects are kept as references and looked up again at each event, since they can
 * disappear in between. The small classes before the machine connect it to the engine's services,
 * frame ticks and sketch notices.
 */
#include "interaction/pointer_state.h"

#include "constructions/axis.h"
#include "engine/base/status.h"
#include "engine/geometry/hit_test.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/paint/overlays.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/services/pointer_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"
#include "interaction/drag_motion.h"
#include "interaction/hit_testing.h"
#include "interaction/marquee_selection.h"
#include "interaction/pointer_gesture.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_tools.h"

namespace vel {
namespace {

// A tick label pressed on an axis without a unit point: a warning, and the
// engine's explanation on the second press in a row.
constexpr int32_t kWarningNoAxisUnit = 2;
constexpr int32_t kMessageNoAxisUnit = 141;

// PointerHint numbers of StringList::PointerHint.
constexpr int32_t kHintButton = 3;
constexpr int32_t kHintLabel = 11;
constexpr int32_t kHintAlt = 14;
constexpr int32_t kHintScrolling = 15;
constexpr int32_t kHintIntersection = 46;
constexpr int32_t kHintSelect = 38;
constexpr int32_t kHintTickLabel = 62;
// Over a tick label that drags its axis's unit point: along x, along y.
constexpr int32_t kCursorTickLabelX = 35;
constexpr int32_t kCursorTickLabelY = 36;
constexpr int32_t kHintDeselect = 40;
constexpr int32_t kHintReselect = 42;
constexpr int32_t kHintDeselectOfSelection = 44;
// Activity bits a right press keeps running: the motions.
constexpr int32_t kKeepMotions = kActivityMotions | kActivityPaused;

// The handler of a gesture part in the program's modules (a do-nothing
// one when no module answers).
template <class T>
T& Handler() {
  return ProgramModules().Service<T>().Get();
}

// The rubber band is drawn over the objects by a paint overlay of its own,
// which reads the band of the machine that pushed it.
struct MarqueeOverlay : PaintOverlay {
  // The overlay is shared by all machines, so this also tells the destructor whether the band is
  // its own.
  const PointerStateMachine* machine = nullptr;
};
MarqueeOverlay g_marqueeOverlay;

void DrawMarqueeOverlay(PaintOverlay* overlay, const ShortRect& rect, DrawContext* dc) {
  const auto* marqueeOverlay = static_cast<const MarqueeOverlay*>(overlay);
  if (dc == nullptr || marqueeOverlay->machine == nullptr) return;
  const ShortRect& marquee = marqueeOverlay->machine->Marquee();
  // A repaint that does not touch the band needs no drawing of it.
  if (ShortRect::Overlaps(marquee, rect) == 0) return;
  Handler<MarqueeDrawing>().DrawMarquee(marquee, dc);
}

ScreenPoint Screen(ScreenPoint p) {
  return ScreenPoint{p.x, p.y};
}

void PointerHint(Sketch& sketch, int32_t index, GObj* obj) {
  Handler<StatusHintHandler>().ShowHint(sketch, index, obj);
}

bool SamePoint(ScreenPoint a, ScreenPoint b) {
  return a.x == b.x && a.y == b.y;
}

bool Extends(int32_t flags) {
  return (flags & kPointerExtend) != 0;
}

bool SelectionEmpty(const Sketch& sketch) {
  return sketch.selectionHead == kNoObject;
}

void AddDirty(Sketch* sketch, const ShortRect& rect) {
  // The empty check matters for the first step of a rubber band, whose previous rectangle is still
  // empty.
  if (!rect.IsEmpty() && sketch != nullptr) AddDirtyRect(*sketch, rect);
}

// An object of the sketch, none without one.
GObj* ObjectIn(const Sketch* sketch, ObjRef ref) {
  return sketch != nullptr ? sketch->At(ref) : nullptr;
}

// The machine's answers to the engine and the shell, the drag's frames and
// the cancel of a sketch that goes: each for the machine it was installed
// with.
class MachineServices : public PointerServices {
 public:
  // Set by InstallPointerStateMachine before the modules get this object; the methods use it
  // unchecked.
  PointerStateMachine* machine = nullptr;
  PointerStateId PointerState() override { return machine->State(); }
  void CancelPointerInteraction(Sketch* sketch) override {
    machine->CancelPointerInteraction(sketch);
  }
  void EndTrackingSession() override { machine->EndTrackingSession(); }
  int32_t CurrentTool() override { return machine->Settings().tool; }
};

// A running drag moves one step per frame of the sketch.
class DragFrames : public FrameTickSubscriber {
 public:
  PointerStateMachine* machine = nullptr;
  int32_t OnFrameTick(Sketch* sketch) override {
    return sketch != nullptr ? machine->StepDrag(*sketch) : 0;
  }
};

// A sketch that goes away takes the pointer's gesture with it.
class SketchGoneCancels : public SketchNoticeSubscriber {
 public:
  PointerStateMachine* machine = nullptr;
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    if (notice == SketchNotice::kDestroying) machine->CancelPointerInteraction(sketch);
  }
};

// What the modules hold of a machine; a part of the machine's workspace,
// so that it goes with the machine.
struct MachineSeams {
  MachineServices services;
  DragFrames dragFrames;
  SketchGoneCancels sketchGone;
};

}  // namespace

PointerStateMachine& PointerMachineOf(Workspace& workspace) {
  return workspace.Part<PointerStateMachine>();
}

void InstallPointerStateMachine(Modules& modules, Workspace& workspace) {
  PointerStateMachine& machine = PointerMachineOf(workspace);
  MachineSeams& seams = workspace.Part<MachineSeams>();
  // The pointers are filled in before the parts are registered, because a registered part can be
  // called from then on.
  seams.services.machine = &machine;
  seams.dragFrames.machine = &machine;
  seams.sketchGone.machine = &machine;
  modules.Service<PointerServices>().Install(&seams.services);
  modules.Subscribers<FrameTickSubscriber>().Add(&seams.dragFrames);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&seams.sketchGone);
}

PointerStateMachine::~PointerStateMachine() {
  // Only the machine named in the overlay removes it. The temporary machine that Reset creates and
  // destroys therefore leaves the overlay alone.
  if (g_marqueeOverlay.machine != this) return;
  RemovePaintOverlay(&g_marqueeOverlay);
  g_marqueeOverlay.machine = nullptr;
}

void PointerStateMachine::Reset(Sketch* sketch) {
  // Trackers, object drags, rubber bands and handles have something outside this object to end, so
  // they are ended while the state that describes them still exists.
  if (state_ == PointerStateId::TrackerHover || state_ == PointerStateId::TrackerPressed) {
    EndTracker(sketch, 0, kNoPointerPoint, false);
  }
  if (state_ == PointerStateId::DraggingObjects) EndDragMotion();
  if (state_ == PointerStateId::Marquee) RemovePaintOverlay(&g_marqueeOverlay);
  if (handleAction_ != nullptr) SendToHandle(kPointerActionCancel, 0, kNoPointerPoint);
  // The settings outlive a reset; the rest returns to the defaults of a new machine.
  const PointerSettings settings = settings_;
  *this = PointerStateMachine();
  settings_ = settings;
}

void PointerStateMachine::ResetPressContext() {
  // With no press sketch, a following double click matches no press and acts on nothing.
  pressSketch_ = nullptr;
  pressTarget_ = kNoObject;
  secondTarget_ = kNoObject;
  alternate_ = false;
}

// --- move ---

void PointerStateMachine::OnPointerMove(Sketch* sketch, int32_t flags, ScreenPoint point) {
  const bool repeat = haveLastMove_ && flags == lastFlags_ && SamePoint(point, lastPoint_);
  // The touch handler is asked even about a repeated move; the filter for repeats comes after it.
  if (Handler<TouchContactHandler>().Move(sketch, point)) return;
  const uint32_t change = sketch != nullptr ? sketch->changeCounter : 0;
  // A repeat is dropped only while the sketch and the tool are unchanged. If the sketch changed
  // under a resting pointer, another object may lie there now, so the move is handled again.
  if (repeat && change == lastChange_ && settings_.tool == lastTool_) return;
  haveLastMove_ = true;
  lastChange_ = change;
  lastPoint_ = point;
  lastTool_ = settings_.tool;
  lastFlags_ = flags;
  current_ = point;
  if (sketch == nullptr) return;
  // The two hover states belong to hovering although they are not Idle. When the button is down
  // but its press started no gesture, the state is Idle and the move does nothing.
  if (state_ != PointerStateId::Idle && state_ != PointerStateId::TrackerHover &&
      state_ != PointerStateId::HandleHover) {
    OnPointerDrag(*sketch, flags);
  } else if (!buttonDown_) {
    OnPointerHover(*sketch, flags);
  }
}

// --- press ---

void PointerStateMachine::OnPointerDown(Sketch* sketchOrNone, int32_t flags, ScreenPoint point) {
  if (sketchOrNone == nullptr) return;
  Sketch& sketch = *sketchOrNone;
  // A press first counts as a move to its point, so that a drag handle or hover tracker there is
  // already found when the press is handed out below.
  if (!buttonDown_) OnPointerMove(&sketch, flags, point);
  if (Handler<TouchContactHandler>().Press(&sketch, point)) return;
  // A press while the button is still down (a lost release) ends that press first.
  if (buttonDown_) OnPointerUp(&sketch, flags, point);

  pressSketch_ = &sketch;
  pressChange_ = sketch.changeCounter;
  pressTool_ = settings_.tool;
  pressTarget_ = kNoObject;
  secondTarget_ = kNoObject;
  alternate_ = false;
  // Set before the memory check, so that even an ignored press is matched by its release.
  buttonDown_ = true;
  if (!Handler<PressGuard>().MemoryReserveOk()) return;
  // Remembers the warning of the press before for just this one press, which is how
  // ArmTickLabelPress recognises two in a row.
  previousWarning_ = warning_;
  warning_ = 0;
  current_ = point;

  // Alt scrolling and the right button are not the handle's.
  if (state_ == PointerStateId::HandleHover && (flags & (kPointerAlt | kPointerSecondary)) != 0) {
    SendToHandle(kPointerActionCancel, flags, point);
  }
  if ((flags & kPointerAlt) != 0) {
    press_ = point;
    // Scrolling only interrupts: the release puts this state back, so a construction under way
    // goes on afterwards.
    savedState_ = state_;
    state_ = PointerStateId::Scrolling;
    cursorKind_ = kCursorScrolling;
    PointerHint(sketch, kHintScrolling, nullptr);
    ViewSvc().RequestViewUpdate(&sketch, 0);
    return;
  }
  if ((flags & kPointerSecondary) != 0) {
    SecondaryPress(sketch, flags, point);
    return;
  }
  if (state_ == PointerStateId::TrackerHover) {
    TrackerPress(sketch, flags, point);
    ViewSvc().RequestViewUpdate(&sketch, 0);
    return;
  }
  bool taken = false;
  ProgramModules().Subscribers<PressHandler>().ForEach([&](PressHandler& handler) {
    // ForEach still visits the remaining handlers, so the flag keeps them from being asked once
    // one has taken the press.
    if (!taken) taken = handler.TakePress(sketch, flags, point);
  });
  if (taken) {
    if (state_ == PointerStateId::HandleHover) SendToHandle(kPointerActionCancel, flags, point);
    return;
  }
  // A press on a drag handle is the handle's; one it refuses (outside its
  // box) is an ordinary press.
  if (state_ == PointerStateId::HandleHover) {
    // On a refusal SendToHandle has already gone back to Idle, which the arrow case below
    // requires, so the press goes on as an ordinary one.
    if (SendToHandle(kPointerActionPress, flags, point)) {
      state_ = PointerStateId::HandlePressed;
      ViewSvc().RequestViewUpdate(&sketch, 0);
      return;
    }
  }

  switch (ToolPressBehaviour(settings_.tool)) {
    case kToolPressArrow:
      // In any other state an arrow press starts nothing.
      if (state_ == PointerStateId::Idle) ArrowPress(sketch, flags);
      break;
    case kToolPressConstruction:
      PointerTools().For(settings_.tool).Press(*this, sketch, settings_.tool, flags, point);
      break;
    case kToolPressInformation: {
      GObj* hit = HitTestSketch(&sketch, Screen(point), nullptr, false, nullptr, nullptr);
      Handler<InformationToolHandler>().Press(sketch, hit, point, Extends(flags) ? 2 : 1);
      state_ = PointerStateId::InfoPressed;
      break;
    }
    case kToolPressText:
      // A press on a label drags it, with the text tool as with the arrow.
      if (state_ == PointerStateId::Idle && TextToolLabelPress(sketch)) break;
      PointerTools().For(settings_.tool).Press(*this, sketch, settings_.tool, flags, point);
      break;
    case kToolPressHoverFirst:
      // The hover may start the tracker under the pointer; only then is there something for the
      // press to go to.
      OnPointerHover(sketch, flags);
      if (state_ == PointerStateId::TrackerHover) TrackerPress(sketch, flags, point);
      break;
    default:
      break;
  }
  ViewSvc().RequestViewUpdate(&sketch, 0);
}

// Starts a label drag if a label lies under the pointer. False leaves state and target untouched,
// and the caller gives the press to the text tool.
bool PointerStateMachine::TextToolLabelPress(Sketch& sketch) {
  uint8_t hitFlags = 0;
  GObj* hit = HitTestSketch(&sketch, Screen(current_), nullptr, true, &hitFlags, nullptr);
  if (hit == nullptr || (hitFlags & kHitLabel) == 0) return false;
  press_ = current_;
  pressed_ = hit->self;
  state_ = PointerStateId::DraggingLabel;
  Handler<LabelDragHandler>().Begin(sketch, hit, current_);
  pressTarget_ = hit->self;
  return true;
}

// Asks the hit object's class for a drag handle at the pointer. The machine only borrows the
// record it gets: it drops the pointer at the end and never frees it.
bool PointerStateMachine::OfferDragHandle(Sketch& sketch, GObj* hit) {
  const GObjClass* cls = hit != nullptr ? GetClass(hit->classIndex) : nullptr;
  if (cls == nullptr || cls->HitDragHandle == nullptr) return false;
  void* record = nullptr;
  if (cls->HitDragHandle(sketch, hit, current_, &record) == 0 || record == nullptr) return false;
  handleAction_ = static_cast<PointerAction*>(record);
  state_ = PointerStateId::HandleHover;
  cursorKind_ = handleAction_->cursor;
  return true;
}

// Passes an event to the handle's action and answers whether the action goes on. False means that
// the handle has been let go, or that the handler itself replaced or ended it during the call.
bool PointerStateMachine::SendToHandle(int32_t event, int32_t flags, ScreenPoint point) {
  PointerAction* action = handleAction_;
  if (action == nullptr || action->handler == nullptr) {
    handleAction_ = nullptr;
    if (state_ == PointerStateId::HandleHover || state_ == PointerStateId::HandlePressed)
      state_ = PointerStateId::Idle;
    return false;
  }
  // A release or cancel is the action's last event: it is forgotten first,
  // so that an end of tracking the handler causes does not send it again.
  const bool last = event == kPointerActionRelease || event == kPointerActionCancel;
  if (last) {
    handleAction_ = nullptr;
    state_ = PointerStateId::Idle;
  }
  // The handler gets a local copy of the cursor kind to change, and its choice is stored before
  // the result is judged.
  int32_t cursor = cursorKind_;
  const int32_t answer = action->handler(point, flags, event, action, &cursor);
  cursorKind_ = cursor;
  // The handler may have ended the tracking or begun another. Comparing with the action remembered
  // above notices this and keeps a newer action from being cleared below.
  if (last || handleAction_ != action) return false;  // ended meanwhile
  if (answer != 0) return true;
  handleAction_ = nullptr;
  state_ = PointerStateId::Idle;
  return false;
}

void PointerStateMachine::EndTrackingSession() {
  // Also the case while a handler receives its last event, since SendToHandle forgets the action
  // beforehand; such a nested call ends here.
  if (handleAction_ == nullptr) return;
  SendToHandle(kPointerActionCancel, 0, current_);
  cursorKind_ = kCursorArrow;
}

void PointerStateMachine::TrackerPress(Sketch& sketch, int32_t flags, ScreenPoint point) {
  // Set before the tool's Press, so that the tool can still choose another state.
  state_ = PointerStateId::TrackerPressed;
  PointerTools().For(trackerTool_).Press(*this, sketch, trackerTool_, flags, point);
  current_ = kNoPointerPoint;
}

void PointerStateMachine::EndTracker(Sketch* sketch, int32_t flags, ScreenPoint point,
                                     bool completed) {
  // Idle already during the tool's Release: a cancel that arrives from inside it finds no tracker
  // to end a second time.
  state_ = PointerStateId::Idle;
  PointerTools().For(trackerTool_).Release(*this, sketch, trackerTool_, flags, point, completed);
  state_ = PointerStateId::Idle;  // whatever the tool's release set
}

void PointerStateMachine::SecondaryPress(Sketch& sketch, int32_t flags, ScreenPoint point) {
  // A popup's own menu comes before everything else.
  if (Handler<InformationToolHandler>().ShowPopupMenuAt(sketch, point)) {
    // The press is over once a menu was shown; OnPointerUp then ignores a release that still
    // comes.
    buttonDown_ = false;
    return;
  }
  StopActivities(kKeepMotions);
  GObj* selected = nullptr;
  // Two hit tests with different questions: this one tells whether a selected object lies under
  // the point, the next one what kind of thing was hit.
  GObj* any = HitTestSketch(&sketch, Screen(point), &selected, false, nullptr, nullptr);
  uint8_t hitFlags = 0;
  GObj* hit = HitTestSketch(&sketch, Screen(point), nullptr, false, &hitFlags, nullptr);
  // A label does not count as its object here: it is not selected, and the menu is told that
  // nothing was hit.
  if ((hitFlags & (kHitLabel | kHitTickLabel)) != 0) hit = nullptr;
  // A right press on a selected object keeps the selection, so that the
  // menu acts on all of it; on another object that object alone is taken.
  const bool onSelection = selected != nullptr || (hit != nullptr && IsSelected(hit));
  // On empty ground `any` is null and the selection stays. With Shift it stays too, and the object
  // is added to it.
  if (any != nullptr && !onSelection && !Extends(flags)) ClearSelection(sketch);
  if (hit != nullptr && !onSelection) SelectObject(sketch, hit);
  ViewSvc().RequestViewUpdate(&sketch, 0);
  // The selection has been changed by now even if the menu is switched off.
  if (SketchContextMenuEnabled()) {
    Handler<ContextMenuHandler>().Show(sketch, point, hit == nullptr, hit != nullptr);
  }
  buttonDown_ = false;
}

// Chooses the gesture of an arrow press from the hit flags. The special parts (button, plot
// handle, label, tick label) come first, and only what is left arms a press on the object itself.
void PointerStateMachine::ArrowPress(Sketch& sketch, int32_t flags) {
  GObj* selected = nullptr;
  uint8_t hitFlags = 0;
  GObj* hit = HitTestSketch(&sketch, Screen(current_), &selected, false, &hitFlags, nullptr);
  press_ = current_;
  if (hit == nullptr) {
    StartMarquee(sketch, flags);
    return;
  }
  if ((hitFlags & kHitActionButton) != 0) {
    pressed_ = hit->self;
    state_ = PointerStateId::ButtonPressed;
    Handler<ButtonPressHandler>().SetPressedLook(sketch, hit, true);
    return;
  }
  if ((hitFlags & kHitPlotEndpoint) != 0) {
    // If the handler refuses, the state stays Idle with the button down, so moves do nothing until
    // the release.
    if (Handler<PlotEndpointHandler>().Begin(sketch, hit, current_)) {
      state_ = PointerStateId::DraggingPlotEndpoint;
    }
    return;
  }
  if ((hitFlags & kHitLabel) != 0) {
    pressed_ = hit->self;
    state_ = PointerStateId::DraggingLabel;
    Handler<LabelDragHandler>().Begin(sketch, hit, current_);
    pressTarget_ = hit->self;
    // Marks the press as one on a label: a double click then opens the label's editing and accepts
    // the label as a hit on the target.
    alternate_ = true;
    return;
  }
  if ((hitFlags & kHitTickLabel) != 0) {
    ArmTickLabelPress(sketch, hit);
    return;
  }
  // Presses that create an intersection point need the intersection
  // construction, which the constructions do not offer yet: such a press
  // drags the object itself.
  ArmObjectPress(sketch, hit, selected, hitFlags, Extends(flags));
}

void PointerStateMachine::ArmTickLabelPress(const Sketch& sketch, GObj* axisObj) {
  // A tick label drags the axis's unit point along the axis, so that the
  // scale follows the label. An axis without one only warns, and explains
  // on the second press in a row.
  GObj* unit = nullptr;
  if (!axis::UnitPoint(sketch, axisObj, &unit) || unit == nullptr) {
    // OnPointerDown has moved the last press's warning here and zeroed warning_. The press that
    // explains leaves it at 0, so the one after it only warns again.
    if (previousWarning_ == kWarningNoAxisUnit) {
      ShowEngineMessage(kMessageNoAxisUnit, 0);
    } else {
      warning_ = kWarningNoAxisUnit;
    }
    return;
  }
  // The unit point alone moves; the selection stays as it was.
  state_ = PointerStateId::ObjectPressed;
  pressed_ = unit->self;
  selectedUnder_ = kNoObject;
  extend_ = false;
  // Tells BeginObjectDrag that this is a unit point on its axis, which moves alone and leaves the
  // selection untouched.
  axisUnit_ = axisObj->self;
  pressTarget_ = unit->self;
  secondTarget_ = kNoObject;
  alternate_ = false;
  holdDeadline_ = TimeNow();
  TimeAddMilliseconds(&holdDeadline_, kHoldToDragMs);
}

// Arms a press that becomes either a drag or a click. The hold deadline starts now, 500 ms ahead,
// and OnPointerDrag tests it together with the distance.
void PointerStateMachine::ArmObjectPress(Sketch& sketch, GObj* pressed, GObj* selectedUnder,
                                         uint8_t hitFlags, bool extend) {
  state_ = PointerStateId::ObjectPressed;
  axisUnit_ = kNoObject;
  pressed_ = pressed->self;
  selectedUnder_ = selectedUnder != nullptr ? selectedUnder->self : kNoObject;
  extend_ = extend;
  // Selects at once only when no selected object lies under the pointer. Otherwise the press may
  // be the start of dragging the selection, so the choice waits for the release. Other selected
  // objects stay; a drag without Shift drops them later.
  if (!IsSelected(pressed) && selectedUnder == nullptr) SelectObject(sketch, pressed);
  // With an unselected object over a selected one, the selected one becomes the target of a double
  // click and the upper one is kept as second.
  if (selectedUnder != nullptr && selectedUnder != pressed) {
    pressTarget_ = selectedUnder->self;
    secondTarget_ = pressed->self;
    alternate_ = false;
  } else {
    pressTarget_ = pressed->self;
    secondTarget_ = kNoObject;
    alternate_ = (hitFlags & kHitLabel) != 0;
  }
  holdDeadline_ = TimeNow();
  TimeAddMilliseconds(&holdDeadline_, kHoldToDragMs);
}

void PointerStateMachine::StartMarquee(Sketch& sketch, int32_t flags) {
  // When a double click is set to deselect, a plain press on empty ground keeps the selection and
  // OnPointerDoubleClick clears it.
  if (!Extends(flags) && !SelectionEmpty(sketch) && !settings_.doubleClickDeselects) {
    ClearSelection(sketch);
  }
  marquee_ = ShortRect::Empty();
  // Without memory to spare no band starts; the state stays Idle and the release has nothing to
  // end.
  if (IsMemoryLow()) return;
  // Taken after the clearing above, so each step of the band is worked out from the selection that
  // was left then and not from the step before.
  savedSelection_ = SaveSelection(sketch);
  state_ = PointerStateId::Marquee;
  g_marqueeOverlay.callback = &DrawMarqueeOverlay;
  g_marqueeOverlay.machine = this;
  g_marqueeOverlay.sketch = &sketch;
  PushPaintOverlay(&g_marqueeOverlay);
}

void PointerStateMachine::EndMarquee(Sketch* sketch) {
  // The place of the last band is repainted, otherwise its outline would stay on the screen.
  AddDirty(sketch, marquee_);
  savedSelection_.clear();
  RemovePaintOverlay(&g_marqueeOverlay);
}

// --- drag ---

void PointerStateMachine::OnPointerDrag(Sketch& sketch, int32_t flags) {
  switch (state_) {
    case PointerStateId::ObjectPressed:
      // Either condition is enough. The deadline is looked at only when a move arrives, so holding
      // still does not start the drag by itself.
      if (!BeyondDragThreshold(Screen(press_), Screen(current_)) && !TimeReached(holdDeadline_)) {
        return;
      }
      BeginObjectDrag(sketch, flags);
      break;
    case PointerStateId::DraggingObjects:
      // Only sets the goal; StepDrag moves the objects once per frame, so several moves within a
      // frame cost one step.
      SetDragTarget(PointD{static_cast<double>(current_.x), static_cast<double>(current_.y)},
                    (flags & kPointerConstrain) != 0);
      break;
    case PointerStateId::DraggingLabel:
      Handler<LabelDragHandler>().Move(sketch, current_);
      break;
    case PointerStateId::Scrolling:
      // Measured from the press, which stays fixed: pressed at x 100 with the pointer at 130 gives
      // dx -30.
      Handler<ScrollHandler>().ScrollBy(sketch, press_.x - current_.x, press_.y - current_.y);
      break;
    case PointerStateId::Constructing:
      PointerTools().For(settings_.tool).Drag(*this, sketch, settings_.tool, flags, current_);
      break;
    case PointerStateId::TrackerPressed:
      PointerTools().For(trackerTool_).Drag(*this, sketch, trackerTool_, flags, current_);
      break;
    case PointerStateId::Marquee:
      UpdateMarquee(sketch);
      break;
    case PointerStateId::InfoPressed:
      Handler<InformationToolHandler>().Drag(sketch, current_);
      break;
    case PointerStateId::ButtonPressed: {
      GObj* button = sketch.At(pressed_);
      // The button may have been deleted since the press.
      if (button != nullptr) {
        ButtonPressHandler& buttons = Handler<ButtonPressHandler>();
        buttons.SetPressedLook(sketch, button, buttons.Contains(sketch, button, current_));
      }
      break;
    }
    case PointerStateId::DraggingPlotEndpoint:
      Handler<PlotEndpointHandler>().Drag(sketch, current_);
      break;
    case PointerStateId::HandlePressed:
      SendToHandle(kPointerActionDrag, flags, current_);
      break;
    default:
      break;
  }
}

void PointerStateMachine::BeginObjectDrag(Sketch& sketch, int32_t flags) {
  GObj* pressed = sketch.At(pressed_);
  GObj* selectedUnder = sketch.At(selectedUnder_);
  // Idle first, so that every early return below leaves no half-started drag; the dragging state
  // is set only once the motion runs.
  state_ = PointerStateId::Idle;
  if (pressed == nullptr) return;  // gone meanwhile (an undo from the keyboard)
  GObj* chain = nullptr;
  GObj* axisObj = sketch.At(axisUnit_);
  if (axisObj != nullptr) {
    // The drag follows this link from object to object, so an old value would pull other objects
    // along.
    pressed->nextInChain = kNoObject;
    chain = pressed;
  } else if (!extend_ && selectedUnder == nullptr) {
    // Without Shift and with no selected object under the pointer, the pressed object is dragged
    // alone; it is selected again once the drag has begun.
    ClearSelection(sketch);
    pressed->nextInChain = kNoObject;
    chain = pressed;
  } else {
    // With Shift, or when a selected object was under the press, the whole selection moves.
    chain = SelectionToUpdateChain(sketch);
  }
  DragRequest request;
  request.pressed = pressed;
  request.chain = chain;
  request.axis = axisObj;
  request.mode = DragModeForArrowVariant(settings_.arrowMode);
  request.press = Screen(press_);
  const Status status = BeginDragMotion(sketch, request);
  if (status != kStatusOk) {
    // Planning refusals and memory failures are explained; a missing centre
    // or tick label simply leaves the objects where they are.
    if (status == kStatusCannotPlanDrag || status == kStatusOutOfMemory) {
      ShowEngineMessage(status, 0);
    }
    return;
  }
  // Restores the selection cleared above. A unit point drag is left out, as it must not change
  // what is selected.
  if (SelectionEmpty(sketch) && axisObj == nullptr) SelectObject(sketch, pressed);
  state_ = PointerStateId::DraggingObjects;
  // The pointer is already away from the press, so the goal is given at once and the objects do
  // not wait for the next move.
  SetDragTarget(PointD{static_cast<double>(current_.x), static_cast<double>(current_.y)},
                (flags & kPointerConstrain) != 0);
}

// Works out the objects that the armed press would move, without starting the drag. The choice of
// the chain must stay the same as in BeginObjectDrag, or the view prepares the wrong objects.
MarkedObject* PointerStateMachine::PlanPressedDrag(Sketch& sketch) {
  if (state_ != PointerStateId::ObjectPressed || IsDragActive()) return nullptr;
  GObj* pressed = sketch.At(pressed_);
  if (pressed == nullptr) return nullptr;
  // The chain BeginObjectDrag will drag, without its change of selection.
  GObj* chain = nullptr;
  if (sketch.At(axisUnit_) != nullptr || (!extend_ && sketch.At(selectedUnder_) == nullptr)) {
    pressed->nextInChain = kNoObject;
    chain = pressed;
  } else {
    chain = SelectionToUpdateChain(sketch);
  }
  MovePlanEntry* plan = nullptr;
  MarkedObject* order = nullptr;
  if (PlanDrag(sketch, DragModeForArrowVariant(settings_.arrowMode), chain, &plan, &order) == 0) {
    return nullptr;
  }
  // Only the order is handed out; the plan that comes with it is not needed and is freed here.
  FreeMemory(plan);
  return order;
}

MarkedObject* PointerStateMachine::PlanHoverDrag(Sketch& sketch) {
  // Answers only when a press now would be an arrow press: nothing running, button up, an arrow
  // tool, and a known pointer position.
  if (state_ != PointerStateId::Idle || buttonDown_ || IsDragActive() ||
      ToolPressBehaviour(settings_.tool) != kToolPressArrow || current_ == kNoPointerPoint) {
    return nullptr;
  }
  GObj* selected = nullptr;
  uint8_t hitFlags = 0;
  GObj* hit = HitTestSketch(&sketch, Screen(current_), &selected, false, &hitFlags, nullptr);
  // ArrowPress sends these hits to other gestures, so no object drag can follow from them.
  constexpr uint8_t kNotObjectPress =
      kHitActionButton | kHitPlotEndpoint | kHitLabel | kHitTickLabel;
  if (hit == nullptr || (hitFlags & kNotObjectPress) != 0) return nullptr;
  // As ArmObjectPress and PlanPressedDrag choose the chain: the object
  // alone unless a selected object lies under the pointer.
  GObj* chain = nullptr;
  if (selected == nullptr) {
    hit->nextInChain = kNoObject;
    chain = hit;
  } else {
    chain = SelectionToUpdateChain(sketch);
  }
  MovePlanEntry* plan = nullptr;
  MarkedObject* order = nullptr;
  if (PlanDrag(sketch, DragModeForArrowVariant(settings_.arrowMode), chain, &plan, &order) == 0) {
    return nullptr;
  }
  FreeMemory(plan);
  return order;
}

int32_t PointerStateMachine::StepDrag(Sketch& sketch) {
  // Called on each frame tick whatever the state, so a frame without a running drag ends here.
  if (!IsDragActive()) return 0;
  AdvanceDrag(sketch);
  return 1;
}

void PointerStateMachine::UpdateMarquee(Sketch& sketch) {
  const ShortRect rect = MarqueeRect(Screen(press_), Screen(current_));
  const bool changed = !(rect == marquee_);
  if (changed) {
    // Both places need repainting: the old one to erase the band, the new one to show it.
    AddDirty(&sketch, marquee_);
    AddDirty(&sketch, rect);
    marquee_ = rect;
  }
  // With the live setting the selection is worked out again even when the band stands still,
  // because OnPointerMove lets a repeated move through after the sketch has changed.
  if (changed || settings_.liveMarquee) SelectByMarquee(sketch, marquee_, savedSelection_);
}

// --- hover ---

void PointerStateMachine::OnPointerHover(Sketch& sketch, int32_t flags) {
  // Stays -1 where no hint applies; only numbers from 0 up are shown.
  int32_t hint = -1;
  GObj* about = nullptr;
  // A drag handle under the pointer keeps it while its action takes the
  // moves; the right button, Alt or another tool end it.
  if (state_ == PointerStateId::HandleHover) {
    if ((flags & (kPointerSecondary | kPointerAlt)) != 0 || !IsArrowTool(settings_.tool)) {
      // After the cancel, or a move the handle refuses, the state is Idle and the ordinary hover
      // below goes on with the same point.
      SendToHandle(kPointerActionCancel, flags, current_);
    } else if (SendToHandle(kPointerActionMove, flags, current_)) {
      return;
    }
  }
  // The right button, Alt or another tool end a hover tracker.
  if (state_ == PointerStateId::TrackerHover &&
      ((flags & (kPointerSecondary | kPointerAlt)) != 0 || trackerTool_ != settings_.tool)) {
    EndTracker(&sketch, flags, current_, true);
  }
  if ((flags & kPointerSecondary) != 0) {
    uint8_t hitFlags = 0;
    GObj* hit = HitTestSketch(&sketch, Screen(current_), nullptr, false, &hitFlags, nullptr);
    // Labels count as nothing here, as they do in SecondaryPress, so the cursor announces what the
    // right press will do.
    const bool nothing = hit == nullptr || (hitFlags & (kHitLabel | kHitTickLabel)) != 0;
    if (Handler<InformationToolHandler>().PopupAt(sketch, current_)) {
      cursorKind_ = kCursorPopupMenu;
    } else {
      // Over nothing the plain context cursor appears only with Shift held and something selected;
      // without Shift, or with an empty selection, it is the one for nothing.
      cursorKind_ = nothing && (SelectionEmpty(sketch) || !Extends(flags)) ? kCursorContextNothing
                                                                           : kCursorContext;
    }
    hint = cursorKind_;
  } else if ((flags & kPointerAlt) != 0) {
    cursorKind_ = kCursorAltHover;
    hint = kHintAlt;
  } else if (IsArrowTool(settings_.tool)) {
    GObj* selected = nullptr;
    uint8_t hitFlags = 0;
    GObj* hit = HitTestSketch(&sketch, Screen(current_), &selected, false, &hitFlags, nullptr);
    about = hit;
    // A handle belongs to the object itself, so its labels do not offer one. Once a handle is
    // taken, its own cursor stays and no hint is given.
    if (hit != nullptr && (hitFlags & (kHitLabel | kHitTickLabel)) == 0 &&
        OfferDragHandle(sketch, hit)) {
      return;
    }
    if (hit == nullptr) {
      cursorKind_ = kCursorArrow;
      Handler<StatusHintHandler>().DropHint();
    } else if ((hitFlags & kHitPlotEndpoint) != 0) {
      cursorKind_ = kCursorPlotEndpoint;
    } else if ((hitFlags & kHitActionButton) != 0) {
      cursorKind_ = kCursorButton;
      hint = kHintButton;
    } else if ((hitFlags & kHitLabel) != 0) {
      cursorKind_ = kCursorLabel;
      hint = kHintLabel;
    } else if ((hitFlags & kHitTickLabel) == 0) {
      cursorKind_ = kCursorOverObject;
      if ((hitFlags & kHitIntersection) != 0) {
        hint = kHintIntersection;
      } else if (!IsSelected(hit)) {
        hint = kHintSelect;
      } else if (sketch.selectionHead == hit->self && hit->nextSelected == kNoObject) {
        // The object under the pointer is the whole selection: it is the head of the list and no
        // other follows.
        hint = kHintDeselect;
      } else {
        // A different selected object under the pointer means that a click would move the
        // selection to the upper one, as OnPointerRelease does.
        hint = selected != nullptr && selected != hit ? kHintReselect : kHintDeselectOfSelection;
      }
    } else if (GObj* unit = nullptr; IsAxis(hit) && axis::UnitPoint(sketch, hit, &unit)) {
      // An axis without a unit point does not get here and leaves cursor and hint as they were.
      cursorKind_ = AsAxis(hit)->horizontal != 0 ? kCursorTickLabelX : kCursorTickLabelY;
      hint = kHintTickLabel;
    }
  } else if (ToolPressBehaviour(settings_.tool) == kToolPressInformation) {
    GObj* hit = HitTestSketch(&sketch, Screen(current_), nullptr, false, nullptr, nullptr);
    Handler<InformationToolHandler>().Hover(sketch, hit, current_, &cursorKind_);
  } else if (ToolPressBehaviour(settings_.tool) == kToolPressConstruction ||
             settings_.tool == kToolCustomButton) {
    PointerTools()
        .For(settings_.tool)
        .Hover(*this, sketch, settings_.tool, flags, current_, &cursorKind_);
  } else if (settings_.tool == kToolMarker) {
    // Remembered apart from the current tool, so that the tracker is still ended by its own tool
    // after the user has changed to another.
    trackerTool_ = settings_.tool;
    PointerTools()
        .For(trackerTool_)
        .Hover(*this, sketch, trackerTool_, flags, current_, &cursorKind_);
  }
  if (hint >= 0) PointerHint(sketch, hint, about);
}

// --- release ---

void PointerStateMachine::OnPointerRelease(Sketch* sketch, int32_t flags, ScreenPoint point,
                                           bool completed) {
  // The state is taken out and set to Idle before any handler runs, so the handlers find the
  // gesture over. Branches in which it goes on put the state back. `completed` is false for a
  // cancel, which must not click or change the selection.
  const PointerStateId state = state_;
  state_ = PointerStateId::Idle;
  switch (state) {
    case PointerStateId::Idle:
      constructionFinish_ = false;
      break;
    case PointerStateId::ObjectPressed: {
      GObj* pressed = ObjectIn(sketch, pressed_);
      GObj* selectedUnder = ObjectIn(sketch, selectedUnder_);
      if (completed && selectedUnder != nullptr && selectedUnder == pressed) {
        // A click on a selected object keeps it selected, so that a click
        // before a drag or a command does not undo the selection; Shift
        // toggles it off.
        if (extend_) DeselectObject(*sketch, pressed);
      } else if (completed && selectedUnder != nullptr) {
        // A click on an unselected object above a selected one selects it
        // instead (with Shift: as well).
        if (!selectionChanged_ && pressed != nullptr) SelectObject(*sketch, pressed);
        // With B over the selected A, a plain click leaves B in place of A, and a click with Shift
        // leaves both.
        if (!extend_) DeselectObject(*sketch, selectedUnder);
      }
      break;
    }
    case PointerStateId::DraggingObjects:
      if (completed && IsDragActive()) {
        // The last move may not have had its frame yet, so the objects are brought to the final
        // pointer position before the motion ends.
        SetDragTarget(PointD{static_cast<double>(current_.x), static_cast<double>(current_.y)},
                      (flags & kPointerConstrain) != 0);
        if (sketch != nullptr) AdvanceDrag(*sketch);
      }
      EndDragMotion();
      break;
    case PointerStateId::DraggingLabel:
      Handler<LabelDragHandler>().End(sketch);
      break;
    case PointerStateId::Scrolling:
      // Back to what the Alt press interrupted, which the hover or the cancel below then works on.
      state_ = savedState_;
      current_ = point;
      if (completed) {
        if (sketch != nullptr) OnPointerHover(*sketch, flags);
        current_ = kNoPointerPoint;
      } else {
        // A cancel ends the interrupted gesture too: this second call runs with the state just put
        // back.
        OnPointerRelease(sketch, flags, point, completed);
      }
      break;
    case PointerStateId::Constructing:
      // The polygon tools finish by a click on their first vertex or a
      // double click, not by a release.
      if (settings_.tool < kToolPolygonEdges || settings_.tool > kToolPolygon) {
        PointerTools()
            .For(settings_.tool)
            .Release(*this, sketch, settings_.tool, flags, point, completed);
      } else {
        // Undoes the Idle set at the top, so that the polygon waits for its next vertex.
        state_ = PointerStateId::Constructing;
      }
      constructionFinish_ = false;
      break;
    case PointerStateId::InfoPressed:
      Handler<InformationToolHandler>().Release(sketch, point);
      break;
    case PointerStateId::ButtonPressed: {
      GObj* button = ObjectIn(sketch, pressed_);
      ButtonPressHandler& buttons = Handler<ButtonPressHandler>();
      // A button is found only in a sketch.
      const bool inside = button != nullptr && buttons.Contains(*sketch, button, point);
      // The pressed look goes on a cancel as well, and before Click, which may change the sketch.
      if (button != nullptr) buttons.SetPressedLook(*sketch, button, false);
      if (completed && inside) buttons.Click(*sketch, button);
      break;
    }
    case PointerStateId::DraggingPlotEndpoint:
      Handler<PlotEndpointHandler>().End(sketch);
      break;
    case PointerStateId::Marquee:
      EndMarquee(sketch);
      break;
    case PointerStateId::TrackerHover:
    case PointerStateId::TrackerPressed:
      // A tracker that was only hovering has no press to complete, so it ends as not completed.
      EndTracker(sketch, flags, point, completed && state == PointerStateId::TrackerPressed);
      break;
    case PointerStateId::HandleHover:
    case PointerStateId::HandlePressed:
      state_ = state;
      SendToHandle(completed ? kPointerActionRelease : kPointerActionCancel, flags, point);
      break;
    default:
      state_ = state;  // trackers and drop tracking end through their own modules
      break;
  }
}

void PointerStateMachine::OnPointerUp(Sketch* sketch, int32_t flags, ScreenPoint point) {
  if (Handler<TouchContactHandler>().Release(sketch, point)) return;
  // A release without a press of its own, such as the one after a context menu or a cancel, is
  // ignored.
  if (!buttonDown_) return;
  buttonDown_ = false;
  current_ = point;
  OnPointerRelease(sketch, flags, point, true);
  selectionChanged_ = false;
  ViewSvc().RequestViewUpdate(sketch, 0);
  // The gesture may have changed what lies under the pointer, so cursor and hint are renewed
  // without waiting for a move.
  if (sketch != nullptr) OnPointerHover(*sketch, flags);
}

void PointerStateMachine::CancelPointerInteraction(Sketch* sketch) {
  switch (state_) {
    case PointerStateId::Idle:
    case PointerStateId::DropTracking:
      break;
    case PointerStateId::TrackerHover:
    case PointerStateId::TrackerPressed:
      EndTracker(sketch, 0, kNoPointerPoint, false);
      cursorKind_ = kCursorArrow;
      current_ = kNoPointerPoint;
      break;
    case PointerStateId::Constructing:
      // Stopping the activity normally ends the construction and with it this state; the check
      // below catches the case where it did not.
      StopActivity(kActivityConstruction);
      // Without a stopper (tests of the machine alone) the tool ends it.
      if (state_ == PointerStateId::Constructing) {
        PointerTools().For(settings_.tool).Deactivate(*this, settings_.tool);
      }
      state_ = PointerStateId::Idle;
      break;
    default:
      // The far-off point stands for no real position, and `false` makes the release a cancel:
      // drags end, but nothing is clicked.
      OnPointerRelease(sketch, 0, ScreenPoint{-32700, -32700}, false);
      break;
  }
  // The button may still be held down; its later release is then ignored by OnPointerUp.
  buttonDown_ = false;
}

// --- double click ---

void PointerStateMachine::OnPointerDoubleClick(Sketch* sketchOrNone, int32_t flags,
                                               ScreenPoint point) {
  if (sketchOrNone == nullptr) return;
  Sketch& sketch = *sketchOrNone;
  // A double click stands for the second press, so its release must be accepted by OnPointerUp.
  buttonDown_ = true;
  warning_ = 0;
  const int32_t tool = settings_.tool;
  // Counts only when the press before it was in the same sketch with the same tool; otherwise
  // nothing but the press context is touched.
  if (&sketch == pressSketch_ && tool == pressTool_) {
    if (ToolPressBehaviour(tool) == kToolPressText) {
      PointerTools().For(tool).DoubleClick(*this, sketch, tool, flags, point);
      ResetPressContext();
      return;
    }
    GObj* target = sketch.At(pressTarget_);
    // The second click must still meet the target of the first. After a press on a label, that
    // object's label counts as well as the object itself.
    const bool targetHit =
        target != nullptr &&
        (HitTestObjectAt(sketch, Screen(point), target) != 0 ||
         (alternate_ && HitTestLabels(sketch, Screen(point), nullptr) == target));
    if (targetHit) {
      const bool arrow = IsArrowTool(tool) && state_ == PointerStateId::Idle && !alternate_;
      if (IsArrowTool(tool) && state_ == PointerStateId::Idle && alternate_) {
        // The press was on the target's label.
        Handler<LabelEditHandler>().EditLabel(sketch, target);
      } else if (arrow || tool == kToolPoint) {
        bool taken = false;
        ProgramModules().Subscribers<ObjectDoubleClickHandler>().ForEach(
            [&](ObjectDoubleClickHandler& handler) {
              // As with presses, the first handler that takes the double click keeps the later
              // ones from being asked.
              if (!taken) taken = handler.DoubleClickObject(sketch, target, tool, flags);
            });
      }
    } else if (IsArrowTool(tool) && settings_.doubleClickDeselects) {
      ClearSelection(sketch);
    } else {
      // A construction tool may take the double click (the polygon tools
      // close their figure); otherwise it is one more press.
      if (ToolPressBehaviour(tool) == kToolPressConstruction) constructionFinish_ = true;
      if (!(state_ == PointerStateId::Constructing &&
            PointerTools().For(tool).DoubleClick(*this, sketch, tool, flags, point))) {
        buttonDown_ = false;  // the repeated press is a fresh press
        // The tool can recognise the repeated press by kPointerRepress, which is set whatever
        // flags came in.
        OnPointerDown(&sketch, (flags & ~(kPointerRepress | 0x8)) | kPointerRepress, point);
      }
    }
  }
  // A third click cannot pair up with this one, not even with the target that a repeated press has
  // just set.
  ResetPressContext();
  ViewSvc().RequestViewUpdate(&sketch, 0);
}

namespace {
// One switch for all machines; SecondaryPress reads it after it has settled the selection.
bool g_contextMenuEnabled = true;
}  // namespace

void SetSketchContextMenuEnabled(bool enabled) {
  g_contextMenuEnabled = enabled;
}
bool SketchContextMenuEnabled() {
  return g_contextMenuEnabled;
}

}  // namespace vel
