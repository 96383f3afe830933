// The calculation commands in the shell on the offscreen platform: a
// parameter made from the Measure menu through the parameter dialog, a
// calculation on it made in the calculator by clicking the parameter,
// which follows the parameter's undoable value edits, and a function
// plotted from the Graph menu and taken back by Undo.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/calculator_wiring.h"
#include "app/graph_menu_wiring.h"
#include "commands/graph_commands.h"
#include "commands/grid_commands.h"
#include "commands/plotted_points.h"
#include "constructions/coord_system.h"
#include "dialogs/calc_editor_widget.h"
#include "dialogs/calculator_dialog.h"
#include "dialogs/dialog_services_impl.h"
#include "dialogs/parameter_dialog.h"
#include "engine/selection.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/undo_apply.h"
#include "shell_fixture.h"
#include "text/install.h"
#include "values/calculation.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kCalculateRecord = 45;
constexpr int32_t kPlotNewFunctionRecord = 64;
constexpr int32_t kNewParameterRecord = 122;
constexpr int32_t kRowFunctionPlot = 86;

class CalculatorMenus : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallTextLibrary();
    InstallGridCommands();
    InstallGraphMenu();
    InstallCalculatorMenu();
    InstallDialogServicesImpl();
  }
  void TearDown() override {
    UninstallDialogServicesImpl();
    UninstallCalculatorMenu();
    SetPlotPointDialogRunner(nullptr);
    SetPlotValueDialogRunner(nullptr);
    SetPlotCurveDialogRunner(nullptr);
    SetCoordSystemCreator(nullptr);
    ShellFixture::TearDown();
    InstallTextNodeServices(nullptr);
    InstallTextStartupServices(nullptr);
    InstallLabelServices(nullptr);
    InstallTemplateFieldServices(nullptr);
  }

  template <typename Dialog>
  static Dialog* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<Dialog*>(widget); dialog != nullptr && dialog->isVisible()) {
        return dialog;
      }
    }
    return nullptr;
  }
  // Runs the steps inside the dialog's own loop once it is open.
  template <typename Dialog>
  static void WhenOpen(std::function<void(Dialog*)> steps) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, steps] {
      if (Dialog* dialog = OpenDialog<Dialog>()) {
        timer->stop();
        timer->deleteLater();
        steps(dialog);
      }
    });
    timer->start();
  }
  bool RunMenuItem(int32_t record) {
    FlushCommandRefresh();
    return window->RunCommandRecord(record);
  }
  static std::vector<GObj*> Objects(Sketch* sketch) {
    std::vector<GObj*> out;
    for (GObj* o = ObjectAt(sketch->firstObject); o != nullptr; o = ObjectAt(o->next)) {
      out.push_back(o);
    }
    return out;
  }
};

TEST_F(CalculatorMenus, ParameterAndCalculationFromTheMeasureMenu) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);

  WhenOpen<ParameterDialog>([](ParameterDialog* dialog) {
    dialog->ValueEdit()->setText(QStringLiteral("3"));
    dialog->OkButton()->click();
  });
  ASSERT_TRUE(RunMenuItem(kNewParameterRecord));
  GObj* parameter = nullptr;
  for (GObj* o : Objects(sketch)) {
    if (IsParameterObject(o)) parameter = o;
  }
  ASSERT_NE(parameter, nullptr);
  EXPECT_DOUBLE_EQ(AsValueObject(parameter)->value, 3.0);

  ClearSelection();
  bool picked = false;
  WhenOpen<CalculatorDialog>([parameter, &picked](CalculatorDialog* dialog) {
    picked = dialog->Pick(parameter);
    dialog->Editor()->InsertToken(kTokenMultiply);
    dialog->Editor()->InsertToken(2);
    dialog->OkButton()->click();
  });
  ASSERT_TRUE(RunMenuItem(kCalculateRecord));
  EXPECT_TRUE(picked);
  GObj* calculation = nullptr;
  for (GObj* o : Objects(sketch)) {
    if (o->row == kRowCalculation && ParentAt(o, 0) == parameter) calculation = o;
  }
  ASSERT_NE(calculation, nullptr);
  EXPECT_DOUBLE_EQ(AsValueObject(calculation)->value, 6.0);

  // The parameter's value edit is an undo step the calculation follows.
  Parameter::SetValue(parameter, true, 5.0);
  EXPECT_DOUBLE_EQ(AsValueObject(calculation)->value, 10.0);
  ASSERT_EQ(StepUndoRedo(true), 0);
  EXPECT_DOUBLE_EQ(AsValueObject(parameter)->value, 3.0);
  EXPECT_DOUBLE_EQ(AsValueObject(calculation)->value, 6.0);
  EXPECT_TRUE(shell.shown.empty());
  SetCurrentSketch(previous, nullptr);
}

TEST_F(CalculatorMenus, PlotNewFunctionFromTheGraphMenuAndUndoIt) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  ClearSelection();

  WhenOpen<CalculatorDialog>([](CalculatorDialog* dialog) {
    dialog->Editor()->InsertToken(kTokenVariable);
    dialog->Editor()->InsertToken(kTokenPower);
    dialog->Editor()->InsertToken(2);
    dialog->OkButton()->click();
  });
  ASSERT_TRUE(RunMenuItem(kPlotNewFunctionRecord));
  GObj* function = nullptr;
  GObj* plot = nullptr;
  for (GObj* o : Objects(sketch)) {
    if (IsFunctionObject(o)) function = o;
    if (o->row == kRowFunctionPlot) plot = o;
  }
  ASSERT_NE(function, nullptr);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(ParentAt(plot, 0), function);
  EXPECT_TRUE(IsCoordSystem(ParentAt(plot, 1)));
  double y = 0.0;
  const double x = 3.0;
  ASSERT_TRUE(Calculation::EvaluateAt(function, &y, &x));
  EXPECT_DOUBLE_EQ(y, 9.0);

  ASSERT_EQ(StepUndoRedo(true), 0);
  EXPECT_FALSE(GObj::IsLinked(function));
  EXPECT_FALSE(GObj::IsLinked(plot));
  EXPECT_TRUE(shell.shown.empty());
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
