#include "properties/function_page_row.h"

#include <algorithm>

#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "properties/properties_run.h"
#include "values/calc_edit.h"
#include "values/calculation.h"
#include "values/sampled_function.h"

namespace vel {
namespace {

// The "y=" box has no limits: its upper word keeps the smoothing the
// object had when the page loaded, for Cancel.
constexpr int32_t kLoadedLevelField = kFunctionFieldYEquals;

void InitFunctionPageFields(DialogField* block) {
  block[kFunctionFieldSmoothing].kind = kFieldInteger;
  block[kFunctionFieldSmoothing].flags = kFieldEnabled | kFieldShown | 0x4 | 0x8;
  block[kFunctionFieldSmoothing].lower = 0;
  block[kFunctionFieldSmoothing].upper = kMaxSmoothing;
  block[kFunctionFieldYEquals].kind = kFieldCheckBox;
  block[kFunctionFieldYEquals].flags = kFieldEnabled | kFieldShown;
}

int32_t LevelOf(const Sketch& sketch, const GObj* obj) {
  int32_t level = 0;
  return SampledFunction::GetSmoothing(sketch, obj, &level) ? level : 0;
}

// Writes the function with or without "y=", its caption built again;
// in a tool's sketch straight into the object.
void ToggleYEquals(PropertiesRun& run, GObj* obj) {
  if (!run.InToolSketch() && obj != run.UndoExempt()) {
    ToggleFunctionYEquals(run.RunSketch(), obj);
    return;
  }
  Calculation* c = AsCalculation(obj);
  c->notationFlag = c->notationFlag != 0 ? 0 : 1;
  ValueObject::ClearLabelParts(obj);
  if (!run.InToolSketch()) GObj::Recompute(run.RunSketch(), obj, nullptr, true);
}

// The object takes the level when it differs; its plot follows.
void ApplyLevel(PropertiesRun& run, GObj* obj, int32_t level) {
  Sketch& sketch = run.RunSketch();
  level = std::clamp(level, 0, kMaxSmoothing);
  if (!SampledFunction::SetSmoothing(sketch, level, obj)) return;
  if (IsToolGiven(sketch, obj) || run.InToolSketch()) return;
  GObj::Recompute(sketch, obj, nullptr, true);
  GObj::RecomputeDependents(sketch, obj);
  InvalidateObject(sketch, obj);
}

void TransferFunctionPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  DialogField& smoothing = block[kFunctionFieldSmoothing];
  DialogField& yEquals = block[kFunctionFieldYEquals];
  switch (mode) {
    case PageTransfer::Load:
      // The level previews live: OK's step keeps the one it had now.
      run.KeepSmoothing(obj);
      smoothing.value.i = LevelOf(sketch, obj);
      block[kLoadedLevelField].upper = smoothing.value.i;
      yEquals.value.i = AsCalculation(obj)->notationFlag != 0 ? 1 : 0;
      break;
    case PageTransfer::Store: {
      ApplyLevel(run, obj, smoothing.value.i);
      const int32_t flag = yEquals.value.i != 0 ? 1 : 0;
      if (flag != (AsCalculation(obj)->notationFlag != 0 ? 1 : 0)) {
        ToggleYEquals(run, obj);
      }
      break;
    }
    case PageTransfer::Release:
      ApplyLevel(run, obj, block[kLoadedLevelField].upper);
      break;
  }
}

int32_t LiveFunctionPage(PropertiesRun& run, GObj* obj, DialogField* block) {
  ApplyLevel(run, obj, block[kFunctionFieldSmoothing].value.i);
  return 0;
}

}  // namespace

PropertyPageRow FunctionPageRow() {
  return {&TransferFunctionPage, &InitFunctionPageFields, &LiveFunctionPage};
}

}  // namespace vel
