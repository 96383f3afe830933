// The calculation commands in the program: a parameter made from the
// Measure menu through the parameter dialog, a calculation on it made in
// the calculator by clicking the parameter in the sketch, which follows
// the parameter's undoable value edits, and a function plotted from the
// Graph menu and taken back by Undo; the parameter stepped by pulling the
// pointer out of its value box, one undo step for the hold; a hold or a
// click on the value box edits the value in place.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "constructions/coord_system.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/graph/parameter_dialog.h"
#include "dialogs/number/calculator_dialog.h"
#include "engine/paint/overlays.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_state.h"
#include "program_fixture.h"
#include "support/test_workspace.h"
#include "text/in_place_edit.h"
#include "text/labels.h"
#include "values/calc_editor.h"
#include "values/calculation.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kCalcCalculateRecord = 45;
constexpr int32_t kCalcPlotNewFunctionRecord = 64;
constexpr int32_t kCalcNewParameterRecord = 122;
constexpr int32_t kCalcUndoRecord = 25;
constexpr int32_t kCalcRedoRecord = 26;

class CalculatorMenus : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
  }
  static double CalcValueOf(const GObj* obj) { return AsValueObject(obj)->value; }
  // Empty paper, at the view's lower right (new values appear at its upper
  // left).
  QPoint CalcAway() const {
    return ActiveView()->viewport()->rect().bottomRight() - QPoint(30, 30);
  }
  GObj* CalcEdited() { return InPlaceTextEdit::Object(); }
  // Where a click lands on the object's text.
  QPoint CalcCentre(const ShortRect& r) {
    return ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>((r.left + r.right) / 2),
                                              static_cast<int16_t>((r.top + r.bottom) / 2)});
  }
  // Where a press lands on the parameter's value box.
  QPoint CalcValueBoxCentre(GObj* parameter) {
    EnsureScreenGeometry(*ActiveSketch());
    const ShortRect box = ParameterValueBox(*ActiveSketch(), parameter);
    EXPECT_FALSE(box.IsEmpty());
    return CalcCentre(box);
  }
  // On the parameter's name, left of its value box.
  QPoint CalcOnName(GObj* parameter) {
    const ShortRect r = parameter->screenRect;
    return ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>(r.left + 4),
                                              static_cast<int16_t>((r.top + r.bottom) / 2)});
  }
  // Measure ▸ New Parameter with the value typed into its dialog.
  GObj* CalcNewParameter(const QString& value) {
    OnModal([value](QWidget* window) {
      auto* dialog = qobject_cast<ParameterDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      TypeInto(dialog->ValueEdit(), value);
      dialog->OkButton()->click();
    });
    Click(CalcAway());
    if (!Command(kCalcNewParameterRecord)) return nullptr;
    GObj* made = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsParameterObject(o)) made = o;
    }
    return made;
  }
  // Measure ▸ Calculate: a click on the parameter in the sketch, then
  // "* 2" on the calculator; the calculation made.
  GObj* CalcTwice(GObj* parameter, bool* picked = nullptr) {
    const QPoint on = CalcOnName(parameter);
    OnModal([this, on, picked](QWidget* window) {
      auto* dialog = qobject_cast<CalculatorDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      const size_t before = dialog->Editor()->Editor().Tokens().size();
      Click(on);
      if (picked != nullptr) *picked = dialog->Editor()->Editor().Tokens().size() > before;
      dialog->Editor()->InsertToken(kTokenMultiply);
      dialog->Editor()->InsertToken(2);
      dialog->OkButton()->click();
    });
    Click(CalcAway());
    if (!Command(kCalcCalculateRecord)) return nullptr;
    GObj* made = nullptr;
    for (GObj* o : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Calculation))) {
      if (ParentAt(*ActiveSketch(), o, 0) == parameter) made = o;
    }
    return made;
  }
};

