#pragma once
// The one pointer state machine of the program. Every pointer source (the
// mouse through the view; pen, touch and whiteboard later) ends in its
// press, move, release and double-click entries, which decide from the
// current tool, the hit test and the machine's state whether a gesture
// selects, drags objects, draws a selection rubber band or goes to a tool.
//
// The tools of the toolbox reach it through the tool registry
// (pointer_tools.h), the other modules that take part in gestures through
// their handlers (pointer_handlers.h): the in-place editor, label drags,
// action buttons, plot endpoints, the information tool, the context menu,
// Alt scrolling, double clicks on objects, status hints and touch
// contacts. Nothing registered: the gesture does nothing. Hover trackers
// (TrackerHover and TrackerPressed) run the tracker tool's hover, press,
// drag and release (the marker tool's); drop tracking is left to its module.
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/base/pointer_action.h"
#include "engine/base/pointer_state_id.h"
#include "engine/runtime/clock.h"
#include "engine/sketch/gobj.h"
#include "interaction/pointer_input.h"

namespace vel {

class Modules;
class Workspace;
struct MarkedObject;
struct Sketch;

// Pointer flags beyond those of pointer_input.h.
inline constexpr int32_t kPointerConstrain = 0x1;
inline constexpr int32_t kPointerExtend = 0x2;
inline constexpr int32_t kPointerRepress = 0x40;

inline constexpr ScreenPoint kNoPointerPoint{-32767, -32767};

// Cursor kinds this machine chooses itself.
inline constexpr int32_t kCursorArrow = 0;
inline constexpr int32_t kCursorOverObject = 1;
inline constexpr int32_t kCursorPlotEndpoint = 2;
inline constexpr int32_t kCursorButton = 3;
inline constexpr int32_t kCursorContextNothing = 4;
inline constexpr int32_t kCursorContext = 5;
inline constexpr int32_t kCursorLabel = 11;
inline constexpr int32_t kCursorAltHover = 14;
inline constexpr int32_t kCursorScrolling = 15;
inline constexpr int32_t kCursorPopupMenu = 22;  // right button over an information popup

// Settings the shell keeps in step with the toolbox and the preferences.
struct PointerSettings {
  int32_t tool = 1;       // toolbox tool id, 1..17
  int32_t arrowMode = 0;  // the arrow's drag mode: translate, rotate, dilate
  bool doubleClickDeselects = false;
  bool liveMarquee = false;  // re-run the rubber-band selection on every move
  // The custom tool being applied while tool 16 is current (an opaque
  // reference the custom-tool code gives), else null.
  const void* customTool = nullptr;
  bool markerMode = false;  // set while the marker tool is current
};

class PointerStateMachine : public PointerInput {
 public:
  PointerStateMachine() = default;
  // A machine that goes takes its rubber band off the screen.
  ~PointerStateMachine() override;
  PointerStateMachine(const PointerStateMachine&) = default;
  PointerStateMachine& operator=(const PointerStateMachine&) = default;

  void OnPointerMove(Sketch* sketch, int32_t flags, ScreenPoint point) override;
  void OnPointerDown(Sketch* sketch, int32_t flags, ScreenPoint point) override;
  void OnPointerUp(Sketch* sketch, int32_t flags, ScreenPoint point) override;
  void OnPointerDoubleClick(Sketch* sketch, int32_t flags, ScreenPoint point) override;
  int32_t CursorKind() override { return cursorKind_; }
  // Movement in a state other than idle (called by OnPointerMove).
  void OnPointerDrag(Sketch& sketch, int32_t flags);
  // Movement while idle with the button up.
  void OnPointerHover(Sketch& sketch, int32_t flags);
  // Ends the current state; completed is false for a cancel (which may
  // come without a sketch, when its view went).
  void OnPointerRelease(Sketch* sketch, int32_t flags, ScreenPoint point, bool completed);
  // Abandons whatever the pointer is doing in the sketch (or none); the
  // button is up afterwards.
  void CancelPointerInteraction(Sketch* sketch);
  // One frame of a running drag in the sketch; nonzero while one runs.
  int32_t StepDrag(Sketch& sketch);
  // Every object a drag from the object press now armed would recompute,
  // parents first, planned ahead so that a view can make its still bands
  // before the pointer moves; null when no object press is armed or the
  // drag cannot be planned. The caller frees the list.
  MarkedObject* PlanPressedDrag(Sketch& sketch) override;
  // The same for the drag that a plain press where the pointer rests would
  // arm with the arrow tool (the object under it, or the selection when it
  // is selected), so that a view can make its still bands while the
  // pointer rests; null when such a press would arm no object drag.
  // Changes nothing the user sees. The caller frees the list.
  MarkedObject* PlanHoverDrag(Sketch& sketch) override;

