/*
 * Connects the value classes to the engine by filling class entries, evaluator pointers of
 * constraint rows, services and hook slots with functions from this library. InstallValues runs
 * the installers of the single classes first and then sets the hooks one by one. Most hooks are
 * small adapters that test the class of an object before casting it, and report failure or do
 * nothing for objects of another class. A single answers object serves both the expressions and
 * the hook that reads a value, so both apply the same test of whether a value exists.
 */
#include "values/install.h"

#include "constructions/analytic_text.h"
#include "constructions/class_access.h"
#include "constructions/number_writer.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/undo_hooks.h"
#include "values/calculation.h"
#include "values/expression_objects.h"
#include "values/function_plot.h"
#include "values/iteration.h"
#include "values/locus_evaluation.h"
#include "values/locus_path.h"
#include "values/measurement.h"
#include "values/number_display.h"
#include "values/number_format.h"
#include "values/picture_alpha_scan.h"
#include "values/table_class.h"
#include "values/table_entries.h"
#include "values/transformed_picture_eval.h"
#include "values/value_object.h"

namespace vel {
namespace {

// What expressions read of the objects they reference.
class ValueObjectAnswers : public ExpressionObjects {
 public:
  // A value counts only if the object is defined and its own value is defined too. On false the
  // output is left as it was.
  bool ReferenceValue(const GObj* obj, double* value) override {
    if (!IsValueObject(obj) || !obj->defined || !AsValueObject(obj)->valueDefined) return false;
    *value = AsValueObject(obj)->value;
    return true;
  }
  UnitPowers ReferenceUnits(const GObj* obj) override { return ValueObject::GetUnits(obj); }
  // Returns a pointer into the calculation itself, not a copy. A function without expression
  // tokens gives null here and is answered by EvaluateSampledFunction instead.
  Expression* FunctionExpression(GObj* obj) override {
    if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return nullptr;
    Calculation* c = AsCalculation(obj);
    if (!IsFunctionKind(c->source.kind) || c->expression.tokens == nullptr) return nullptr;
    return &c->expression;
  }
  // Refuses functions that have expression tokens, so it never competes with FunctionExpression.
  // The inner call needs its vel:: prefix: the bare name would find this member and recurse
  // without end.
  bool EvaluateSampledFunction(const Sketch& sketch, const GObj* obj, double x,
                               double* value) override {
    if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation ||
        AsCalculation(obj)->expression.tokens != nullptr) {
      return false;
    }
    // Without an expression the samples answer; no sketch is read.
    return vel::EvaluateSampledFunction(sketch, obj, x, value);
  }
};

// Has static lifetime because the service is installed with its address.
ValueObjectAnswers g_answers;

bool ReadValue(const GObj* obj, double* value) {
  return g_answers.ReferenceValue(obj, value);
}

// Drops the parameter handle: the comparison needs just the candidate and the init data.
bool SameExpressionHook(const GObj* candidate, HeapHandle, void* initData) {
  return Calculation::SameExpression(candidate, initData);
}

// Tests that the object is a parameter but not whether its value is defined, unlike
// ReferenceValue; the stored number is returned either way.
bool GetParameterValue(Sketch&, const GObj* obj, double* value) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation || !IsParameterObject(obj)) {
    return false;
  }
  *value = AsValueObject(obj)->value;
  return true;
}

void SetParameterValue(Sketch& sketch, GObj* obj, double value) {
  Parameter::SetValue(sketch, obj, false, value);
}

// The text layout of measurements and calculations (text category 2).
void LayoutValueText(Sketch&, GObj* obj) {
  if (IsValueObject(obj)) ValueObject::UpdateBounds(obj);
}

// The number writer of coordinate and equation texts.
static_assert(kNumberSlotCount <= kAnalyticNumberStride,
              "a number of an analytic text must fit between its letter and the next");

void WriteNumber(double x, int32_t slot, std::vector<TextNode*>* nodes, int32_t precision,
                 int32_t context) {
  SetNumberText(x, slot, nodes, precision, context);
}