TEST_F(CalculatorMenus, ParameterAndCalculationFromTheMeasureMenu) {
  GObj* parameter = CalcNewParameter(QStringLiteral("3"));
  ASSERT_NE(parameter, nullptr);
  EXPECT_DOUBLE_EQ(CalcValueOf(parameter), 3.0);
  bool picked = false;
  GObj* calculation = CalcTwice(parameter, &picked);
  EXPECT_TRUE(picked);
  ASSERT_NE(calculation, nullptr);
  EXPECT_DOUBLE_EQ(CalcValueOf(calculation), 6.0);

  // The parameter's value edit (a click on its value box, the value
  // selected whole and typed over) is an undo step the calculation
  // follows.
  Click(CalcAway());
  Click(CalcValueBoxCentre(parameter));
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  Key(Qt::Key_A, Qt::ControlModifier);
  Type(QStringLiteral("5"));
  Key(Qt::Key_Return);
  ASSERT_FALSE(InPlaceTextEdit::IsOpen());
  EXPECT_DOUBLE_EQ(CalcValueOf(parameter), 5.0);
  EXPECT_DOUBLE_EQ(CalcValueOf(calculation), 10.0);
  ASSERT_TRUE(Command(kCalcUndoRecord));
  EXPECT_DOUBLE_EQ(CalcValueOf(parameter), 3.0);
  EXPECT_DOUBLE_EQ(CalcValueOf(calculation), 6.0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A teacher's calculation on a triangle: two sides measured, nothing
// selected, 数据 ▸ 计算; a click on the first measurement inserts it, the
// values menu lists the second one (with the first) and choosing it
// inserts it too; the sum follows a vertex as it is dragged.
TEST_F(CalculatorMenus, MeasurementsGoIntoTheCalculationByClickAndFromTheValuesMenu) {
  const std::vector<GObj*> points = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_GE(points.size(), 3u);
  auto measure = [&](GObj* a, GObj* b) -> GObj* {
    Click(CalcAway());
    Click(ClientOf(a));
    Click(ClientOf(b), Qt::ShiftModifier);
    if (!Menu({"度量", "距离"})) return nullptr;
    const std::vector<GObj*> all = Objects(ActiveSketch());
    return !all.empty() && IsValueObject(all.back()) ? all.back() : nullptr;
  };
  GObj* first = measure(points[0], points[1]);
  GObj* second = measure(points[1], points[2]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EnsureScreenGeometry(*ActiveSketch());
  const QPoint onFirst = MiddleOf(first);
  bool clicked = false;
  bool keyboardBack = false;
  std::vector<GObj*> listed;
  bool chosen = false;
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<CalculatorDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    CalcEditorWidget* editor = dialog->Editor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 2000));
    // As a window manager does: the click on the sketch makes the main
    // window active before the press arrives.
    QApplication::setActiveWindow(Frame());
    QTest::mouseClick(ActiveView()->viewport(), Qt::LeftButton, Qt::NoModifier, onFirst);
    Settle();
    clicked = editor->Editor().Tokens().size() == 1;
    keyboardBack = dialog->isActiveWindow();
    editor->InsertToken(kTokenAdd);
    // The menu's entries and the objects they stand for.
    std::unique_ptr<QMenu> menu = editor->BuildMenu(kCalcMenuValues);
    GObj* hovered = nullptr;
    QObject::connect(editor, &CalcEditorWidget::menuObjectHovered,
                     [&hovered](GObj* object) { hovered = object; });
    QAction* secondEntry = nullptr;
    for (QAction* action : menu->actions()) {
      hovered = nullptr;
      emit action->hovered();
      if (hovered != nullptr) listed.push_back(hovered);
      if (hovered == second) secondEntry = action;
    }
    if (secondEntry != nullptr) {
      secondEntry->trigger();
      chosen = editor->Editor().Tokens().size() == 3;
    }
    if (dialog->OkButton()->isEnabled()) {
      dialog->OkButton()->click();
    } else {
      dialog->reject();
    }
  });
  Click(CalcAway());
  ASSERT_TRUE(Command(kCalcCalculateRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(keyboardBack);
  EXPECT_NE(std::find(listed.begin(), listed.end(), first), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), second), listed.end());
  EXPECT_TRUE(chosen);
  GObj* sum = nullptr;
  for (GObj* o : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Calculation))) sum = o;
  ASSERT_NE(sum, nullptr);
  EXPECT_NEAR(CalcValueOf(sum), CalcValueOf(first) + CalcValueOf(second), 1e-6);
  // A vertex dragged: the sum follows its parts.
  const double before = CalcValueOf(sum);
  Click(CalcAway());
  Drag(ClientOf(points[0]), ClientOf(points[0]) + QPoint(40, 25));
  EXPECT_NE(CalcValueOf(sum), before);
  EXPECT_NEAR(CalcValueOf(sum), CalcValueOf(first) + CalcValueOf(second), 1e-6);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The calculator opens exactly where it was left, is moved back whole into
