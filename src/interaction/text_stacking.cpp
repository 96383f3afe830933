/*
 * Computes a target position for each selected text-like object, then moves them there at once or
 * over timer steps. StackSelectedTexts measures, records undo, fills the single global g_stacking
 * and applies the first step; StepStacking goes on from there and rearms the timer until the last
 * step clears the state. Only one animation exists at a time, so a new request first completes the
 * old one.
 */
#include "interaction/text_stacking.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/services/shell_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_state.h"
#include "interaction/drag_motion.h"
#include "interaction/keyboard_host.h"
#include "interaction/view_refresh.h"

namespace vel {
namespace {

// What interrupts the animation: a key, a click or Esc.
constexpr int32_t kInterruptKinds = kInterruptKey | kInterruptClick | kInterruptEscape;
constexpr int32_t kStackCoordinateLimit = 30000;

// Holds a reference instead of a pointer, so ApplyStep can skip an object that has disappeared
// during the animation.
struct Mover {
  ObjRef object = kNoObject;
  int32_t oldLeft = 0;
  int32_t oldTop = 0;
  int32_t newLeft = 0;
  int32_t newTop = 0;
  int32_t atLeft = 0;  // where the last step put it
  int32_t atTop = 0;
};

struct Stacking {
  bool running = false;
  Sketch* sketch = nullptr;
  std::vector<Mover> movers;
  int32_t step = 0;
  int32_t steps = 0;
};
Stacking g_stacking;

bool Stackable(const Sketch& sketch, const GObj* obj) {
  switch (ClassOf(obj)) {
    case ObjectClass::Caption:
    case ObjectClass::Measurement:
    case ObjectClass::ActionButton:
    case ObjectClass::Calculation:
      break;
    default:
      return false;
  }
  if (ParentCount(sketch, obj) == 0) return true;
  const int32_t code = DragBehaviorCode(obj->row, kDragTranslate, 0);
  return code == kDragCodeSelfMoving || code == kDragCodeNoMotion;
}

// The stackable objects of the selection in the order they were selected.
std::vector<GObj*> StackableSelection(const Sketch& sketch) {
  std::vector<GObj*> out;
  // Bounds the walk, so a selection list linked into a loop still ends.
  size_t guard = sketch.objects.size();
  for (GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr && guard-- > 0;
       obj = sketch.At(obj->nextSelected)) {
    if (Stackable(sketch, obj) && obj->defined != 0 && !obj->screenRect.IsEmpty())
      out.push_back(obj);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The gap of a column whose objects share the left edge and stand at equal
// gaps; -1 when they do not form one.
int32_t UniformGap(const std::vector<GObj*>& objects) {
  // Objects spanning 10..20, 25..35 and 40..50 from top to bottom give 5. An overlap gives a
  // negative gap, which the caller treats like the -1 of a failed column.
  int32_t gap = -1;
  for (size_t i = 1; i < objects.size(); ++i) {
    const ShortRect& above = objects[i - 1]->screenRect;
    const ShortRect& here = objects[i]->screenRect;
    if (here.left != objects[0]->screenRect.left) return -1;
    const int32_t g = here.top - above.bottom;
    if (i == 1) {
      gap = g;
    } else if (g != gap) {
      return -1;
    }
  }
  return gap;
}

// At k == steps the weight of `from` is zero, so the last step lands exactly on a target within
// the coordinate limit.
int32_t Blend(int32_t from, int32_t to, int32_t k, int32_t steps) {
  const double t = static_cast<double>(k) / steps;
  const double v = std::round(from * (1.0 - t) + to * t);
  return static_cast<int32_t>(
      std::clamp(v, -double{kStackCoordinateLimit}, double{kStackCoordinateLimit}));
}

void MoveBy(Sketch& sketch, GObj* obj, int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->ApplyPointMap == nullptr) return;
  MotionState state;
  state.dx = dx;
  state.dy = dy;
  // Invalidated before the move, while the object still covers its old area.
  InvalidateObject(sketch, obj);
  cls->ApplyPointMap(sketch, obj, obj, &state, &MapByMotionState);
  ++obj->recomputeCount;
  GObj::RecomputeDependents(sketch, obj);
}

void ApplyStep(int32_t k) {
  for (Mover& m : g_stacking.movers) {
    GObj* obj = g_stacking.sketch->At(m.object);
    if (obj == nullptr) continue;
    const int32_t left = Blend(m.oldLeft, m.newLeft, k, g_stacking.steps);
    const int32_t top = Blend(m.oldTop, m.newTop, k, g_stacking.steps);
    // Each move is the difference between absolute blended positions, so rounding does not add up:
    // going from 0 to 7 in 10 steps starts with 1, 1, 2, that is moves of 1, 0 and 1.
    MoveBy(*g_stacking.sketch, obj, left - m.atLeft, top - m.atTop);
    m.atLeft = left;
    m.atTop = top;
  }
  g_stacking.step = k;
  RequestSketchViewUpdate(g_stacking.sketch);
}

int32_t StepDelayMs() {
  return kStackDurationMs / g_stacking.steps;
}

void Finish() {
  KeyboardHostSvc().StopKeyboardTimer();
  // Works from any step, since ApplyStep moves relative to the position last reached.
  if (g_stacking.step < g_stacking.steps) ApplyStep(g_stacking.steps);
  g_stacking = Stacking{};
}

}  // namespace

bool StackSelectedTexts(Sketch& sketch) {
  if (g_stacking.running) FinishStacking();
  EnsureScreenGeometry(sketch);
  const std::vector<GObj*> objects = StackableSelection(sketch);
  if (objects.size() < 2) return false;

  const int32_t uniform = UniformGap(objects);
  const bool quick = uniform >= 0 && uniform <= kStackMaxUniformGap;
  // A gap of 5 becomes 6 in one step; once 199 has become 200 the column no longer counts as
  // quick, and the next call glides it back to 2.
  const int32_t gap = quick ? uniform + 1 : kStackAnimatedGap;
  const int32_t steps = quick ? 1 : kStackAnimatedSteps;

  // One history step holds every object's state before the move.
  for (size_t i = 0; i < objects.size(); ++i) {
    // The undo call gets only objects[0], so the rest must be linked behind it beforehand.
    objects[i]->nextInChain = i + 1 < objects.size() ? objects[i + 1]->self : kNoObject;
  }
  if (RecordStateSwapUndo(sketch, UndoDescriptor{.nameId = kStackUndoNameId}, objects[0],
                          UndoKind::StateSwap) != 0) {
    return false;
  }

  Stacking s;
  s.sketch = &sketch;
  s.steps = steps;
  const int32_t left = objects[0]->screenRect.left;
  int32_t top = objects[0]->screenRect.top;
  for (GObj* obj : objects) {
    const ShortRect& r = obj->screenRect;
    Mover m{obj->self, r.left, r.top, left, top, r.left, r.top};
    s.movers.push_back(m);
    // With a gap of 2, a first object at top 40 and 20 high puts the next at 62.
    top += (r.bottom - r.top) + gap;
  }
  // Reselecting in the same order drops the objects that were not stacked and keeps the order for
  // a repeated call.
  ClearSelection(sketch);
  for (GObj* obj : objects) SelectObject(sketch, obj);

  g_stacking = std::move(s);
  g_stacking.running = true;
  // ApplyStep reads g_stacking, so the state has to be installed first; a one-step layout is
  // complete after this and needs no timer.
  ApplyStep(1);
  if (g_stacking.step >= g_stacking.steps) {
    g_stacking = Stacking{};
  } else {
    KeyboardHostSvc().StartKeyboardTimer(StepDelayMs());
  }
  return true;
}

bool StackingRunning() {
  return g_stacking.running;
}

Sketch* StackingSketch() {
  return g_stacking.running ? g_stacking.sketch : nullptr;
}

void StepStacking() {
  if (!g_stacking.running) return;
  if (ShellSvc().UserInterrupted(kInterruptKinds)) {
    Finish();
    return;
  }
  ApplyStep(g_stacking.step + 1);
  if (g_stacking.step >= g_stacking.steps) {
    g_stacking = Stacking{};
  } else {
    KeyboardHostSvc().StartKeyboardTimer(StepDelayMs());
  }
}

void FinishStacking() {
  if (!g_stacking.running) return;
  Finish();
}

// The state holds a plain sketch pointer, so this has to run before the sketch is destroyed, or a
// later step would use a dead one.
void AbandonStacking() {
  if (!g_stacking.running) return;
  KeyboardHostSvc().StopKeyboardTimer();
  g_stacking = Stacking{};
}

}  // namespace vel
