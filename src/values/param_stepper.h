#pragma once
// The stepping tracker of parameters: a press on a parameter's value box
// followed by a flick up or down steps the parameter, repeatedly while the
// pointer is held out of the box (faster the farther away); holding still
// or releasing inside opens the in-place editor instead. Every step leaves
// an arrow that glides back to the box and fades.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/pointer_action.h"
#include "engine/paint/overlays.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/listener_list.h"
#include "engine/runtime/timers.h"
#include "engine/sketch/class_table.h"

namespace vel {

struct DrawContext;
struct GObj;
struct Sketch;

inline constexpr int32_t kCursorStepperPress = 12;
inline constexpr int32_t kCursorStepperHover = 13;
inline constexpr int32_t kValueBoxBlock = 7;

enum StepperPhase : int32_t {
  kStepperIdle = 0,
  kStepperPressed = 1,
  kStepperOpeningEditor = 2,
  kStepperStepping = 3,
  kStepperEditing = 4,
  kStepperFinished = 5,
};
enum StepDirection : int32_t { kStepUp = 0, kStepDown = 1, kStepNone = 2 };

struct StepArrow {
  double x = 0.0;
  double y = 0.0;
  int32_t progress = 0;
  int32_t frames = 2;
  ShortRect rect;
  int32_t up = 0;
};

struct ParamStepper;
struct StepperOverlay : PaintOverlay {
  ParamStepper* owner = nullptr;
};

inline constexpr int32_t kMaxStepArrows = 6;

struct ParamStepper {
  PointerAction action;  // first, so the record is its own pointer action
  TimerTask timer;
  ListenerNode* sketchListener = nullptr;
  ListenerNode* parameterListener = nullptr;
  int32_t active = 0;
  GObj* parameter = nullptr;
  Sketch* sketch = nullptr;
  int32_t textBlock = kValueBoxBlock;
  int32_t phase = kStepperIdle;
  ScreenPoint press;
  ScreenPoint pointer;
  ScreenPoint reference;
  ShortRect box;
  int32_t modifier = 0;
  TimeValue deadline = 0;
  int32_t direction = kStepNone;
  int32_t arrowCount = 0;
  StepArrow arrows[kMaxStepArrows];
  StepperOverlay overlay;
  // Calls of the tracker in progress: a notice that ends the gesture from
  // inside a step (the parameter's undo record re-linking it, the sketch
  // going away) must not free the record under the running call.
  int32_t depth = 0;

  // Fills the tracker for the parameter of the sketch and hooks it to the
  // parameter's listeners; answers the hover cursor.
  static void Attach(Sketch& sketch, PointerAction* action, int32_t textBlock, GObj* parameter,
                     ParamStepper* tracker, int32_t* cursor);
  static int32_t OnTick(TimerTask* task, int32_t finishing);
  static void OnSketchEvent(void* sender, void* object, int32_t event);
  static void OnParameterEvent(void* sender, void* object, int32_t event);
  static void PaintArrows(PaintOverlay* overlay, const ShortRect& clip, DrawContext* dc);
};

int32_t ParamStepperEvent(ScreenPoint point, int32_t modifiers, int32_t event, void* tracker,
                          int32_t* cursor);
// Whether the pointer has left the box vertically; *direction up, down or
// sideways when it has.
int32_t FlickDirection(const ShortRect& box, ScreenPoint reference, ScreenPoint pointer,
                       int32_t* direction);
// 1 near the reference point down to 0.2 at 320 pixels and beyond.
double StepSpeedFactor(const ParamStepper* tracker);

// The arrow pictures (icons 3 up and 4 down of the program's icons): their
// size, and drawing one at a point with an opacity
// (Modules::Hooks<StepArrowPictures>). Without a source the arrows take no
// room and draw nothing.
struct StepArrowPictures {
  bool (*size)(int32_t icon, int32_t* width, int32_t* height) = nullptr;
  void (*draw)(DrawContext* dc, int32_t icon, int32_t x, int32_t y, double opacity) = nullptr;
};

}  // namespace vel