// the work area when it was left half outside, and keeps its place to
// itself: the new-tool dialog does not open where the calculator was left
// over the menu bar.
TEST_F(CalculatorMenus, TheCalculatorReopensWhereItWasLeftAndInsideTheWorkArea) {
  const QRect area = Frame()->screen()->availableGeometry();
  std::vector<QRect> opened;
  auto openAndLeaveAt = [&](std::optional<QPoint> leaveAt) {
    OnModal([&, leaveAt](QWidget* window) {
      Settle(30);
      opened.push_back(window->frameGeometry());
      if (leaveAt) window->move(*leaveAt);
      Settle(30);
      ASSERT_TRUE(ClickControl(window, 2));
    });
    Click(CalcAway());
    ASSERT_TRUE(Command(kCalcCalculateRecord));
    EXPECT_EQ(PendingModalSteps(), 0u);
  };
  const QPoint leftAt = area.topLeft() + QPoint(40, 60);
  openAndLeaveAt(leftAt);
  openAndLeaveAt(std::nullopt);
  openAndLeaveAt(std::nullopt);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[1].topLeft(), leftAt);
  EXPECT_EQ(opened[2].topLeft(), leftAt);
  // Left hanging below the work area: back inside, whole.
  openAndLeaveAt(QPoint(leftAt.x(), area.bottom() - 20));
  openAndLeaveAt(std::nullopt);
  ASSERT_EQ(opened.size(), 5u);
  EXPECT_TRUE(area.contains(opened[4])) << opened[4].y() << " " << area.bottom();
  // Left over the menu bar: the new-tool dialog opens at its own place.
  const QPoint overMenus = Frame()->mapToGlobal(QPoint(30, 0));
  openAndLeaveAt(overMenus);
  QRect nameDialog;
  OnModal([&](QWidget* window) {
    Settle(30);
    nameDialog = window->frameGeometry();
    ASSERT_TRUE(ClickControl(window, 2));
  });
  Click(CalcAway());
  Key(Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(ChooseCustomTool(QStringLiteral("创建新工具…")));
  ASSERT_FALSE(nameDialog.isNull());
  EXPECT_NE(nameDialog.topLeft(), overMenus);
  const QWidget* bar = Frame()->menuBar();
  EXPECT_GT(nameDialog.top(), bar->mapToGlobal(QPoint(0, bar->height())).y());
}

