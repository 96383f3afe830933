#include "interaction/key_nudge.h"

#include "engine/memory/reserve_alloc.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "interaction/drag_motion.h"
#include "interaction/keyboard_host.h"
#include "interaction/sketch_keyboard.h"
#include "interaction/view_refresh.h"

namespace vel {
namespace {

struct Nudge {
  bool running = false;
  Sketch* sketch = nullptr;
  int32_t steps = 0;
  PointD target;
};
Nudge g_nudge;

PointD DirectionOfKey(int32_t code) {
  switch (code) {
    case kKeyLeft:
      return {-1.0, 0.0};
    case kKeyRight:
      return {1.0, 0.0};
    case kKeyUp:
      return {0.0, -1.0};
    case kKeyDown:
      return {0.0, 1.0};
    default:
      return {0.0, 0.0};
  }
}

// Opposite keys held together cancel out.
PointD DirectionOfHeld(uint32_t held) {
  PointD d;
  if ((held & kArrowLeft) != 0) d.x -= 1.0;
  if ((held & kArrowRight) != 0) d.x += 1.0;
  if ((held & kArrowUp) != 0) d.y -= 1.0;
  if ((held & kArrowDown) != 0) d.y += 1.0;
  return d;
}

// Moves the target by the direction and applies the drag now, then waits
// for the next step: the first steps long enough for a tap to move one
// pixel, the later ones a frame.
void Step(Sketch& sketch, PointD direction) {
  g_nudge.target.x += direction.x;
  g_nudge.target.y += direction.y;
  SetDragTarget(g_nudge.target, false);
  AdvanceDrag(sketch);
  RequestSketchViewUpdate(&sketch);
  ++g_nudge.steps;
  KeyboardHostSvc().StartKeyboardTimer(g_nudge.steps <= kNudgeSlowSteps ? kNudgeFirstStepsMs
                                                                        : kFramePeriodMs);
}

}  // namespace

bool NudgeSelectionByKeys(Sketch& sketch, int32_t firstKey) {
  const PointD direction = DirectionOfKey(firstKey);
  if (direction.x == 0.0 && direction.y == 0.0) return false;
  if (g_nudge.running) return true;  // the running nudge polls the keys itself
  if (sketch.selectionHead == kNoObject) return false;
  // The drag's buffers must be had even when memory is short: give the
  // large reserve back first when only the small one is left.
  if (!HasLargeReserve()) {
    if (HasSmallReserve()) AllocateReserves();
    if (!HasLargeReserve()) return false;
  }
  DragRequest request;
  request.chain = SelectionToUpdateChain(sketch);
  request.press = ScreenPoint{0, 0};
  request.undo.nameId = kNudgeUndoNameId;
  const Status status = BeginDragMotion(sketch, request);
  if (status != kStatusOk) {
    if (status == kStatusCannotPlanDrag || status == kStatusOutOfMemory) {
      ShowEngineMessage(status, 0);
    }
    return false;
  }
  ShellSvc().ClearStatusHintProvider();
  g_nudge = Nudge{.running = true, .sketch = &sketch, .steps = 0, .target = PointD{0.0, 0.0}};
  Step(sketch, direction);
  return true;
}

bool NudgeRunning() {
  return g_nudge.running;
}

Sketch* NudgeSketch() {
  return g_nudge.running ? g_nudge.sketch : nullptr;
}

void StepNudge() {
  if (!g_nudge.running) return;
  if (!IsDragActive()) {  // something else ended the drag meanwhile
    g_nudge = Nudge{};
    return;
  }
  const uint32_t held = KeyboardHostSvc().HeldArrowKeys();
  if ((held & (kArrowLeft | kArrowRight | kArrowUp | kArrowDown)) == 0) {
    EndNudge();
    return;
  }
  Step(*g_nudge.sketch, DirectionOfHeld(held));
}

void EndNudge() {
  if (!g_nudge.running) return;
  KeyboardHostSvc().StopKeyboardTimer();
  if (IsDragActive()) EndDragMotion();
  RequestSketchViewUpdate(g_nudge.sketch);
  g_nudge = Nudge{};
}

}  // namespace vel
