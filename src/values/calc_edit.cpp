/*
 * Puts a new definition into a calculation or function as one history step and carries the effects
 * on to its dependents. RecordCalcEditUndo is where the edits meet: the function edits here parse
 * a definition and pass it on, and the installed hook passes on one it was given. It swaps the
 * definition in, re-derives the derivatives, collects a record for each swap in an EditStep and
 * hands that to the history with EditStepCallback. A record holds whichever definition its object
 * does not have, so undo, redo and freeing work on the same records.
 */
#include "values/calc_edit.h"

#include <algorithm>
#include <new>
#include <utility>

#include "constructions/locus_setup.h"
#include "constructions/plot_domain_undo.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/services/sketch_defaults.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_callback.h"
#include "engine/strings/messages.h"
#include "values/calculation.h"
#include "values/derivative.h"
#include "values/value_object.h"

namespace vel {
namespace {

void RecomputeWithDependents(Sketch& sketch, GObj* obj) {
  GObj** objects = CollectDependentsArray(sketch, obj);
  // Without a dependents array the object itself is still recomputed, so its value matches the new
  // definition.
  if (objects != nullptr) {
    RecomputeObjectArray(sketch, objects);
    FreeMemory(objects);
  } else {
    GObj::Recompute(sketch, obj, nullptr, true);
  }
}
constexpr int32_t kMessageUnitWarning = 128;

// The records of one edit step: the function first, then its derivatives.
// The step belongs to its sketch's history, which hands that sketch to
// it whenever the step is performed or freed.
struct EditStep {
  std::vector<CalcEditRecord> records;
  // A function changing its kind: its plots' domains, swapped after the
  // definitions (before them when undoing).
  std::vector<PlotDomainUndo> domains;
  // The unit warning shows on the step's first performance only.
  bool warnUnits = false;
};

struct Units {
  int32_t angle = 0;
  int32_t length = 0;
  int32_t mixed = 0;
  bool operator==(const Units&) const = default;
};

// Reads the units cached in the expression, so a snapshot for comparison must be taken before the
// definition is swapped. The object must be a calculation.
Units UnitsOf(const GObj* obj) {
  const Expression& e = AsCalculation(obj)->expression;
  return {e.anglePower, e.lengthPower, e.mixed};
}

bool IsPlainCalculation(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Calculation &&
         AsCalculation(obj)->source.kind == kExprCalculation;
}

// What follows a swap of the step's first object: its units decide its
// genus and precision; a change of units reaches its dependents.
void AfterSwap(Sketch& sketch, EditStep* step, GObj* obj, const Units& before) {
  // The units in `before` are the caller's snapshot from ahead of the swap; comparing after it
  // would find no difference.
  bool changed = false;
  if (IsPlainCalculation(obj)) {
    const Units after = UnitsOf(obj);
    // Going from mixed to mixed counts as no change even when the powers differ. Here the genus is
    // set again but the precision stays.
    if (after == before || (after.mixed != 0 && before.mixed != 0)) {
      ClassifyCalculationUnits(obj);
    } else {
      ReclassifyDependentUnits(sketch, obj);
      changed = true;
    }
    if (Calculation::IsParameter(obj) && AsCalculation(obj)->motion.keyIncrement == 0) {
      Parameter::InitMotionDefaults(&sketch, obj, -1);
    }
  }
  ValueObject::RefreshValueText(sketch, obj);
  if (changed && step->warnUnits) {
    step->warnUnits = false;
    ShowEngineMessage(kMessageUnitWarning, 0);
  }
  // Cleared even when the units stayed the same, so a later redo of this step cannot show the
  // message.
  step->warnUnits = false;
}

// The history's entry into a step; `data` is the EditStep that RecordCalcEditUndo registered. Undo
// and redo run the same exchanges in opposite order, and what they return is the largest code of
// the definition swaps.
int32_t EditStepCallback(Sketch& sketch, void* data, int32_t message, void* out) {
  auto* step = static_cast<EditStep*>(data);
  switch (message) {
    case kUndoMessageUndo:
    case kUndoMessageRedo: {
      // Undo swaps back last first, so a derivative never points at a
      // definition its function does not have yet.
      int32_t worst = 0;
      // The first record is the edited object itself. Its units are read before anything moves,
      // because AfterSwap compares against them.
      GObj* first = step->records.empty() ? nullptr : sketch.At(step->records[0].object);
      const Units before = IsPlainCalculation(first) ? UnitsOf(first) : Units{};
      if (message == kUndoMessageUndo) {
        for (auto it = step->domains.rbegin(); it != step->domains.rend(); ++it) {
          SwapPlotDomain(sketch, &*it);
        }
        for (auto it = step->records.rbegin(); it != step->records.rend(); ++it) {
          // A failed swap does not stop the others; its 100 outlasts the zeros of the rest.
          worst = std::max(worst, SwapCalcEditUndo(sketch, &*it));
        }
      } else {
        for (CalcEditRecord& r : step->records) {
          worst = std::max(worst, SwapCalcEditUndo(sketch, &r));
        }
        for (PlotDomainUndo& d : step->domains) SwapPlotDomain(sketch, &d);
      }
      if (first != nullptr) AfterSwap(sketch, step, first, before);
      return worst;
    }
    case kUndoMessageDescribe:
      (void)out;  // the default name
      return 0;
    default:
      // Messages other than undo, redo and describe release the step: first the definitions its
      // records hold, then the step. `data` is dangling afterwards.
      for (CalcEditRecord& r : step->records) FreeCalcEditUndo(sketch, &r);
      delete step;
      return 0;
  }
}

bool Contains(const std::vector<GObj*>& list, const GObj* obj) {
  return std::find(list.begin(), list.end(), obj) != list.end();
}

// Walks the dependents through functions (a function calling the edited
// one has the old definition inlined in its derivatives too).
void Collect(const Sketch& sketch, GObj* function, std::vector<GObj*>* visited,
             std::vector<GObj*>* out) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(function->dependents, &count);
  // The objects are copied out of the heap block first, so the recursion below does not lean on a
  // pointer into the heap.
  std::vector<GObj*> dependents;
  for (uint32_t i = 0; i < count && items != nullptr; ++i) {
    dependents.push_back(sketch.At(static_cast<ObjRef>(items[i])));
  }
  for (GObj* d : dependents) {
    // The visited list keeps a function reached along two paths from being walked or reported
    // twice, and ends the walk on a cycle.
    if (d == nullptr || !IsFunctionObject(d) || Contains(*visited, d)) continue;
    visited->push_back(d);
    // Only derived functions are reported, but the walk goes on through other functions too: with
    // g calling f, a derivative of g is found from f.
    if (GenusIsA(d->genus, Genus::DerivedFunction)) out->push_back(d);
    Collect(sketch, d, visited, out);
  }
}

// The default domains of the new kind for the function's plots, as the
// plots plan them; false out of memory.
bool PlanDomainResets(const Sketch& sketch, GObj* function, int32_t kind,
                      std::vector<PlotDomainUndo>* out) {
  uint32_t size = 0;
  // Called twice: this pass only yields the byte size, the next one writes that many bytes through
  // the cursor. A zero count means there is nothing to reset, which is a success.
  if (PlotPlanDomainResets(sketch, function, nullptr, kind, &size) == 0) return true;
  try {
    std::vector<uint8_t> bytes(size);
    uint8_t* cursor = bytes.data();
    PlotPlanDomainResets(sketch, function, &cursor, kind, nullptr);
    // Records lie back to back, each with its payload 4 bytes in; the bound stops before a partial
    // record at the end.
    for (uint32_t at = 0; at + kPlotDomainUndoBytes <= size; at += kPlotDomainUndoBytes) {
      PlotDomainUndo record;
      if (ReadPlotDomainUndo(bytes.data() + at + 4, kPlotDomainUndoPayload, &record)) {
        out->push_back(record);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

// Its own inverse: a second call with the same record puts the first definition back.
// RecordCalcEditUndo relies on that to take back a derivative it could not store.
int32_t SwapCalcEditUndo(Sketch& sketch, CalcEditRecord* record) {
  GObj* obj = sketch.At(record->object);
  // An object that is gone or no longer a calculation counts as success, with the record left
  // untouched, so the rest of a step can go on.
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return 0;
  Calculation* c = AsCalculation(obj);
  // The old list is held aside and the object detached while that list still names its parents.
  // Only then can SetParents attach the new ones.
  const HeapHandle old = obj->parents;
  GObj::DetachFromParents(sketch, obj);
  obj->parents = 0;
  if (!GObj::SetParents(sketch, obj, record->parents)) {
    // SetParents freed the new list; the object keeps its own.
    record->parents = 0;
    GObj::SetParents(sketch, obj, old);
    return 100;
  }
  // From here the record owns the old parent list, and FreeCalcEditUndo will free that one and not
  // the object's.
  record->parents = old;
  std::swap(c->source, record->source);
  std::swap(c->expression, record->expression);
  std::swap(c->notationFlag, record->notationFlag);
  std::swap(obj->genus, record->genus);
  // A derivative and a function read off a picture keep their own rows.
  if (RowOf(*obj) != ConstraintRow::Derivative && RowOf(*obj) != ConstraintRow::HeightFunction) {
    // The row follows from the definition: no parents gives Free, parents with a calculation
    // source gives Calculation, parents with another kind gives Function.
    const int32_t row = obj->parents == 0                    ? ToIndex(ConstraintRow::Free)
                        : c->source.kind == kExprCalculation ? ToIndex(ConstraintRow::Calculation)
                                                             : ToIndex(ConstraintRow::Function);
    if (row != obj->row) {
      obj->row = row;
      // Raised only when the row really differs, so an edit that keeps the row leaves the stamp
      // alone.
      ++sketch.structureStamp;
    }
  }
  // An object without expression tokens is one defined by data; its flag must follow the swapped
  // expression.
  c->hasSampledData = c->expression.tokens == nullptr;
  // The program and label parts go with the definition just swapped out, so both are dropped
  // before the recompute.
  Calculation::ReleaseProgram(obj);
  ValueObject::ClearLabelParts(obj);
  RecomputeWithDependents(sketch, obj);
  return 0;
}

// Releases the parent list, source and expression, but not the record itself, which may sit in a
// step's vector or on the stack.
void FreeCalcEditUndo(Sketch& sketch, CalcEditRecord* record) {
  if (record == nullptr) return;
  sketch.heap.Free(&record->parents);
  FreeExpressionSource(&record->source);
  FreeExpression(&record->expression);
}

std::vector<GObj*> CollectDerivativeDependents(const Sketch& sketch, GObj* function) {
  std::vector<GObj*> out;
  std::vector<GObj*> visited;
  if (function != nullptr) Collect(sketch, function, &visited, &out);
  // In list order, so that a derivative is re-derived after the one it
  // derives from.
  std::vector<GObj*> ordered;
  for (GObj* at = sketch.At(sketch.firstObject); at != nullptr; at = sketch.At(at->next)) {
    if (Contains(out, at)) ordered.push_back(at);
  }
  // If some gathered derivative was not met on the object list, the unordered result is returned
  // rather than a shorter one.
  return ordered.size() == out.size() ? ordered : out;
}

// Takes only the tokens from `source`; the kind and notation flag come from the function. The
// caller keeps its source, since the tokens are set into the record's own.
int32_t EditFunctionDefinition(Sketch& sketch, GObj* function, const ExpressionSource& source) {
  if (!IsFunctionObject(function)) return kStatusMalformed;
  CalcEditRecord edit;
  edit.source.kind = AsCalculation(function)->source.kind;
  if (!SetExpressionSourceTokens(&edit.source, source.tokens, source.count)) return 100;
  edit.notationFlag = AsCalculation(function)->notationFlag;
  const int32_t parsed = ParseExpression(&sketch, nullptr, &edit.parents, &edit.source,
                                         function->parents, &edit.expression, nullptr);
  if (parsed != kParseOk) {
    FreeCalcEditUndo(sketch, &edit);
    // The offset keeps parse errors apart from the plain 100 for lack of memory: parse code 3
    // comes back as 1003.
    return 1000 + parsed;
  }
  return RecordCalcEditUndo(sketch, function, &edit);
}

int32_t ToggleFunctionYEquals(Sketch& sketch, GObj* function) {
  if (!IsFunctionObject(function)) return kStatusMalformed;
  const Calculation* c = AsCalculation(function);
  CalcEditRecord edit;
  edit.source.kind = c->source.kind;
  edit.notationFlag = c->notationFlag != 0 ? 0 : 1;
  if (c->source.tokens != nullptr &&
      !SetExpressionSourceTokens(&edit.source, c->source.tokens, c->source.count)) {
    return 100;
  }
  if (c->expression.tokens == nullptr) {
    // Defined by data: the same parents, no expression.
    if (sketch.heap.CopyBlock(function->parents, &edit.parents) == 0) {
      FreeCalcEditUndo(sketch, &edit);
      return 100;
    }
  } else {
    // Parsing the copied tokens again gives the record a parent list and expression of its own.
    // Sharing the function's would have both sides free them.
    const int32_t parsed = ParseExpression(&sketch, nullptr, &edit.parents, &edit.source,
                                           function->parents, &edit.expression, nullptr);
    if (parsed != kParseOk) {
      FreeCalcEditUndo(sketch, &edit);
      return 1000 + parsed;
    }
  }
  return RecordCalcEditUndo(sketch, function, &edit);
}

// The shared path of the edits. The order matters: derivatives and domain resets are worked out on
// the old definition, the object is swapped, its units settled, the domains swapped, and then the
// derivatives are derived again.
int32_t RecordCalcEditUndo(Sketch& sketch, GObj* obj, CalcEditRecord* definition) {
  if (definition == nullptr) return kStatusMalformed;
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) {
    FreeCalcEditUndo(sketch, definition);
    return kStatusMalformed;
  }
  auto* step = new (std::nothrow) EditStep;
  if (step == nullptr) {
    FreeCalcEditUndo(sketch, definition);
    return 100;
  }
  // With the present genus in the record, the swap leaves the genus as it is; AfterSwap then sets
  // it for a plain calculation.
  definition->object = obj->self;
  definition->genus = obj->genus;
  try {
    // The step's copy now holds the lists, so the caller's record is emptied at once; otherwise
    // both would free them.
    step->records.push_back(*definition);
    *definition = CalcEditRecord{};
  } catch (const std::bad_alloc&) {
    FreeCalcEditUndo(sketch, definition);
    delete step;
    return 100;
  }
  const bool function = IsFunctionObject(obj);
  const std::vector<GObj*> derivatives =
      function ? CollectDerivativeDependents(sketch, obj) : std::vector<GObj*>{};
  const int32_t newKind = step->records[0].source.kind;
  // Only a change from one function kind to another needs new domains. The new kind is passed in
  // because the function still has its old one.
  if (function && IsFunctionKind(newKind) && newKind != AsCalculation(obj)->source.kind &&
      !PlanDomainResets(sketch, obj, newKind, &step->domains)) {
    for (CalcEditRecord& r : step->records) FreeCalcEditUndo(sketch, &r);
    delete step;
    return 100;
  }

  // The object's new definition first: derivatives derive from it.
  const Units before = IsPlainCalculation(obj) ? UnitsOf(obj) : Units{};
  // A failed swap has left the object as it was, so the step can simply be freed.
  if (SwapCalcEditUndo(sketch, &step->records[0]) != 0) {
    for (CalcEditRecord& r : step->records) FreeCalcEditUndo(sketch, &r);
    delete step;
    return 100;
  }
  step->warnUnits = true;
  AfterSwap(sketch, step, obj, before);
  for (PlotDomainUndo& d : step->domains) SwapPlotDomain(sketch, &d);
  for (GObj* d : derivatives) {
    CalcEditRecord record;
    record.object = d->self;
    HeapHandle derived = 0;
    // The first parent is the function this one derives from. When that is itself a derivative,
    // list order has normally given it its new definition already.
    GObj* f = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(d->parents, 0)));
    if (Derivative::DeriveSource(sketch, f, &record.source, &derived, false, nullptr) != 0) {
      // A derivative that cannot be derived or parsed keeps its present definition and gets no
      // record, while the others go on.
      continue;
    }
    const int32_t parsed = ParseExpression(&sketch, f, &record.parents, &record.source, derived,
                                           &record.expression, nullptr);
    sketch.heap.Free(&derived);
    if (parsed != kParseOk) {
      FreeCalcEditUndo(sketch, &record);
      continue;
    }
    record.notationFlag = AsCalculation(f)->notationFlag;
    record.genus = ToIndex(Genus::ApproximateDerivative);
    if (SwapCalcEditUndo(sketch, &record) != 0) {
      FreeCalcEditUndo(sketch, &record);
      continue;
    }
    try {
      step->records.push_back(record);
    } catch (const std::bad_alloc&) {
      // Without a record undo could not restore this derivative, so the swap is reversed and the
      // new definition freed.
      SwapCalcEditUndo(sketch, &record);
      FreeCalcEditUndo(sketch, &record);
    }
  }
  // Pushed as done; when no record can be made the callback frees the step.
  if (!RecordCallbackUndo(sketch, &EditStepCallback, false, step)) return 100;
  // Runs after the step is recorded, so a failure here is reported while the edit stays in the
  // history.
  return derivatives.empty() ? 0 : RegenerateDerivatives(sketch, derivatives);
}

// Works down the dependents depth first. A calculation is followed further only when its inferred
// units really changed, which keeps the walk from spreading through unaffected ones.
bool ReclassifyDependentUnits(Sketch& sketch, GObj* calculation) {
  if (!IsPlainCalculation(calculation)) return false;
  Calculation* c = AsCalculation(calculation);
  const Expression& e = c->expression;
  // Mixed units have no powers to choose by, so they take a fixed entry of the sketch's
  // precisions.
  c->precision = e.mixed != 0 ? sketch.defaults.precisions[2]
                              : PrecisionForUnits(sketch, e.lengthPower, e.anglePower);
  ClassifyCalculationUnits(calculation);
  ValueObject::RefreshValueText(sketch, calculation);
  bool changed = false;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(calculation->dependents, &count);
  std::vector<GObj*> dependents;
  for (uint32_t i = 0; i < count && items != nullptr; ++i) {
    if (GObj* d = sketch.At(static_cast<ObjRef>(items[i]))) dependents.push_back(d);
  }
  for (GObj* d : dependents) {
    if (ClassOf(d) == ObjectClass::Calculation && RowOf(*d) == ConstraintRow::Calculation) {
      // If a length becomes a squared length, a dependent that triples it changes power from 1 to
      // 2 and is followed; one dividing it by itself stays at 0 and is not.
      const Units before = UnitsOf(d);
      InferExpressionUnits(&sketch, &AsCalculation(d)->expression, d->parents, nullptr);
      if (!(UnitsOf(d) == before)) {
        ReclassifyDependentUnits(sketch, d);
        changed = true;
      }
    } else if (IsFunctionObject(d)) {
      // A function's own units do not change; those calling it might.
      uint32_t n = 0;
      const uint32_t* callers = sketch.heap.GetBlockData(d->dependents, &n);
      std::vector<GObj*> next;
      for (uint32_t i = 0; i < n && callers != nullptr; ++i) {
        if (GObj* o = sketch.At(static_cast<ObjRef>(callers[i]))) next.push_back(o);
      }
      for (GObj* o : next) {
        if (IsPlainCalculation(o) && RowOf(*o) == ConstraintRow::Calculation) {
          const Units before = UnitsOf(o);
          InferExpressionUnits(&sketch, &AsCalculation(o)->expression, o->parents, nullptr);
          if (!(UnitsOf(o) == before)) {
            ReclassifyDependentUnits(sketch, o);
            changed = true;
          }
        }
      }
    } else if (const ConstraintDesc* row = GetConstraint(d->row);
               row != nullptr && (row->rowFlags & kRowUnitsChange) != 0) {
      // Such a row has no units to infer here; its flag alone makes the caller report a change.
      changed = true;
    }
  }
  return changed;
}

void InstallCalcEditOperation(Modules& modules) {
  modules.Hooks<ExpressionEditHook>().Install(
      {[](Sketch& sketch, GObj* obj, HeapHandle parents, ExpressionSource* source,
          Expression* expression) {
        CalcEditRecord definition;
        // Ownership moves into the record: the caller's source and expression are emptied after
        // copying, and RecordCalcEditUndo frees or keeps the contents on each path.
        definition.parents = parents;
        if (source != nullptr) {
          definition.source = *source;
          *source = ExpressionSource{};
        }
        if (expression != nullptr) {
          definition.expression = *expression;
          *expression = Expression{};
        }
        definition.notationFlag = obj != nullptr && ClassOf(obj) == ObjectClass::Calculation
                                      ? AsCalculation(obj)->notationFlag
                                      : 0;
        return RecordCalcEditUndo(sketch, obj, &definition);
      }});
}

}  // namespace vel