TEST_F(CalculatorMenus, PlotNewFunctionFromTheGraphMenuAndUndoIt) {
  Click(CalcAway());
  OnModal([](QWidget* window) {
    auto* dialog = qobject_cast<CalculatorDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->Editor()->InsertToken(kTokenVariable);
    dialog->Editor()->InsertToken(kTokenPower);
    dialog->Editor()->InsertToken(2);
    dialog->OkButton()->click();
  });
  ASSERT_TRUE(Command(kCalcPlotNewFunctionRecord));
  GObj* function = nullptr;
  GObj* plot = nullptr;
  for (GObj* o : Objects(ActiveSketch())) {
    if (IsFunctionObject(o)) function = o;
    if (RowOf(*o) == ConstraintRow::FunctionPlot) plot = o;
  }
  ASSERT_NE(function, nullptr);
  ASSERT_NE(plot, nullptr);
  {
    const Sketch& sketch = *ActiveSketch();
    EXPECT_EQ(ParentAt(sketch, plot, 0), function);
    EXPECT_TRUE(IsCoordSystem(ParentAt(sketch, plot, 1)));
    double y = 0.0;
    const double x = 3.0;
    ASSERT_TRUE(Calculation::EvaluateAt(sketch, function, &y, &x));
    EXPECT_DOUBLE_EQ(y, 9.0);
  }

  // Editing the function (a double click on it) shows its name in the
  // calculator.
  std::u16string shownName;
  OnModal([&shownName](QWidget* window) {
    auto* dialog = qobject_cast<CalculatorDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    shownName = dialog->Editor()->Editor().FunctionName();
    dialog->reject();
  });
  Click(CalcAway());
  DoubleClick(CalcOnName(function));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(shownName, GetLabelText(ActiveSketch(), function, 3));
  EXPECT_FALSE(shownName.empty());

  ASSERT_TRUE(Command(kCalcUndoRecord));
  EXPECT_FALSE(GObj::IsLinked(function));
  EXPECT_FALSE(GObj::IsLinked(plot));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Pressed on the value box and pulled out of it: a step at once with its
// arrow, more while held, the arrows fade after the release, and one undo
// step covers the hold.
TEST_F(CalculatorMenus, SteppingTheParameterByPullingOutOfItsValueBox) {
  GObj* parameter = CalcNewParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  ASSERT_NE(AsCalculation(parameter)->editableInPlace, 0);
  GObj* twice = CalcTwice(parameter);
  ASSERT_NE(twice, nullptr);
  Click(CalcAway());
  EXPECT_DOUBLE_EQ(CalcValueOf(twice), 2);

  SketchView* view = ActiveView();
  QWidget* viewport = view->viewport();
  const QPoint press = CalcValueBoxCentre(parameter);
  ASSERT_TRUE(viewport->rect().contains(press));
  // Pulled 120 pixels out, up when there is room above, else down.
  const int pull = press.y() >= 140 ? -120 : 120;
  const double sign = pull < 0 ? 1 : -1;
  const QPoint pulled = press + QPoint(0, pull);
  ASSERT_TRUE(viewport->rect().contains(pulled));

  QTest::mouseMove(viewport, press);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
  EXPECT_EQ(TestMachine().State(), PointerStateId::HandlePressed);
  QElapsedTimer sinceFirstStep;
  sinceFirstStep.start();
  QTest::mouseMove(viewport, pulled);
  // The first step comes at once, with its arrow over the sketch.
  EXPECT_DOUBLE_EQ(CalcValueOf(parameter), 1 + sign);
  EXPECT_DOUBLE_EQ(CalcValueOf(twice), 2 * (1 + sign));
  ASSERT_NE(PaintOverlayList(), nullptr);
  Settle(40);
  const QImage shown = ViewImage();
  bool arrowDrawn = false;
  for (int dy = -14; dy <= 14 && !arrowDrawn; ++dy) {
    for (int dx = -10; dx <= 10 && !arrowDrawn; ++dx) {
      const QColor c = shown.pixelColor(pulled + QPoint(dx, dy));
      arrowDrawn = c.blue() > c.red() + 60;
    }
  }
  EXPECT_TRUE(arrowDrawn);

  // Held there: a step every 0.7 x 0.4 s = 280 ms. The program's timers
  // run as late as the machine lets them, so the steps are counted against
  // the time that passed: more than one came, and none early.
  Settle(700);
  const qint64 heldMs = sinceFirstStep.elapsed();
  const double held = CalcValueOf(parameter);
  const double steps = (held - 1) * sign;
  EXPECT_GE(steps, 2) << heldMs << " ms";
  EXPECT_LE(steps, 1 + heldMs / 280) << heldMs << " ms";
  EXPECT_DOUBLE_EQ(steps, std::round(steps));
  EXPECT_DOUBLE_EQ(CalcValueOf(twice), 2 * held);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pulled);
  EXPECT_NE(TestMachine().State(), PointerStateId::HandlePressed);
  Settle(1600);  // the arrows fade
  EXPECT_EQ(PaintOverlayList(), nullptr);
  EXPECT_DOUBLE_EQ(CalcValueOf(parameter), held);

  // One undo step takes every step of the hold back, and no more.
  ASSERT_TRUE(Command(kCalcUndoRecord));
  EXPECT_DOUBLE_EQ(CalcValueOf(parameter), 1);
  EXPECT_DOUBLE_EQ(CalcValueOf(twice), 2);
  EXPECT_TRUE(GObj::IsLinked(twice));
  ASSERT_TRUE(Command(kCalcRedoRecord));
  EXPECT_DOUBLE_EQ(CalcValueOf(parameter), held);
  EXPECT_DOUBLE_EQ(CalcValueOf(twice), 2 * held);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Holding still on the value box, or a click in it, opens the value for
// editing in place; the new value is one undo step.
TEST_F(CalculatorMenus, HoldOrClickOnTheValueBoxEditsTheValueInPlace) {
  GObj* parameter = CalcNewParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  GObj* twice = CalcTwice(parameter);
  ASSERT_NE(twice, nullptr);
  Click(CalcAway());

  struct CalcHoldCase {
    const char* name;
    int heldMs;
    QString typed;
  };
  QWidget* viewport = ActiveView()->viewport();
  for (const CalcHoldCase& c : {CalcHoldCase{"hold", 400, QStringLiteral("7")},
                                CalcHoldCase{"click", 0, QStringLiteral("4")}}) {
    const double before = CalcValueOf(parameter);
    const QPoint press = CalcValueBoxCentre(parameter);
    ASSERT_TRUE(viewport->rect().contains(press)) << c.name;
    QTest::mouseMove(viewport, press);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
    if (c.heldMs > 0) Settle(c.heldMs);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, press);
    Settle();
    ASSERT_TRUE(InPlaceTextEdit::IsOpen()) << c.name;
    EXPECT_EQ(CalcEdited(), parameter) << c.name;
    // The caret is where the press was; the whole value is replaced.
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(c.typed);
    Key(Qt::Key_Return);
    EXPECT_FALSE(InPlaceTextEdit::IsOpen()) << c.name;
    EXPECT_DOUBLE_EQ(CalcValueOf(parameter), c.typed.toDouble()) << c.name;
    EXPECT_DOUBLE_EQ(CalcValueOf(twice), 2 * c.typed.toDouble()) << c.name;
    ASSERT_TRUE(Command(kCalcUndoRecord)) << c.name;
    EXPECT_DOUBLE_EQ(CalcValueOf(parameter), before) << c.name;
    ASSERT_TRUE(Command(kCalcRedoRecord)) << c.name;
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
