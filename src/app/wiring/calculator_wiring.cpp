#include "app/wiring/calculator_wiring.h"

#include "commands/number/calculator_commands.h"
#include "dialogs/number/calculator_dialog.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_tools.h"
#include "text/labels.h"
#include "values/calc_edit.h"
#include "values/calculation.h"
#include "values/sampled_function.h"

namespace vel {
namespace {

int32_t RunCalculator(CalculatorRequest* request) {
  CalculatorDialogHooks hooks;
  hooks.pickTest = request->pickTest;
  if (request->pickAccept != nullptr) {
    hooks.pickAccept = [accept = request->pickAccept](Sketch& sketch, GObj* obj,
                                                      HeapHandle* parents) -> uint16_t {
      CalcPickRecord record{parents, 0};
      return accept(sketch, obj, &record) ? record.token : 0;
    };
  }
  if (request->newParameter != nullptr) hooks.newParameter = request->newParameter;
  if (request->pickFeedback != nullptr) hooks.pickFeedback = request->pickFeedback;
  if (request->track != nullptr && request->sketch != nullptr) {
    hooks.track = [track = request->track, sketch = request->sketch] { track(*sketch); };
  }
  return RunExpressionCalculator(request->sketch, QString::fromStdU16String(request->captionText),
                                 request->helpTopic, request->source, request->functionName,
                                 request->parents, &request->notationStyle, hooks);
}

// The label the next object of the class would take, without taking it.
std::u16string PeekLabel(const Sketch& sketch, int32_t labelClass) {
  LabelCounters counters = sketch.labelCounters;
  return NextAutoLabel(&counters, labelClass);
}

// A double click on a calculation or a function with an arrow opens it in
// the calculator, selected alone. A parameter's press already opens its
// value in place.
class CalculationDoubleClick final : public ObjectDoubleClickHandler {
 public:
  bool DoubleClickObject(Sketch& sketch, GObj* obj, int32_t tool, int32_t /*flags*/) override {
    if (tool == kToolPoint || obj == nullptr || ClassOf(obj) != ObjectClass::Calculation ||
        IsParameterObject(obj)) {
      return false;
    }
    ClearSelection(sketch);
    SelectObject(sketch, obj);
    RunCalculatorCommand(sketch, kCalcEdit | (IsFunctionObject(obj) ? kCalcFunction : 0));
    return true;
  }
};

CalculationDoubleClick g_doubleClick;

}  // namespace

void InstallCalculatorMenu(Modules& modules) {
  modules.Subscribers<ObjectDoubleClickHandler>().Add(&g_doubleClick);
  InstallCalculatorCommands(modules);
  modules.Hooks<CalculatorDialogRunnerHook>().Install({&RunCalculator});
  modules.Hooks<LabelProposerHook>().Install({&PeekLabel});
  InstallCalcEditOperation(modules);
  InstallSampledFunctions(modules);
}

}  // namespace vel
