/*
 * Answers the commands' requests for a dialog by running the program's own dialog windows. A
 * command calls in with its record; the method hands that record to a dialog runner and returns
 * the runner's result. Where a dialog must follow the command's rules while it is open, the method
 * first fills a hooks structure with the commands' functions, which the dialog calls back. The
 * Iterate grid goes through an adapter that exists only while its dialog runs. A single object
 * without fields of its own serves the requests, installed as the CommandDialogs service.
 */
#include "app/wiring/command_dialogs_wiring.h"

#include <QString>

#include "app/shell/modal_dialogs.h"
#include "app/wiring/custom_transform_wiring.h"
#include "commands/command_dialogs.h"
#include "commands/display/color_by_value.h"
#include "commands/graph/plotted_points.h"
#include "commands/iterate/iterate_grid.h"
#include "commands/number/calculator_commands.h"
#include "commands/transform/transform_commands.h"
#include "dialogs/graph/plot_dialogs.h"
#include "dialogs/iterate/iterate_dialog.h"
#include "dialogs/number/calculator_dialog.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "dialogs/transform/transform_dialog.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The Iterate dialog's view of the commands' grid.
class CommandIterateGrid final : public IterateMapGrid {
 public:
  explicit CommandIterateGrid(IterateGrid& grid) : grid_(grid) {}

  int32_t Rows() const override { return grid_.rows; }
  int32_t PreImageCount() const override { return grid_.PreImageCount(); }
  void Measure(GridMeasurer& measurer, const std::array<int32_t, 3>& styleParams, int32_t* height,
               int32_t* width) override {
    grid_.Measure(measurer, styleParams, height, width);
  }
  void CellRect(int32_t row, int32_t column, int32_t* left, int32_t* top, int32_t* width,
                int32_t* height) const override {
    grid_.CellRect(row, column, left, top, width, height);
  }
  GridCellContent CellContent(int32_t row, int32_t column) const override {
    return grid_.CellContent(row, column);
  }
  // Cells are stored by column first, the reverse of the argument order: row 2, column 1 reads
  // cells[1][2]. Both indexes must be in range.
  const GridCell& Cell(int32_t row, int32_t column) const override {
    return grid_.cells[static_cast<size_t>(column)][static_cast<size_t>(row)];
  }
  bool HitTestCell(int32_t x, int32_t y, bool select) override {
    // The interface reports only whether a cell was hit, so the grid's two further output
    // arguments are passed as null.
    return grid_.HitTestCell(x, y, select, nullptr, nullptr);
  }
  // The controls are brought up to date before the record is returned. The reference points into
  // the grid itself, so a later sync shows through it.
  const IterateDialogRecord& SyncControls() override {
    grid_.SyncControls();
    return grid_.dialog;
  }
  const std::u16string& Status() const override { return grid_.status; }
  // Completeness is judged by the preview: true just when the grid's preview handle resolves to an
  // object.
  bool Complete() const override { return grid_.At(grid_.preview) != nullptr; }
  void OnCommand(int32_t command) override { grid_.OnCommand(command); }
  void PickHighlight(const GObj* object) override { grid_.PickHighlight(object); }
  bool PickTest(const GObj* object) const override { return grid_.PickTest(object); }
  void PickAccept(GObj* object) override { grid_.PickAccept(object); }

 private:
  // Borrowed from the command, not copied: what the dialog does through this view changes the
  // command's own grid, which must outlive the view.
  IterateGrid& grid_;
};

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
    // The sketch comes in as an argument, so the lambda captures nothing and holds no pointer to
    // this call's locals.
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
    // Without a grid the answer is 2 and no dialog opens; the view below holds a reference and
    // needs a real grid to bind to.
    if (grid == nullptr) return 2;
    CommandIterateGrid view(*grid);
    return RunIterateDialog(sketch, view);
  }

  // The request's callbacks are optional. Those tested for null below leave their hook at its
  // default when absent, so the dialog sees an unset hook and not a wrapper around a null
  // function.
  int32_t Calculator(CalculatorRequest* request) override {
    CalculatorDialogHooks hooks;
    hooks.pickTest = request->pickTest;
    if (request->pickAccept != nullptr) {
      // Joins two forms of answer: the command returns a bool and leaves its token in a record,
      // while the dialog wants the token alone, with 0 for a refusal. If accept returns true with
      // token 7, the dialog gets 7; if it returns false, the dialog gets 0 whatever the record
      // holds. The function pointer is captured by value, so the hook does not reach back into the
      // request.
      hooks.pickAccept = [accept = request->pickAccept](Sketch& sketch, GObj* obj,
                                                        HeapHandle* parents) -> uint16_t {
        CalcPickRecord record{parents, 0};
        return accept(sketch, obj, &record) ? record.token : 0;
      };
    }
    if (request->newParameter != nullptr) hooks.newParameter = request->newParameter;
    if (request->pickFeedback != nullptr) hooks.pickFeedback = request->pickFeedback;
    // The dialog's track hook takes no arguments, so the sketch is captured here. Both pointers
    // are tested first because the lambda dereferences the sketch; it must stay alive as long as
    // the hook can be called.
    if (request->track != nullptr && request->sketch != nullptr) {
      hooks.track = [track = request->track, sketch = request->sketch] { track(*sketch); };
    }
    return RunExpressionCalculator(request->sketch, QString::fromStdU16String(request->captionText),
                                   request->helpTopic, request->source, request->functionName,
                                   request->parents, &request->notationStyle, hooks);
  }

  // A new locus's Plot page: false when the user cancelled it.
  bool LocusProperties(Sketch& sketch, GObj* locus, int32_t page) override {
    // The sheet reports a cancel through this flag and the command wants the opposite, hence the
    // negation. It starts false, so a sheet that never writes it counts as accepted.
    bool cancelled = false;
    ShowObjectProperties(ProgramModules(), sketch, true, locus, page, &cancelled);
    return !cancelled;
  }
};

}  // namespace

void InstallCommandDialogs(Modules& modules) {
  // The service is given a pointer, so the object is static and outlives this call. Installing
  // again hands over the same object.
  static ProgramCommandDialogs dialogs;
  modules.Service<CommandDialogs>().Install(&dialogs);
}

}  // namespace vel
