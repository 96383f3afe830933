#include "values/install.h"

#include "constructions/class_access.h"
#include "engine/construction_hooks.h"
#include "engine/undo_hooks.h"
#include "values/calculation.h"
#include "values/expression_objects.h"
#include "values/measurement.h"
#include "values/value_object.h"

namespace vel {
namespace {

// What expressions read of the objects they reference.
class ValueObjectAnswers : public ExpressionObjects {
 public:
  bool ReferenceValue(const GObj* obj, double* value) override {
    if (!IsValueObject(obj) || !obj->defined || !AsValueObject(obj)->valueDefined) return false;
    *value = AsValueObject(obj)->value;
    return true;
  }
  UnitPowers ReferenceUnits(const GObj* obj) override { return ValueObject::GetUnits(obj); }
  Expression* FunctionExpression(GObj* obj) override {
    if (obj == nullptr || obj->classIndex != kClassCalculation) return nullptr;
    Calculation* c = AsCalculation(obj);
    if (!IsFunctionKind(c->source.kind) || c->expression.tokens == nullptr) return nullptr;
    return &c->expression;
  }
  bool EvaluateSampledFunction(const GObj* obj, double x, double* value) override {
    if (obj == nullptr || obj->classIndex != kClassCalculation ||
        AsCalculation(obj)->expression.tokens != nullptr) {
      return false;
    }
    return Calculation::EvaluateAt(const_cast<GObj*>(obj), value, &x);
  }
};

ValueObjectAnswers g_answers;

bool ReadValue(const GObj* obj, double* value) {
  return g_answers.ReferenceValue(obj, value);
}

bool SameExpressionHook(const GObj* candidate, HeapHandle, void* initData) {
  return Calculation::SameExpression(candidate, initData);
}

bool GetParameterValue(const GObj* obj, double* value) {
  if (obj == nullptr || obj->classIndex != kClassCalculation || !IsParameterObject(obj)) {
    return false;
  }
  *value = AsValueObject(obj)->value;
  return true;
}

void SetParameterValue(GObj* obj, double value) {
  Parameter::SetValue(obj, false, value);
}

// The text layout of measurements and calculations (text category 2).
void LayoutValueText(GObj* obj) {
  if (IsValueObject(obj)) ValueObject::UpdateBounds(obj);
}

bool ValueTextAccepts(GObj* obj, int32_t kind) {
  return IsValueObject(obj) && (kind == 1 || kind == 2);
}

}  // namespace

void InstallValues() {
  InstallMeasurementClass();
  InstallCalculationClass();
  InstallExpressionObjects(&g_answers);

  ClassAccess access = Access();
  access.readValue = &ReadValue;
  SetClassAccess(access);

  ConstructionHooks hooks = Hooks();
  hooks.sameExpression = &SameExpressionHook;
  SetConstructionHooks(hooks);

  UndoHooks undo = GetUndoHooks();
  undo.getParameterValue = &GetParameterValue;
  undo.setParameterValue = &SetParameterValue;
  undo.valueTextAccepts = &ValueTextAccepts;
  undo.refreshValueText = &ValueObject::RefreshValueText;
  SetUndoHooks(undo);
  SetTextLayoutRoutine(2, &LayoutValueText);
}

}  // namespace vel