// When no fraction of pi is found the nodes stay untouched, so the caller can still write the
// number in plain form.
bool WritePiForm(double x, int32_t slot, std::vector<TextNode*>* nodes) {
  int32_t numerator = 0;
  int32_t denominator = 0;
  bool negative = false;
  if (!FindPiFraction(x, &numerator, &denominator, &negative)) return false;
  SetPiFractionText(slot, nodes, negative, numerator, denominator);
  return true;
}

// The form handed out is the kind of the function's source. Null and calculations that are no
// functions give false and leave the output alone.
bool FunctionPlotForm(const GObj* obj, int32_t* form) {
  if (!IsFunctionObject(obj)) return false;
  *form = AsCalculation(obj)->source.kind;
  return true;
}

// A table decides for itself. Other value objects take just the entry and restore requests, and
// objects that are neither are refused.
bool ValueTextAccepts(Sketch& sketch, GObj* obj, int32_t kind) {
  if (IsTable(obj)) return TableMayRecord(sketch, obj, kind);
  return IsValueObject(obj) && (kind == kValueTextRequestEntry || kind == kValueTextRequestRestore);
}

// Loci and plots: the evaluators of their rows and the path row they share.
void InstallLociAndPlots(Modules& modules) {
  for (int32_t row : {42, 108, 115})
    MutableConstraint(row)->Evaluate = &LocusEvaluation::EvaluateRow;
  // The three plot rows share one evaluator, which must therefore tell them apart itself.
  for (int32_t row : {86, 121, 122}) MutableConstraint(row)->Evaluate = &FunctionPlot::Evaluate;
  MutableConstraint(ConstraintRow::TransformPicture)->Evaluate =
      &TransformedPictureEvaluation::Evaluate;
  MutableConstraint(ConstraintRow::TransformPoint)->Evaluate = &TransformPoint::Evaluate;
  InstallLocusPathRow(modules);
}

}  // namespace

void InstallValues(Modules& modules) {
  InstallMeasurementClass();
  InstallCalculationClass(modules);
  modules.Service<ExpressionObjects>().Install(&g_answers);
  InstallLociAndPlots(modules);
  InstallIteration(modules);
  InstallTableClass(modules);
  InstallPictureAlphaScan(modules);

  modules.Hooks<ClassAccess>().Set(&ClassAccess::readValue, &ReadValue);
  modules.Hooks<ClassAccess>().Set(&ClassAccess::functionPlotForm, &FunctionPlotForm);

  // The hook passes a sketch the comparison does not use, so the lambda drops it. It captures
  // nothing, which lets the unary plus turn it into a plain function pointer.
  modules.Hooks<ConstructionHooks>().Set(
      &ConstructionHooks::sameExpression,
      +[](const Sketch&, const GObj* candidate, HeapHandle params, void* initData) {
        return SameExpressionHook(candidate, params, initData);
      });

  HookSlot<UndoHooks>& undo = modules.Hooks<UndoHooks>();
  undo.Set(&UndoHooks::getParameterValue, &GetParameterValue);
  undo.Set(&UndoHooks::setParameterValue, &SetParameterValue);
  undo.Set(&UndoHooks::valueTextAccepts, &ValueTextAccepts);
  undo.Set(
      &UndoHooks::refreshValueText,
      +[](Sketch& sketch, GObj* obj) { ValueObject::RefreshValueText(sketch, obj); });
  // The parts of the label are cleared before the recompute, so it starts without those of the old
  // text. Objects whose givenIndex is not -1 only lose the parts and are not recomputed here.
  undo.Set(
      &UndoHooks::labelTextSwapped, +[](Sketch& sketch, GObj* obj) {
        if (!IsValueObject(obj)) return;
        ValueObject::ClearLabelParts(obj);
        if (obj->givenIndex == -1) GObj::Recompute(sketch, obj, nullptr, true);
      });
  modules.Hooks<TextLayoutRoutines>().Set(&TextLayoutRoutines::value, &LayoutValueText);

  // Both routines are set before the record is installed as a whole, unlike the hooks above, which
  // are set slot by slot.
  NumberWriter writer;
  writer.write = &WriteNumber;
  writer.writePiForm = &WritePiForm;
  modules.Hooks<NumberWriter>().Install(writer);
}

}  // namespace vel