  PointerStateId State() const { return state_; }
  bool ObjectPressArmed() const override { return state_ == PointerStateId::ObjectPressed; }
  // Enters a state a module's gesture runs in (a construction tool enters
  // Constructing after its press).
  void SetPointerState(PointerStateId state) { state_ = state; }
  // A tool whose hover opens a tracker enters TrackerHover from its Hover
  // and leaves it there to drop it; a press in it enters TrackerPressed before the
  // tool's Press, and the tool's Press or Drag sets Idle to refuse. Release
  // (completed or not) ends the tracker.
  // Tools and the toolbox set the cursor of what the pointer would do.
  void SetCursorKind(int32_t kind) { cursorKind_ = kind; }
  bool ButtonDown() const { return buttonDown_; }
  const ShortRect& Marquee() const { return marquee_; }
  bool ConstructionFinish() const { return constructionFinish_; }
  PointerSettings& Settings() { return settings_; }
  const PointerSettings& Settings() const { return settings_; }
  // Back to the state the program starts with (settings kept); what runs
  // in the sketch (or none) is cancelled.
  void Reset(Sketch* sketch);
  // Forgets the last pointer position, so the next move is evaluated
  // afresh (after a key changed the sketch under the pointer).
  void ForgetPointerPosition() {
    current_ = kNoPointerPoint;
    haveLastMove_ = false;
  }
  // Ends the drag-handle action being tracked (HandleHover, HandlePressed) as a
  // cancel; nothing otherwise.
  void EndTrackingSession();
  // The action of HandleHover and HandlePressed, or null.
  PointerAction* HandleAction() const { return handleAction_; }

 private:
  void ArrowPress(Sketch& sketch, int32_t flags);
  void ArmObjectPress(Sketch& sketch, GObj* pressed, GObj* selectedUnder, uint8_t hitFlags,
                      bool extend);
  void ArmTickLabelPress(const Sketch& sketch, GObj* axisObj);
  void StartMarquee(Sketch& sketch, int32_t flags);
  void EndMarquee(Sketch* sketch);
  void SecondaryPress(Sketch& sketch, int32_t flags, ScreenPoint point);
  void BeginObjectDrag(Sketch& sketch, int32_t flags);
  // The text tool's press on a label: begins the label drag; false when no
  // label is under the pointer.
  bool TextToolLabelPress(Sketch& sketch);
  void UpdateMarquee(Sketch& sketch);
  void ResetPressContext();
  void TrackerPress(Sketch& sketch, int32_t flags, ScreenPoint point);
  void EndTracker(Sketch* sketch, int32_t flags, ScreenPoint point, bool completed);
  // Offers the hovered object's drag handle; true when one took the pointer.
  bool OfferDragHandle(Sketch& sketch, GObj* hit);
  // Hands an event to the handle's action; false when the action let go.
  bool SendToHandle(int32_t event, int32_t flags, ScreenPoint point);

  PointerStateId state_ = PointerStateId::Idle;
  bool buttonDown_ = false;
  ScreenPoint current_ = kNoPointerPoint;
  ScreenPoint press_ = kNoPointerPoint;
  // The last accepted move, to drop repeats.
  bool haveLastMove_ = false;
  int32_t lastFlags_ = 0;
  ScreenPoint lastPoint_;
  uint32_t lastChange_ = 0;
  int32_t lastTool_ = 0;
  int32_t cursorKind_ = kCursorArrow;
  TimeValue holdDeadline_ = 0;
  ShortRect marquee_;
  // The press target.
  ObjRef pressed_ = kNoObject;
  ObjRef selectedUnder_ = kNoObject;
  bool extend_ = false;
  // The axis whose tick label the press grabbed (its unit point is pressed_).
  ObjRef axisUnit_ = kNoObject;
  std::vector<ObjRef> savedSelection_;
  PointerStateId savedState_ = PointerStateId::Idle;
  int32_t warning_ = 0;
  int32_t previousWarning_ = 0;
  // The press context of a double click.
  Sketch* pressSketch_ = nullptr;
  uint32_t pressChange_ = 0;
  int32_t pressTool_ = 0;
  ObjRef pressTarget_ = kNoObject;
  ObjRef secondTarget_ = kNoObject;
  bool alternate_ = false;
  bool constructionFinish_ = false;
  bool selectionChanged_ = false;
  // The tool whose tracker runs in TrackerHover and TrackerPressed.
  int32_t trackerTool_ = 0;
  PointerAction* handleAction_ = nullptr;
  PointerSettings settings_;
};

// The machine of a workspace (engine/sketch/workspace.h): the views of the
// workspace hand it their pointer input, and it hands itself to the tools.
PointerStateMachine& PointerMachineOf(Workspace& workspace);
// Installs the workspace's machine as the engine's pointer services, and
// subscribes its drag to the frame tick and its cancel to sketches going
// away.
void InstallPointerStateMachine(Modules& modules, Workspace& workspace);
// A host that takes the program in may switch the sketch context menu off
// for the whole run.
void SetSketchContextMenuEnabled(bool enabled);
bool SketchContextMenuEnabled();

}  // namespace vel
