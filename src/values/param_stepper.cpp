/*
 * Turns a press on a parameter's value box into a gesture: a flick above or below the box steps
 * the value, staying out there repeats the step, and a hold or a quick release inside opens the
 * editor. HitDragHandle makes a heap record per hit and Attach hooks it up. Pointer events, timer
 * ticks and listener callbacks then work on it between Enter and Leave, which frees it when
 * nothing needs it any more. Drags and ticks share the phase machine in RunStep. Arrows can
 * outlive the gesture, so ticks go on until they have faded.
 */
#include "values/param_stepper.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/services/editor_services.h"
#include "engine/services/modules.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"

namespace vel {
namespace {

constexpr int32_t kFrameMs = 33;
constexpr int32_t kEditorDelayMs = 300;
constexpr int32_t kIconUp = 3;
constexpr int32_t kIconDown = 4;

// The pictures of the tracker's sketch; none without one.
StepArrowPictures PicturesOf(const ParamStepper* t) {
  return t != nullptr && t->sketch != nullptr ? t->sketch->modules.Hooks<StepArrowPictures>().Get()
                                              : StepArrowPictures{};
}

// Event codes come in pairs four apart: 1 and 5 move, 2 and 6 press, 3 and 7 drag, 4 and 8
// release. HandleEvent takes any other code as a cancel.
bool IsMove(int32_t event) {
  return event == 1 || event == 5;
}
bool IsPress(int32_t event) {
  return event == 2 || event == 6;
}
bool IsDrag(int32_t event) {
  return event == 3 || event == 7;
}
bool IsRelease(int32_t event) {
  return event == 4 || event == 8;
}

// All four edges count as inside. An empty box holds no point, so a tracker that lost its
// parameter or sketch is never hit.
bool Inside(const ShortRect& box, ScreenPoint p) {
  return !box.IsEmpty() && p.x >= box.left && p.x <= box.right && p.y >= box.top &&
         p.y <= box.bottom;
}

ScreenPoint Centre(const ShortRect& box) {
  ScreenPoint c;
  c.x = static_cast<int16_t>((box.left + box.right) / 2);
  c.y = static_cast<int16_t>((box.top + box.bottom) / 2);
  return c;
}

// Clamps before the cast, because converting a double outside the target's range is undefined.
// Halves round up: 2.5 gives 3 and -2.5 gives -2.
int16_t ScreenCoordinate(double v) {
  if (v >= 30000.0) return 30000;
  if (v <= -30000.0) return -30000;
  return static_cast<int16_t>(std::floor(v + 0.5));
}

void RefreshBox(ParamStepper* t) {
  t->box = t->parameter != nullptr && t->sketch != nullptr
               ? ParameterValueBox(*t->sketch, t->parameter)
               : ShortRect{};
}

// The dirty rectangle belongs to the tracker's sketch, whichever is shown.
void Invalidate(ParamStepper* t, const ShortRect& rect) {
  if (rect.IsEmpty() || t->sketch == nullptr) return;
  AddDirtyRect(*t->sketch, rect);
}

// Places the arrow on the line from where it was born to the box's present centre, so it follows a
// box that moves. Born at x 100, centre 200, 15 of 30 frames and a width of 16 give 100 + 50 - 8 =
// 142. Without a picture the rectangle is empty.
ShortRect ArrowRect(const ParamStepper* t, const StepArrow& a) {
  int32_t width = 0;
  int32_t height = 0;
  const auto size = PicturesOf(t).size;
  if (size == nullptr || !size(a.up ? kIconUp : kIconDown, &width, &height)) {
    return ShortRect{};
  }
  const ScreenPoint centre = Centre(t->box);
  const double progress = static_cast<double>(a.progress) / a.frames;
  const int16_t x = ScreenCoordinate(a.x + progress * (centre.x - a.x) - width / 2);
  const int16_t y = ScreenCoordinate(a.y + progress * (centre.y - a.y) - height / 2);
  ShortRect r;
  r.left = x;
  r.top = y;
  r.right = static_cast<int16_t>(std::clamp(x + width + 1, -32768, 32767));
  r.bottom = static_cast<int16_t>(std::clamp(y + height + 1, -32768, 32767));
  return r;
}

// Closes the gap and keeps the oldest arrow first. The caller must have invalidated the arrow's
// rectangle already; the overlay goes with the last arrow.
void DropArrow(ParamStepper* t, int32_t index) {
  std::move(t->arrows + index + 1, t->arrows + t->arrowCount, t->arrows + index);
  --t->arrowCount;
  if (t->arrowCount == 0) RemovePaintOverlay(&t->overlay);
}

void AddArrow(ParamStepper* t, bool up) {
  if (t->arrowCount == 0) PushPaintOverlay(&t->overlay);
  // A full array gives up its oldest arrow, whose area is invalidated first so that its picture
  // does not stay on screen.
  if (t->arrowCount == kMaxStepArrows) {
    Invalidate(t, t->arrows[0].rect);
    std::move(t->arrows + 1, t->arrows + t->arrowCount, t->arrows);
    --t->arrowCount;
  }
  StepArrow& a = t->arrows[t->arrowCount++];
  a = StepArrow{};
  a.x = t->pointer.x;
  a.y = t->pointer.y;
  // A factor of 0.5 gives 15 frames, so arrows fly faster when steps come faster. ArrowRect
  // divides by this count, so it must not be zero.
  a.frames = std::max(2, static_cast<int32_t>(StepSpeedFactor(t) * 30.0));
  a.up = up ? 1 : 0;
  a.rect = ArrowRect(t, a);
  Invalidate(t, a.rect);
}

void ClearArrows(ParamStepper* t) {
  for (int32_t i = 0; i < t->arrowCount; ++i) Invalidate(t, t->arrows[i].rect);
  t->arrowCount = 0;
  RemovePaintOverlay(&t->overlay);
}

// Both the old and the new place are invalidated. The index moves on only past a surviving arrow,
// since DropArrow shifts the next one into the same position. With 30 frames, tick 30 reaches the
// centre and tick 31 drops the arrow.
void AdvanceArrows(ParamStepper* t) {
  for (int32_t i = 0; i < t->arrowCount;) {
    StepArrow& a = t->arrows[i];
    Invalidate(t, a.rect);
    if (a.progress >= a.frames) {
      DropArrow(t, i);
      continue;
    }
    ++a.progress;
    a.rect = ArrowRect(t, a);
    Invalidate(t, a.rect);
    ++i;
  }
}

void Unhook(ParamStepper* t) {
  if (ListenerNode* node = t->sketchListener) {
    t->sketchListener = nullptr;
    ListenerList::Remove(node);
  }
  if (ListenerNode* node = t->parameterListener) {
    t->parameterListener = nullptr;
    ListenerList::Remove(node);
  }
}

// The timer task and the overlay are members of the record, so both must be detached before the
// delete. Only Leave may call this.
void Free(ParamStepper* t) {
  ClearArrows(t);
  StopTimer(&t->timer);
  Unhook(t);
  delete t;
}

TimeValue Later(double seconds) {
  TimeValue due = TimeNow();
  TimeAddMilliseconds(&due, static_cast<int64_t>(std::llround(seconds * 1000.0)));
  return due;
}

void StepParameter(ParamStepper* t, int32_t direction, bool withUndo) {
  if (t->parameter == nullptr || t->sketch == nullptr) return;
  const double multiplier = direction == kStepUp ? 1.0 : -1.0;
  Parameter::StepAndRefresh(*t->sketch, t->parameter, withUndo, multiplier);
  RefreshBox(t);
}

int32_t OpenEditor(ParamStepper* t) {
  if (t->sketch == nullptr || t->sketch->editor != nullptr || t->parameter == nullptr) {
    t->phase = kStepperIdle;
    return 0;
  }
  // Set before the editor starts, so that OnParameterEvent does not take the edit beginning here
  // for a foreign one and end the tracking.
  t->phase = kStepperOpeningEditor;
  // A tick may come while another sketch is shown: the editor opens in
  // the stepper's own.
  const bool ok =
      EditorSvc().BeginValueEdit(*t->sketch, t->parameter, t->press.x, t->press.y, t->modifier);
  t->phase = ok ? kStepperEditing : kStepperIdle;
  return ok ? 1 : 0;
}

// One step of the gesture, from a pointer move or a timer tick; nonzero
// while the gesture goes on.
int32_t RunStep(ParamStepper* t) {
  // Editing goes on without a parameter, because that phase only passes pointer events to the
  // editor.
  if (t->parameter == nullptr && t->phase != kStepperEditing) {
    t->phase = kStepperFinished;
    return 0;
  }
  switch (t->phase) {
    case kStepperEditing:
      EditorSvc().EditorPointerEvent(t->sketch, t->pointer.x, t->pointer.y, 0, 3);
      return 1;
    case kStepperPressed: {
      int32_t direction = kStepNone;
      // A sideways pull starts nothing; like a still pointer it waits for
      // the hold time.
      if (FlickDirection(t->box, t->press, t->pointer, &direction) && direction != kStepNone) {
        StepParameter(t, direction, true);
        // The step can end the gesture through a nested call; the depth count keeps the record
        // alive so that this test can be made.
        if (!t->active) return 0;
        AddArrow(t, direction == kStepUp);
        t->phase = kStepperStepping;
        t->direction = direction;
        ArmTimer(&t->timer, kFrameMs, kFrameMs);
        t->deadline = Later(StepSpeedFactor(t) * 0.4);
        return 1;
      }
      if (!TimeReached(t->deadline)) return 1;
      // If the editor does not open, the phase is idle and the next step finishes the gesture
      // through the default case.
      OpenEditor(t);
      return 1;
    }
    case kStepperStepping: {
      // From here on, distance is measured from the box centre instead of the press, and follows
      // the box when a step changes it.
      t->reference = Centre(t->box);
      int32_t direction = kStepNone;
      if (!FlickDirection(t->box, t->reference, t->pointer, &direction)) direction = kStepNone;
      // Any change of direction, also to none, restarts the longer wait. At a factor of 0.5 that
      // is 500 ms, against 200 ms between repeated steps.
      if (direction != t->direction) {
        t->direction = direction;
        t->deadline = Later(StepSpeedFactor(t) * 1.0);
      } else if (direction != kStepNone && TimeReached(t->deadline)) {
        // Without an undo record: every step of one hold merges into the first.
        StepParameter(t, direction, false);
        if (!t->active) return 0;
        AddArrow(t, direction == kStepUp);
        t->deadline = Later(StepSpeedFactor(t) * 0.4);
      }
      return 1;
    }
    default:
      t->phase = kStepperFinished;
      return 0;
  }
}

// The gesture is over: the tracker goes when the call that ended it
// leaves, or once its arrows have faded.
int32_t EndGesture(ParamStepper* t, int32_t result) {
  t->active = 0;
  return t->arrowCount > 0 ? 0 : result;
}

// Every entry of the tracker is bracketed by these; the outermost Leave
// frees a tracker whose gesture is over and whose arrows are gone, and
// answers whether the record still exists.
void Enter(ParamStepper* t) {
  ++t->depth;
}
bool Leave(ParamStepper* t) {
  --t->depth;
  if (t->depth > 0 || t->active || t->arrowCount > 0) return true;
  Free(t);
  return false;
}

int32_t HandleEvent(ParamStepper* t, ScreenPoint point, int32_t modifiers, int32_t event,
                    int32_t* cursor) {
  RefreshBox(t);
  const bool inside = Inside(t->box, point);
  if (IsMove(event)) {
    if (inside) return 1;
    return EndGesture(t, 0);
  }
  if (IsPress(event)) {
    if (cursor != nullptr) *cursor = kCursorStepperPress;
    if (!inside || t->sketch == nullptr) return EndGesture(t, 0);
    t->press = t->pointer = t->reference = point;
    // Keeps only bit 1 of the modifiers: 2 and 3 give 1, while 1 and 4 give 0.
    t->modifier = (modifiers >> 1) & 1;
    t->phase = kStepperPressed;
    t->deadline = Later(kEditorDelayMs / 1000.0);
    StartTimedTask(&t->timer, &ParamStepper::OnTick, kEditorDelayMs, kFrameMs);
    if (t->sketchListener == nullptr) {
      t->sketchListener = ListenerList::Add(&t->sketch->listeners, t, &ParamStepper::OnSketchEvent);
    }
    return 1;
  }
  if (IsDrag(event)) {
    t->pointer = point;
    const int32_t result = RunStep(t);
    if (result != 0) return 1;
    return EndGesture(t, result);
  }
  int32_t result = 0;
  if (IsRelease(event)) {
    t->pointer = point;
    if (t->phase == kStepperEditing) {
      result = EditorSvc().EditorPointerEvent(t->sketch, point.x, point.y, modifiers, event);
    } else if (t->phase == kStepperPressed) {
      int32_t direction = kStepNone;
      // A flick released before any drag or tick noticed it still makes its one step, with an undo
      // record but no arrow.
      if (!inside && FlickDirection(t->box, t->press, point, &direction) &&
          direction != kStepNone && t->parameter != nullptr) {
        StepParameter(t, direction, true);
      } else if (inside && OpenEditor(t)) {
        result = EditorSvc().EditorPointerEvent(t->sketch, point.x, point.y, modifiers, event);
      }
    } else if (t->phase == kStepperStepping) {
      t->phase = kStepperFinished;
    }
    return EndGesture(t, result);
  }
  // Cancel.
  if (t->phase == kStepperEditing) {
    result = EditorSvc().EditorPointerEvent(t->sketch, point.x, point.y, modifiers, event);
  } else if (t->phase == kStepperStepping) {
    t->phase = kStepperFinished;
    // Unlike a release, a cancel does not let the arrows fade, so the record need not wait for
    // them.
    ClearArrows(t);
  }
  return EndGesture(t, result);
}

}  // namespace

// Nonzero once the pointer is more than half the box height above or below the box. A box from 100
// to 120 has the quiet band 90 to 130. Outside it, a mostly sideways pull still answers 1 but with
// kStepNone: dx 50 and dy 20 give 25 > 20. Callers must therefore test both results.
int32_t FlickDirection(const ShortRect& box, ScreenPoint reference, ScreenPoint pointer,
                       int32_t* direction) {
  const int32_t h = (box.bottom - box.top) / 2;
  if (pointer.y >= box.top - h && pointer.y <= box.bottom + h) return 0;
  const int32_t dy = std::abs(pointer.y - reference.y);
  const int32_t dx = std::abs(pointer.x - reference.x);
  int32_t d = kStepNone;
  if (!(dx * 0.5 > dy)) d = pointer.y >= box.top ? kStepDown : kStepUp;
  if (direction != nullptr) *direction = d;
  return 1;
}

double StepSpeedFactor(const ParamStepper* t) {
  const double d = std::hypot(static_cast<double>(t->pointer.x - t->reference.x),
                              static_cast<double>(t->pointer.y - t->reference.y));
  return std::clamp(1.0 - d / 400.0, 0.2, 1.0);
}

void ParamStepper::Attach(Sketch& sketch, PointerAction* action, int32_t textBlock, GObj* parameter,
                          ParamStepper* tracker, int32_t* cursor) {
  action->handler = &ParamStepperEvent;
  tracker->active = 1;
  tracker->phase = kStepperIdle;
  tracker->arrowCount = 0;
  tracker->parameter = parameter;
  tracker->sketch = &sketch;
  tracker->textBlock = textBlock;
  tracker->direction = kStepNone;
  // Timer and overlay callbacks find the record through these back pointers, so it must stay at
  // its address.
  tracker->timer.data = tracker;
  tracker->overlay.callback = &ParamStepper::PaintArrows;
  tracker->overlay.sketch = tracker->sketch;
  tracker->overlay.owner = tracker;
  tracker->parameterListener =
      ListenerList::Add(&parameter->listeners, tracker, &ParamStepper::OnParameterEvent);
  action->cursor = kCursorStepperHover;
  if (cursor != nullptr) *cursor = kCursorStepperHover;
}

int32_t ParamStepperEvent(ScreenPoint point, int32_t modifiers, int32_t event, void* record,
                          int32_t* cursor) {
  auto* t = static_cast<ParamStepper*>(record);
  if (t == nullptr) return 0;
  Enter(t);
  // The result is kept in a local because Leave may free the record.
  const int32_t result = HandleEvent(t, point, modifiers, event, cursor);
  Leave(t);
  return result;
}

int32_t ParamStepper::OnTick(TimerTask* task, int32_t /*finishing*/) {
  auto* t = static_cast<ParamStepper*>(task->data);
  Enter(t);
  RefreshBox(t);
  // An ended gesture takes no more steps, but its ticks still move the arrows until Leave can free
  // the record.
  const int32_t result = t->active ? RunStep(t) : 0;
  if (t->arrowCount > 0) AdvanceArrows(t);
  const bool more = result != 0 || t->arrowCount > 0;
  // A tracker that stays without work waits, timer off, for the pointer's
  // next event.
  if (!Leave(t)) return 0;
  return more ? 1 : 0;
}

void ParamStepper::OnSketchEvent(void* sender, void* object, int32_t event) {
  auto* t = static_cast<ParamStepper*>(object);
  if (t == nullptr) return;
  if (sender == nullptr) {
    // The sketch's list let go of us.
    t->sketchListener = nullptr;
    return;
  }
  if (event != kSketchEventDestroyed && event != kSketchEventPageSwitch) return;
  Enter(t);
  if (event == kSketchEventDestroyed) {
    // Nothing of a sketch being destroyed may be touched again.
    t->sketch = nullptr;
    // Cleared before ClearArrows, so that Invalidate finds no sketch and does nothing.
    t->parameter = nullptr;
    ClearArrows(t);
  }
  if (t->active) {
    PointerSvc().EndTrackingSession();
  } else {
    // Here the tracker was kept only for its arrows; without them Leave can free it.
    ClearArrows(t);
  }
  Leave(t);
}

void ParamStepper::OnParameterEvent(void* sender, void* object, int32_t event) {
  auto* t = static_cast<ParamStepper*>(object);
  if (t == nullptr) return;
  if (sender == nullptr) {
    // The parameter's list let go of us (the parameter is going away).
    t->parameterListener = nullptr;
    return;
  }
  Enter(t);
  if (event == kObjectEventDestroyed) {
    // The arrows would glide toward a box that is gone.
    t->parameter = nullptr;
    ClearArrows(t);
  }
  // An unlinked parameter ends the gesture but keeps its pointer, so arrows in flight can still
  // finish.
  const bool ends = event == kObjectEventDestroyed || event == kObjectEventUnlinked ||
                    (event == kObjectEventEditBegins && t->phase != kStepperOpeningEditor);
  if (ends && t->active) PointerSvc().EndTrackingSession();
  Leave(t);
}

void ParamStepper::PaintArrows(PaintOverlay* overlay, const ShortRect& clip, DrawContext* dc) {
  const ParamStepper* t = static_cast<StepperOverlay*>(overlay)->owner;
  const auto draw = PicturesOf(t).draw;
  if (t == nullptr || draw == nullptr) return;
  for (int32_t i = 0; i < t->arrowCount; ++i) {
    const StepArrow& a = t->arrows[i];
    if (!ShortRect::Overlaps(a.rect, clip)) continue;
    // The extra frame keeps the last position faintly visible: with 30 frames, opacity runs from 1
    // down to 1/31.
    const double opacity = 1.0 - static_cast<double>(a.progress) / (a.frames + 1);
    draw(dc, a.up ? kIconUp : kIconDown, a.rect.left, a.rect.top, opacity);
  }
}

// --- the class slot ------------------------------------------------------------

int32_t Calculation::HitDragHandle(Sketch& sketch, GObj* obj, ScreenPoint point, void** out) {
  // Cleared first, so every miss, including a failed allocation, leaves null.
  if (out != nullptr) *out = nullptr;
  // Only a parameter that shows its value in an edit box has a value box.
  if (obj == nullptr || out == nullptr || ClassOf(obj) != ObjectClass::Calculation ||
      !IsParameterObject(obj) || AsCalculation(obj)->editableInPlace == 0) {
    return 0;
  }
  if (!Inside(ParameterValueBox(sketch, obj), point)) return 0;
  auto* tracker = new (std::nothrow) ParamStepper;
  if (tracker == nullptr) return 0;
  // From here the record manages its own lifetime: Leave deletes it, not the receiver of the
  // pointer.
  ParamStepper::Attach(sketch, &tracker->action, kValueBoxBlock, obj, tracker, nullptr);
  *out = tracker;
  return 1;
}

}  // namespace vel
