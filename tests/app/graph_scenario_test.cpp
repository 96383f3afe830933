// The Graph menu in the shell on the offscreen platform: a coordinate
// system defined on the triangle sample, its grid hidden and shown, a point
// plotted through the Plot Points dialog and one at a value on the x axis
// through the Plot Point at Value dialog, the parametric curve's message in
// a sketch without functions, a parametric curve of two functions drawn,
// and the derivative of a selected function.
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include "app/graph_menu_wiring.h"
#include "commands/graph_commands.h"
#include "commands/grid_commands.h"
#include "commands/plotted_points.h"
#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/locus.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "dialogs/plot_dialogs.h"
#include "engine/genus_table.h"
#include "engine/gobj_create.h"
#include "engine/hide.h"
#include "engine/selection.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "shell_fixture.h"
#include "text/install.h"
#include "values/calculation.h"
#include "values/derivative.h"
#include "values/expression_test_support.h"
#include "values/measurement.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kDefineRecord = 57;
constexpr int32_t kShowHideGridRecord = 59;
constexpr int32_t kPlotPointsRecord = 61;
constexpr int32_t kPlotValueRecord = 63;
constexpr int32_t kParametricCurveRecord = 147;
constexpr int32_t kDerivativeRecord = 117;
constexpr int32_t kRowDerivativeFunction = 90;
constexpr int32_t kRowFunctionDefinition = 85;

class GraphMenu : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallTextLibrary();
    // The Graph menu as the program registers it.
    InstallGridCommands();
    InstallGraphMenu();
  }
  void TearDown() override {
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

  // The open dialog of the type, once it shows.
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
  // As the menu runs an item: the states refreshed when it opens.
  bool RunMenuItem(int32_t record) {
    FlushCommandRefresh();
    return window->RunCommandRecord(record);
  }
  // A function y = f(x) of the source text, as New Function makes one.
  static GObj* Function(std::string_view source) {
    CalculationSpec spec;
    if (!ValueDisplaySpec::Init(kMeasureCalculation, &spec)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    if (!spec.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size()))) return nullptr;
    spec.kind = kExprYOfX;
    ObjectSpec objectSpec;
    objectSpec.row = kRowFunctionDefinition;
    objectSpec.classIndex = kClassCalculation;
    objectSpec.genus = kGenusScalarValue;
    GObj* obj =
        CreateConstrainedObject(objectSpec, &spec, 0, 0, nullptr, true, false, nullptr, false);
    if (obj != nullptr) GObj::Recompute(obj, nullptr, false);
    return obj;
  }
  static void Type(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
  }
};

TEST_F(GraphMenu, DefinesAGridHidesItAndPlotsThroughTheDialogs) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);

  ASSERT_TRUE(RunMenuItem(kDefineRecord));
  GObj* system = MarkedSlotObject(kSlotCoordSystem);
  ASSERT_TRUE(IsCoordSystem(system));
  ASSERT_NE(system->defined, 0);
  const CoordSystem* cs = AsCoordSystem(system);
  // The origin is at the centre of what the view shows.
  const ShortRect& visible = sketch->visibleRect;
  EXPECT_NEAR(cs->origin.x, (visible.left + visible.right) / 2.0, 0.5);
  EXPECT_NEAR(cs->origin.y, (visible.top + visible.bottom) / 2.0, 0.5);
  FrameTick();

  ASSERT_TRUE(RunMenuItem(kShowHideGridRecord));
  EXPECT_EQ(system->hidden, kHiddenByUser);
  EXPECT_EQ(ParentAt(system, 0)->hidden, kShown);
  ASSERT_TRUE(RunMenuItem(kShowHideGridRecord));
  EXPECT_EQ(system->hidden, kShown);

  // Plot Points: (2, 1) with the Plot button, then the button that now
  // reads "完成" closes the dialog.
  QString closeText;
  WhenOpen<PlotPointDialog>([&closeText](PlotPointDialog* dialog) {
    dialog->Field(0)->selectAll();
    Type(dialog->Field(0), QStringLiteral("2"));
    dialog->Field(1)->selectAll();
    Type(dialog->Field(1), QStringLiteral("1"));
    ASSERT_TRUE(dialog->PlotButton()->isEnabled());
    dialog->PlotButton()->click();
    closeText = dialog->CloseButton()->text();
    EXPECT_FALSE(dialog->PlotButton()->isEnabled());
    dialog->CloseButton()->click();
  });
  ASSERT_TRUE(RunMenuItem(kPlotPointsRecord));
  EXPECT_EQ(closeText, QStringLiteral("完成"));
  GObj* plotted = ObjectAt(sketch->selectionHead);
  ASSERT_NE(plotted, nullptr);
  EXPECT_EQ(plotted->row, kRowPlotFixedXY);
  EXPECT_DOUBLE_EQ(AsPoint(plotted)->x, cs->origin.x + 2 * cs->unitX);
  EXPECT_DOUBLE_EQ(AsPoint(plotted)->y, cs->origin.y - cs->unitY);

  // Plot Point at Value: the x axis is the path; 3 is typed.
  WhenOpen<PlotValueDialog>([](PlotValueDialog* dialog) {
    EXPECT_FALSE(dialog->PathField()->text().isEmpty());
    dialog->ValueField()->selectAll();
    Type(dialog->ValueField(), QStringLiteral("3"));
    ASSERT_TRUE(dialog->PlotButton()->isEnabled());
    dialog->PlotButton()->click();
  });
  ASSERT_TRUE(RunMenuItem(kPlotValueRecord));
  GObj* onAxis = ObjectAt(sketch->selectionHead);
  ASSERT_NE(onAxis, nullptr);
  EXPECT_EQ(onAxis->row, kRowPointAtFixedValue);
  EXPECT_EQ(ParentAt(onAxis, 0), ParentAt(system, 0));
  EXPECT_NEAR(AsPoint(onAxis)->x, cs->origin.x + 3 * cs->unitX, 1e-9);

  // No function to plot: the curve command explains.
  shell.shown.clear();
  ASSERT_TRUE(RunMenuItem(kParametricCurveRecord));
  ASSERT_EQ(shell.shown.size(), 1u);
  EXPECT_EQ(shell.shown[0].substr(0, 7), u"该命令绘制指定");
  SetCurrentSketch(previous, nullptr);
}

