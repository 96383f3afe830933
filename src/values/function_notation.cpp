#include "values/function_notation.h"

#include <new>
#include <vector>

#include "engine/constraint_table.h"
#include "engine/dirty_rect.h"
#include "engine/engine_context.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"
#include "engine/undo_callback.h"
#include "values/calculation.h"

namespace vel {
namespace {

int32_t ToggleCallback(void* data, int32_t message, void* /*out*/) {
  auto* ref = static_cast<ObjRef*>(data);
  switch (message) {
    case kUndoMessageUndo:
    case kUndoMessageRedo:
      Function::ToggleNotation(ObjectAt(*ref));
      return 0;
    case kUndoMessageDescribe:
      return 0;
    default:
      delete ref;
      return 0;
  }
}

}  // namespace

void Function::ToggleNotation(GObj* function) {
  if (!IsFunctionObject(function)) return;
  Calculation* c = AsCalculation(function);
  c->notationFlag = c->notationFlag != 0 ? 0 : 1;
  if (function->givenIndex == -1) {
    ValueObject::ClearLabelParts(function);
    InvalidateObject(function);
    ++function->recomputeCount;
    GObj::Recompute(function, nullptr, false);
    ValueObject::RefreshValueText(function);
    InvalidateObject(function);
  }
  uint32_t n = 0;
  const uint32_t* items = CurrentHeap().GetBlockData(function->dependents, &n);
  std::vector<GObj*> dependents;
  for (uint32_t i = 0; i < n && items != nullptr; ++i) {
    if (GObj* d = ObjectAt(static_cast<ObjRef>(items[i]))) dependents.push_back(d);
  }
  for (auto it = dependents.rbegin(); it != dependents.rend(); ++it) {
    if ((*it)->row == kRowDerivative && ParentAt(*it, 0) == function) ToggleNotation(*it);
  }
}

bool Function::RecordNotationToggle(GObj* function) {
  if (!IsFunctionObject(function)) return false;
  auto* ref = new (std::nothrow) ObjRef(function->self);
  if (ref == nullptr) return false;
  return RecordCallbackUndo(&ToggleCallback, true, ref) != 0;
}

}  // namespace vel
