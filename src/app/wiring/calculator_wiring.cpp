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
  modules.Hooks<LabelProposerHook>().Install({&PeekLabel});
  InstallCalcEditOperation(modules);
  InstallSampledFunctions(modules);
}

}  // namespace vel
