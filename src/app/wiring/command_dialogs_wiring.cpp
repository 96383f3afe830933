#include "app/wiring/command_dialogs_wiring.h"

#include <QString>

#include "app/shell/modal_dialogs.h"
#include "app/wiring/custom_transform_wiring.h"
#include "app/wiring/iterate_dialog.h"
#include "commands/command_dialogs.h"
#include "commands/display/color_by_value.h"
#include "commands/graph/plotted_points.h"
#include "commands/number/calculator_commands.h"
#include "commands/transform/transform_commands.h"
#include "dialogs/graph/plot_dialogs.h"
#include "dialogs/number/calculator_dialog.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "dialogs/transform/transform_dialog.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

class ProgramCommandDialogs final : public CommandDialogs {
 public:
  int32_t PlotPoint(Sketch& sketch, PlotPointRecord* record) override {
    PlotPointDialogHooks hooks;
    hooks.fieldsChanged = &PlotPointFieldsChanged;
    hooks.pickTest = &PlotPointPickTest;
    hooks.pickAccept = &PlotPointPickAccept;
    return RunPlotPointDialog(sketch, record, hooks);
  }

  int32_t PlotValue(Sketch& sketch, PlotValueRecord* record) override {
    PlotValueDialogHooks hooks;
    hooks.fieldsChanged = &PlotValueFieldsChanged;
    hooks.pickTest = &PlotValuePickTest;
    hooks.pickAccept = &PlotValuePickAccept;
    return RunPlotValueDialog(sketch, record, hooks);
  }

  int32_t PlotData(Sketch& sketch, PlotDataRecord* record) override {
    return RunPlotDataDialog(sketch, record);
  }

  int32_t PlotCurve(Sketch& sketch, PlotCurveRecord* record) override {
    return RunPlotCurveDialog(sketch, record);
  }

  // The colour dialogs through the dialog factory.
  bool ColorByValue(DialogKind kind, ColorDialogState* state, int32_t helpTopic) override {
    return RunModalDialog(nullptr, nullptr, kind, state, helpTopic);
  }

  // The Translate, Rotate and Dilate dialogs preview through the transform
  // commands and pick givens with them.
  int32_t Transform(Sketch& sketch, TransformDialogRecord* state,
                    TransformCommandKind kind) override {
    TransformDialogHooks hooks;
    hooks.fieldsChanged = [](Sketch& on, TransformDialogRecord* s) {
      return UpdateTransformPreview(on, s);
    };
    hooks.pickFilter = &TransformPickFilter;
    hooks.pickAccept = &MarkPickedGiven;
    hooks.pickChanged = &TransformPickChanged;
    return RunTransformDialogWindow(sketch, state, kind, hooks);
  }

  bool TransformName(Sketch& sketch, std::u16string* name) override {
    return RunCustomTransformNameDialog(sketch, name);
  }

  bool TransformEditor(Sketch& sketch, CustomTransformEditorState* state) override {
    return RunCustomTransformEditor(sketch, state);
  }

  int32_t Iterate(Sketch& sketch, IterateGrid* grid) override {
    return RunIterateDialog(sketch, grid);
  }

  int32_t Calculator(CalculatorRequest* request) override {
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

  // A new locus's Plot page: false when the user cancelled it.
  bool LocusProperties(Sketch& sketch, GObj* locus, int32_t page) override {
    bool cancelled = false;
    ShowObjectProperties(ProgramModules(), sketch, true, locus, page, &cancelled);
    return !cancelled;
  }
};

}  // namespace

void InstallCommandDialogs(Modules& modules) {
  static ProgramCommandDialogs dialogs;
  modules.Service<CommandDialogs>().Install(&dialogs);
}

}  // namespace vel
