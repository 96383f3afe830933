/*
 * Carries precision, display mode and, for parameters, the value and edit box between a value
 * object and the Value page. Load decides which fields are visible, and Store writes back what
 * differs, then refreshes the object and its dependents once at the end. Nothing is previewed, so
 * Release has nothing to undo. The two mapping functions near the end convert between display
 * modes and radio button places.
 */
#include "properties/value_page_row.h"

#include <algorithm>

#include "engine/base/genus.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "properties/properties_run.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace {

constexpr int32_t kShownEnabled = kFieldEnabled | kFieldShown;
// The custom name has no button: it waits past the three.
constexpr int32_t kParkedButton = 4;

void InitValuePageFields(DialogField* block) {
  block[kValueFieldPrecision].kind = kFieldSelection;
  block[kValueFieldPrecision].flags = kShownEnabled;
  block[kValueFieldPrecision].upper = kMaxPrecision;
  block[kValueFieldDisplay].kind = kFieldRadioGroup;
  block[kValueFieldDisplay].flags = kShownEnabled;
  // The range reaches past the three visible buttons so that the parked place for a custom name is
  // still a valid value.
  block[kValueFieldDisplay].upper = kParkedButton;
  block[kValueFieldParameter].kind = kFieldReal;
  block[kValueFieldParameter].flags = 0;
  block[kValueFieldUnitKind].kind = kFieldRadioGroup;
  block[kValueFieldUnitKind].flags = 0;
  block[kValueFieldUnitKind].upper = 2;
  block[kValueFieldEditBox].kind = kFieldCheckBox;
  block[kValueFieldEditBox].flags = 0;
}

void Load(GObj* obj, DialogField* block) {
  const ValueObject* v = AsValueObject(obj);
  block[kValueFieldPrecision].value.i = std::clamp(v->precision, 0, kMaxPrecision);
  // The block holds the display mode itself, not a button place; Store reads it back the same way,
  // without DisplayModeOfButton.
  block[kValueFieldDisplay].value.i = v->displayMode;
  const bool parameter = IsParameterObject(obj);
  block[kValueFieldParameter].flags = parameter ? kShownEnabled : 0;
  block[kValueFieldEditBox].flags = parameter ? kShownEnabled : 0;
  // The unit kind stays hidden even for a parameter. Its value is filled in below, but Store does
  // not read it.
  block[kValueFieldUnitKind].flags = 0;
  if (!parameter) return;
  block[kValueFieldParameter].value.d = v->value;
  block[kValueFieldUnitKind].value.i = ParameterUnitKind(obj);
  block[kValueFieldEditBox].value.i = AsCalculation(obj)->editableInPlace != 0 ? 1 : 0;
}

void Store(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  ValueObject* v = AsValueObject(obj);
  bool changed = false;
  bool relabel = false;
  // These copies of the old values must be taken before any assignment below, or undo would have
  // nothing to go back to.
  run.KeepField(obj, &v->precision, sizeof v->precision);
  run.KeepField(obj, &v->displayMode, sizeof v->displayMode);
  if (IsParameterObject(obj)) {
    Calculation* c = AsCalculation(obj);
    run.KeepField(obj, &c->editableInPlace, sizeof c->editableInPlace);
    const int32_t editBox = block[kValueFieldEditBox].value.i != 0 ? 1 : 0;
    if (editBox != c->editableInPlace) {
      c->editableInPlace = editBox;
      relabel = true;
    }
    const double typed = block[kValueFieldParameter].value.d;
    if (typed != v->value) {
      // The third argument is false in a tool's sketch and for the undo-exempt object, the two
      // cases in which no undo is recorded.
      Parameter::SetValue(sketch, obj, !run.InToolSketch() && obj != run.UndoExempt(), typed);
      changed = true;
    }
  }
  // Clamped before the comparison, so a stored precision outside the range counts as a change and
  // is corrected on OK.
  const int32_t precision = std::clamp(block[kValueFieldPrecision].value.i, 0, kMaxPrecision);
  if (precision != v->precision) {
    v->precision = precision;
    relabel = true;
  }
  const int32_t mode = block[kValueFieldDisplay].value.i;
  // Only the three modes with a button are accepted. A custom name loaded from the object
  // therefore stays as it was unless another mode is picked.
  if (mode != v->displayMode &&
      (mode == kDisplayDescription || mode == kDisplayValueOnly || mode == kDisplayLabel)) {
    ValueObject::SetDisplayMode(sketch, obj, mode);
    changed = true;
  }
  if (relabel) {
    // The number and the entry box are parts of the label.
    ValueObject::ClearLabelParts(v);
    changed = true;
  }
  if (changed && !run.InToolSketch()) {
    // Invalidated on both sides of the recompute because the label may change size: first the area
    // it covered, then the area it covers now.
    InvalidateObject(sketch, obj);
    GObj::Recompute(sketch, obj, nullptr, true);
    InvalidateObject(sketch, obj);
    // Captions and calculations that show the value show its new form.
    GObj::RecomputeDependents(sketch, obj);
  }
}

void TransferValuePage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  if (mode == PageTransfer::Load) Load(obj, block);
  if (mode == PageTransfer::Store) Store(run, obj, block);
}

}  // namespace

// Gives 1 for an angle, 2 for a distance and 0 for everything else, null included.
int32_t ParameterUnitKind(const GObj* parameter) {
  if (parameter == nullptr) return 0;
  if (GenusIsA(parameter->genus, Genus::AngleParameter) != 0) return 1;
  if (GenusIsA(parameter->genus, Genus::DistanceParameter) != 0) return 2;
  return 0;
}

// Modes not named here are taken to equal their button place. DisplayModeOfButton is the inverse:
// a custom name goes to 4 and comes back from 4.
int32_t DisplayModeButton(int32_t mode) {
  switch (mode) {
    case kDisplayLabel:
      return 2;
    case kDisplayCustomName:
      return kParkedButton;
    default:
      return mode;
  }
}

int32_t DisplayModeOfButton(int32_t index) {
  switch (index) {
    case 2:
      return kDisplayLabel;
    case kParkedButton:
      return kDisplayCustomName;
    default:
      return index;
  }
}

PropertyPageRow ValuePageRow() {
  return {&TransferValuePage, &InitValuePageFields, nullptr};
}

}  // namespace vel
