/*
 * Flips the notation flag of a function and of the derivatives below it, and makes that change
 * undoable. ToggleNotation recurses through the dependents. Flipping twice restores the old flag,
 * so the undo step keeps only a reference to the function, and the same callback branch serves
 * both undo and redo.
 */
#include "values/function_notation.h"

#include <new>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_callback.h"
#include "values/calculation.h"

namespace vel {
namespace {

// The step's function, in the sketch whose history holds the step (the
// current one when it is performed).
struct ToggleStep {
  ObjRef function;
};

int32_t ToggleCallback(Sketch& sketch, void* data, int32_t message, void* /*out*/) {
  auto* step = static_cast<ToggleStep*>(data);
  switch (message) {
    case kUndoMessageUndo:
    case kUndoMessageRedo:
      Function::ToggleNotation(sketch, sketch.At(step->function));
      return 0;
    case kUndoMessageDescribe:
      return 0;
    default:
      // The callback owns the step: a message other than undo, redo and describe ends its life.
      delete step;
      return 0;
  }
}

}  // namespace

void Function::ToggleNotation(Sketch& sketch, GObj* function) {
  if (!IsFunctionObject(function)) return;
  Calculation* c = AsCalculation(function);
  c->notationFlag = c->notationFlag != 0 ? 0 : 1;
  if (function->givenIndex == -1) {
    ValueObject::ClearLabelParts(function);
    InvalidateObject(sketch, function);
    ++function->recomputeCount;
    GObj::Recompute(sketch, function, nullptr, false);
    ValueObject::RefreshValueText(sketch, function);
    InvalidateObject(sketch, function);
  }
  uint32_t n = 0;
  const uint32_t* items = sketch.heap.GetBlockData(function->dependents, &n);
  // The dependents are resolved to pointers before the first recursive call, so that the loop
  // below does not read the heap block while the recursion changes objects.
  std::vector<GObj*> dependents;
  for (uint32_t i = 0; i < n && items != nullptr; ++i) {
    if (GObj* d = sketch.At(static_cast<ObjRef>(items[i]))) dependents.push_back(d);
  }
  for (auto it = dependents.rbegin(); it != dependents.rend(); ++it) {
    GObj* d = *it;
    // Only a derivative whose first parent is this function follows it; other dependents are
    // passed over.
    if (RowOf(*d) == ConstraintRow::Derivative &&
        sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(d->parents, 0))) == function) {
      ToggleNotation(sketch, d);
    }
  }
}

bool Function::RecordNotationToggle(Sketch& sketch, GObj* function) {
  if (!IsFunctionObject(function)) return false;
  auto* step = new (std::nothrow) ToggleStep{function->self};
  if (step == nullptr) return false;
  return RecordCallbackUndo(sketch, &ToggleCallback, true, step) != 0;
}

}  // namespace vel