// Two functions on the sketch, selected: the curve dialog offers them, and
// (3 cos t, 3 sin t) over [0, 2 pi] is drawn as a circle of radius 3.
TEST_F(GraphMenu, PlotsAParametricCurveOfTwoFunctions) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  ASSERT_TRUE(RunMenuItem(kDefineRecord));
  const CoordSystem* cs = AsCoordSystem(MarkedSlotObject(kSlotCoordSystem));
  ASSERT_NE(cs, nullptr);
  // In radians, so that t runs once round the circle.
  sketch->defaults.angleUnit = 0;
  GObj* x = Function("3 * cos(x)");
  GObj* y = Function("3 * sin(x)");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  ClearSelection();
  SelectObject(x);
  SelectObject(y);
  FrameTick();
  // A point of the circle between grid lines, before the curve is there.
  const double onCurveX = cs->origin.x + 3 * std::cos(0.6) * cs->unitX;
  const double onCurveY = cs->origin.y - 3 * std::sin(0.6) * cs->unitY;
  const QImage before = view->viewport()->grab().toImage();

  ObjRef offered[2] = {kNoObject, kNoObject};
  WhenOpen<PlotCurveDialog>([&offered](PlotCurveDialog* dialog) {
    offered[0] = dialog->Function(0)->Object();
    offered[1] = dialog->Function(1)->Object();
    ASSERT_TRUE(dialog->PlotButton()->isEnabled());
    dialog->DomainEdit(1)->setText(QStringLiteral("2 * pi"));
    dialog->PlotButton()->click();
  });
  ASSERT_TRUE(RunMenuItem(kParametricCurveRecord));
  EXPECT_EQ(offered[0], x->self);
  EXPECT_EQ(offered[1], y->self);
  GObj* curve = ObjectAt(sketch->selectionHead);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->row, kRowParametricPlot);
  EXPECT_NE(curve->defined, 0);
  EXPECT_DOUBLE_EQ(AsLocus(curve)->domainMin, 0.0);
  EXPECT_NEAR(AsLocus(curve)->domainMax, 6.2831853071796, 1e-12);
  FrameTick();
  // Drawn in its own colour once it is no longer selected.
  ClearSelection();
  FrameTick();
  const QImage after = view->viewport()->grab().toImage();
  const QPoint at = view->ToClient(ScreenPoint{static_cast<int16_t>(std::lround(onCurveX)),
                                               static_cast<int16_t>(std::lround(onCurveY))});
  int changed = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint p = at + QPoint(dx, dy);
      if (after.pixelColor(p) != before.pixelColor(p)) ++changed;
    }
  }
  EXPECT_GT(changed, 0);
  SetCurrentSketch(previous, nullptr);
}

// Define Derivative on a selected function: the derivative is made at once,
// symbolic, and follows the function in the sketch's list.
TEST_F(GraphMenu, DerivativeOfTheSelectedFunction) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  sketch->defaults.angleUnit = 0;
  GObj* f = Function("x ^ 3 + 2 * x");
  ASSERT_NE(f, nullptr);
  ClearSelection();
  SelectObject(f);
  FrameTick();
  ASSERT_TRUE(RunMenuItem(kDerivativeRecord));
  GObj* derivative = nullptr;
  for (GObj* at = ObjectAt(sketch->firstObject); at != nullptr; at = ObjectAt(at->next)) {
    if (at->row == kRowDerivativeFunction) derivative = at;
  }
  ASSERT_NE(derivative, nullptr);
  EXPECT_EQ(ParentAt(derivative, 0), f);
  EXPECT_EQ(derivative->genus, kGenusSymbolicDerivative);
  double value = 0.0;
  const double x = 2.0;
  ASSERT_TRUE(Calculation::EvaluateAt(derivative, &value, &x));
  EXPECT_DOUBLE_EQ(value, 14.0);
  EXPECT_TRUE(shell.shown.empty());
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
