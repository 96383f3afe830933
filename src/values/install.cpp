#include "values/install.h"

#include "constructions/class_access.h"
#include "constructions/install.h"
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

void (*g_otherLayout)(int32_t, GObj*) = nullptr;

void LayoutText(int32_t category, GObj* obj) {
  if (category == 2 && IsValueObject(obj)) {
    ValueObject::UpdateBounds(obj);
  } else if (g_otherLayout != nullptr) {
    g_otherLayout(category, obj);
  }
}

bool ValueTextAccepts(GObj* obj, int32_t kind) {
  return IsValueObject(obj) && (kind == 1 || kind == 2);
}

}  // namespace

void InstallValues() {
  InstallConstructions();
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
  if (undo.layoutText != &LayoutText) g_otherLayout = undo.layoutText;
  undo.layoutText = &LayoutText;
  undo.valueTextAccepts = &ValueTextAccepts;
  undo.refreshValueText = &ValueObject::RefreshValueText;
  SetUndoHooks(undo);
}

}  // namespace vel
