#include "values/calc_edit.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/engine_context.h"
#include "engine/genus_table.h"
#include "engine/recompute.h"
#include "engine/reserve_alloc.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"
#include "engine/undo_callback.h"
#include "values/calculation.h"
#include "values/derivative.h"
#include "values/value_object.h"

namespace vel {
namespace {

void RecomputeWithDependents(GObj* obj) {
  GObj** objects = CollectDependentsArray(obj);
  if (objects != nullptr) {
    RecomputeObjectArray(objects);
    FreeMemory(objects);
  } else {
    GObj::Recompute(obj, nullptr, true);
  }
}

// The records of one edit step: the function first, then its derivatives.
struct EditStep {
  Sketch* sketch = nullptr;
  std::vector<CalcEditRecord> records;
};

int32_t EditStepCallback(void* data, int32_t message, void* out) {
  auto* step = static_cast<EditStep*>(data);
  switch (message) {
    case kUndoMessageUndo:
    case kUndoMessageRedo: {
      // Undo swaps back last first, so a derivative never points at a
      // definition its function does not have yet.
      int32_t worst = 0;
      if (message == kUndoMessageUndo) {
        for (auto it = step->records.rbegin(); it != step->records.rend(); ++it) {
          worst = std::max(worst, SwapCalcEditUndo(&*it));
        }
      } else {
        for (CalcEditRecord& r : step->records) worst = std::max(worst, SwapCalcEditUndo(&r));
      }
      return worst;
    }
    case kUndoMessageDescribe:
      (void)out;  // the default name
      return 0;
    default:
      for (CalcEditRecord& r : step->records) FreeCalcEditUndo(&r);
      delete step;
      return 0;
  }
}

bool Contains(const std::vector<GObj*>& list, const GObj* obj) {
  return std::find(list.begin(), list.end(), obj) != list.end();
}

// Walks the dependents through functions (a function calling the edited
// one has the old definition inlined in its derivatives too).
void Collect(GObj* function, std::vector<GObj*>* visited, std::vector<GObj*>* out) {
  uint32_t count = 0;
  const uint32_t* items = SketchHeap::GetBlockData(function->dependents, &count);
  std::vector<GObj*> dependents;
  for (uint32_t i = 0; i < count && items != nullptr; ++i) {
    dependents.push_back(ObjectAt(static_cast<ObjRef>(items[i])));
  }
  for (GObj* d : dependents) {
    if (d == nullptr || !IsFunctionObject(d) || Contains(*visited, d)) continue;
    visited->push_back(d);
    if (GenusIsA(d->genus, kGenusDerivativeBase)) out->push_back(d);
    Collect(d, visited, out);
  }
}

}  // namespace

int32_t SwapCalcEditUndo(CalcEditRecord* record) {
  GObj* obj = ObjectAt(record->object);
  if (obj == nullptr || obj->classIndex != kClassCalculation) return 0;
  Calculation* c = AsCalculation(obj);
  const HeapHandle old = obj->parents;
  GObj::DetachFromParents(obj);
  obj->parents = 0;
  if (!GObj::SetParents(obj, record->parents)) {
    // SetParents freed the new list; the object keeps its own.
    record->parents = 0;
    GObj::SetParents(obj, old);
    return 100;
  }
  record->parents = old;
  std::swap(c->source, record->source);
  std::swap(c->expression, record->expression);
  std::swap(c->notationFlag, record->notationFlag);
  std::swap(obj->genus, record->genus);
  c->hasSampledData = c->expression.tokens == nullptr;
  Calculation::ReleaseProgram(obj);
  ValueObject::ClearLabelParts(obj);
  RecomputeWithDependents(obj);
  return 0;
}

void FreeCalcEditUndo(CalcEditRecord* record) {
  if (record == nullptr) return;
  SketchHeap::Free(&record->parents);
  FreeExpressionSource(&record->source);
  FreeExpression(&record->expression);
}

std::vector<GObj*> CollectDerivativeDependents(GObj* function) {
  std::vector<GObj*> out;
  std::vector<GObj*> visited;
  if (function != nullptr) Collect(function, &visited, &out);
  // In list order, so that a derivative is re-derived after the one it
  // derives from.
  std::vector<GObj*> ordered;
  Sketch* sketch = CurrentSketch();
  for (GObj* at = sketch != nullptr ? ObjectAt(sketch->firstObject) : nullptr; at != nullptr;
       at = ObjectAt(at->next)) {
    if (Contains(out, at)) ordered.push_back(at);
  }
  return ordered.size() == out.size() ? ordered : out;
}

int32_t EditFunctionDefinition(GObj* function, const ExpressionSource& source) {
  if (!IsFunctionObject(function)) return kStatusMalformed;
  auto* step = new (std::nothrow) EditStep;
  if (step == nullptr) return 100;
  step->sketch = CurrentSketch();
  auto fail = [&](int32_t code) {
    for (CalcEditRecord& r : step->records) FreeCalcEditUndo(&r);
    delete step;
    return code;
  };
  try {
    CalcEditRecord edit;
    edit.object = function->self;
    edit.source.kind = AsCalculation(function)->source.kind;
    if (!SetExpressionSourceTokens(&edit.source, source.tokens, source.count)) return fail(100);
    edit.notationFlag = AsCalculation(function)->notationFlag;
    edit.genus = function->genus;
    const int32_t parsed = ParseExpression(nullptr, &edit.parents, &edit.source, function->parents,
                                           &edit.expression, nullptr);
    if (parsed != kParseOk) {
      FreeCalcEditUndo(&edit);
      return fail(1000 + parsed);
    }
    step->records.push_back(edit);
  } catch (const std::bad_alloc&) {
    return fail(100);
  }
  const std::vector<GObj*> derivatives = CollectDerivativeDependents(function);

  // The function's new definition first: derivatives derive from it.
  if (SwapCalcEditUndo(&step->records[0]) != 0) return fail(100);
  for (GObj* d : derivatives) {
    CalcEditRecord record;
    record.object = d->self;
    HeapHandle derived = 0;
    GObj* f = ParentAt(d, 0);
    if (Derivative::DeriveSource(f, &record.source, &derived, false, nullptr) != 0) continue;
    const int32_t parsed =
        ParseExpression(f, &record.parents, &record.source, derived, &record.expression, nullptr);
    SketchHeap::Free(&derived);
    if (parsed != kParseOk) {
      FreeCalcEditUndo(&record);
      continue;
    }
    record.notationFlag = AsCalculation(f)->notationFlag;
    record.genus = kGenusApproximateDerivative;
    if (SwapCalcEditUndo(&record) != 0) {
      FreeCalcEditUndo(&record);
      continue;
    }
    try {
      step->records.push_back(record);
    } catch (const std::bad_alloc&) {
      SwapCalcEditUndo(&record);
      FreeCalcEditUndo(&record);
    }
  }
  // Pushed as done; when no record can be made the callback frees the step.
  if (!RecordCallbackUndo(&EditStepCallback, false, step)) return 100;
  return RegenerateDerivatives(derivatives);
}

}  // namespace vel
