// The Graph menu in the program: a coordinate system defined on the
// triangle sample, its grid hidden and shown, a point plotted through the
// Plot Points dialog and one at a value on the x axis through the Plot
// Point at Value dialog, the parametric curve's message in a sketch without
// functions, a parametric curve of two functions drawn, and the derivative
// of a selected function.
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>

#include "constructions/coord_system.h"
#include "constructions/locus.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/smart_edit.h"
#include "dialogs/graph/plot_dialogs.h"
#include "dialogs/number/calculator_dialog.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "text/text_template.h"
#include "values/calculation.h"
#include "values/derivative.h"
#include "values/expression_test_support.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kGraphDefineRecord = 57;
constexpr int32_t kGraphShowHideGridRecord = 59;
constexpr int32_t kGraphPlotPointsRecord = 61;
constexpr int32_t kGraphPlotValueRecord = 63;
constexpr int32_t kGraphNewFunctionRecord = 106;
constexpr int32_t kGraphParametricCurveRecord = 147;
constexpr int32_t kGraphDerivativeRecord = 117;

class GraphMenu : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
  }
  // Empty paper, at the view's lower right (new functions appear at its
  // upper left).
  QPoint GraphAway() const {
    return ActiveView()->viewport()->rect().bottomRight() - QPoint(30, 30);
  }
  // The object the selection starts with (the newest selected).
  GObj* GraphSelectedFirst() {
    const Sketch* sketch = ActiveSketch();
    return sketch->At(sketch->selectionHead);
  }
  GObj* GraphSystem() { return MarkedSlotObject(*ActiveSketch(), kSlotCoordSystem); }
  static void GraphType(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  // Graph ▸ New Function: y = f(x) of the source typed into the
  // calculator; the new function.
  GObj* GraphNewFunction(std::string_view source) {
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    OnModal([tokens](QWidget* window) {
      auto* dialog = qobject_cast<CalculatorDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      for (uint16_t token : tokens) dialog->Editor()->InsertToken(token);
      dialog->OkButton()->click();
    });
    Click(GraphAway());
    if (!Command(kGraphNewFunctionRecord)) return nullptr;
    GObj* made = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsFunctionObject(o)) made = o;
    }
    return made;
  }
};

TEST_F(GraphMenu, DefinesAGridHidesItAndPlotsThroughTheDialogs) {
  Sketch* sketch = ActiveSketch();
  ASSERT_TRUE(Command(kGraphDefineRecord));
  GObj* system = GraphSystem();
  ASSERT_TRUE(IsCoordSystem(system));
  ASSERT_NE(system->defined, 0);
  const CoordSystem* cs = AsCoordSystem(system);
  // The origin is at the centre of what the view shows.
  const ShortRect& visible = sketch->visibleRect;
  EXPECT_NEAR(cs->origin.x, (visible.left + visible.right) / 2.0, 0.5);
  EXPECT_NEAR(cs->origin.y, (visible.top + visible.bottom) / 2.0, 0.5);

  ASSERT_TRUE(Command(kGraphShowHideGridRecord));
  EXPECT_EQ(system->hidden, kHiddenByUser);
  EXPECT_EQ(ParentAt(*sketch, system, 0)->hidden, kShown);
  ASSERT_TRUE(Command(kGraphShowHideGridRecord));
  EXPECT_EQ(system->hidden, kShown);

  // Plot Points: (2, 1) with the Plot button, then the button that now
  // reads "完成" closes the dialog.
  QString closeText;
  OnModal([&closeText](QWidget* window) {
    auto* dialog = qobject_cast<PlotPointDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    GraphType(dialog->Field(0)->Edit(), QStringLiteral("2"));
    GraphType(dialog->Field(1)->Edit(), QStringLiteral("1"));
    ASSERT_TRUE(dialog->PlotButton()->isEnabled());
    dialog->PlotButton()->click();
    closeText = dialog->CloseButton()->text();
    EXPECT_FALSE(dialog->PlotButton()->isEnabled());
    dialog->CloseButton()->click();
  });
  ASSERT_TRUE(Command(kGraphPlotPointsRecord));
  EXPECT_EQ(closeText, QStringLiteral("完成"));
  GObj* plotted = GraphSelectedFirst();
  ASSERT_NE(plotted, nullptr);
  EXPECT_EQ(plotted->row, ToIndex(ConstraintRow::PlotFixedXY));
  EXPECT_DOUBLE_EQ(AsPoint(plotted)->x, cs->origin.x + 2 * cs->unitX);
  EXPECT_DOUBLE_EQ(AsPoint(plotted)->y, cs->origin.y - cs->unitY);

  // Plot Point at Value: the x axis is the path; 3 is typed.
  OnModal([](QWidget* window) {
    auto* dialog = qobject_cast<PlotValueDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    EXPECT_TRUE(dialog->PathField()->HasObject());
    EXPECT_TRUE(dialog->PathField()->ObjectWindow()->isVisible());
    GraphType(dialog->ValueField()->Edit(), QStringLiteral("3"));
    ASSERT_TRUE(dialog->PlotButton()->isEnabled());
    dialog->PlotButton()->click();
  });
  ASSERT_TRUE(Command(kGraphPlotValueRecord));
  GObj* onAxis = GraphSelectedFirst();
  ASSERT_NE(onAxis, nullptr);
  EXPECT_EQ(onAxis->row, ToIndex(ConstraintRow::PointAtFixedValue));
  EXPECT_EQ(ParentAt(*sketch, onAxis, 0), ParentAt(*sketch, system, 0));
  EXPECT_NEAR(AsPoint(onAxis)->x, cs->origin.x + 3 * cs->unitX, 1e-9);

  // No function to plot: the curve command explains.
  messages.clear();
  Command(kGraphParametricCurveRecord);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("该命令绘制指定")))
      << messages[0].toStdString();
}

// Two functions on the sketch, selected: the curve dialog offers them, and
// (3 cos t, 3 sin t) over a whole turn is drawn as a circle of radius 3.
TEST_F(GraphMenu, PlotsAParametricCurveOfTwoFunctions) {
  ASSERT_TRUE(Command(kGraphDefineRecord));
  const CoordSystem* cs = AsCoordSystem(GraphSystem());
  ASSERT_NE(cs, nullptr);
  // The sketch's angles are in degrees: t runs once round over [0, 360].
  GObj* x = GraphNewFunction("3 * cos(x)");
  ASSERT_NE(x, nullptr);
  GObj* y = GraphNewFunction("3 * sin(x)");
  ASSERT_NE(y, nullptr);
  ASSERT_NE(x, y);
  // Both selected as a user selects them, by their texts.
  Click(GraphAway());
  Click(ActiveView()->ToClient(
      ScreenPoint{static_cast<int16_t>((x->screenRect.left + x->screenRect.right) / 2),
                  static_cast<int16_t>((x->screenRect.top + x->screenRect.bottom) / 2)}));
  Click(ActiveView()->ToClient(
            ScreenPoint{static_cast<int16_t>((y->screenRect.left + y->screenRect.right) / 2),
                        static_cast<int16_t>((y->screenRect.top + y->screenRect.bottom) / 2)}),
        Qt::ShiftModifier);
  // A point of the circle between grid lines, before the curve is there.
  const double t = 0.6;
  const double onCurveX = cs->origin.x + 3 * std::cos(t) * cs->unitX;
  const double onCurveY = cs->origin.y - 3 * std::sin(t) * cs->unitY;
  const QImage before = ViewImage();

  ObjRef offered[2] = {kNoObject, kNoObject};
  std::string shown[2];
  OnModal([&offered, &shown](QWidget* window) {
    auto* dialog = qobject_cast<PlotCurveDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    for (int i = 0; i < 2; ++i) {
      offered[i] = dialog->Function(i)->Object();
      // Each function by its label with its variable.
      const TextNode* content = dialog->Function(i)->ObjectWindow()->Content();
      if (content != nullptr) shown[i] = WritePlainTextUtf8(const_cast<TextNode*>(content));
    }
    ASSERT_TRUE(dialog->PlotButton()->isEnabled());
    GraphType(dialog->DomainEdit(1), QStringLiteral("360"));
    dialog->PlotButton()->click();
  });
  ASSERT_TRUE(Command(kGraphParametricCurveRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(offered[0], x->self);
  EXPECT_EQ(offered[1], y->self);
  EXPECT_EQ(QString::fromStdString(shown[0]), LabelOf(x) + QStringLiteral("(t)"));
  EXPECT_EQ(QString::fromStdString(shown[1]), LabelOf(y) + QStringLiteral("(t)"));
  GObj* curve = GraphSelectedFirst();
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->row, ToIndex(ConstraintRow::ParametricPlot));
  EXPECT_NE(curve->defined, 0);
  EXPECT_DOUBLE_EQ(AsLocus(curve)->domainMin, 0.0);
  EXPECT_DOUBLE_EQ(AsLocus(curve)->domainMax, 360.0);
  // Drawn in its own colour once it is no longer selected.
  Click(GraphAway());
  Settle(200);
  const QImage after = ViewImage();
  const QPoint at = ClientOf(onCurveX, onCurveY);
  int changed = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint p = at + QPoint(dx, dy);
      if (after.pixelColor(p) != before.pixelColor(p)) ++changed;
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Define Derivative on a selected function: the derivative is made at once,
// symbolic, and follows the function in the sketch's list.

// The curve dialog's texts follow its form, and Delete in a function field
// empties it and leaves nothing to plot.
TEST_F(GraphMenu, CurveDialogTextsFollowTheFormAndDeleteEmptiesAField) {
  GObj* x = GraphNewFunction("3 * cos(x)");
  GObj* y = GraphNewFunction("3 * sin(x)");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  Click(GraphAway());
  Click(MiddleOf(x));
  Click(MiddleOf(y), Qt::ShiftModifier);
  auto shown = [](const FormattedTextButton* text) {
    return text == nullptr || text->Content() == nullptr
               ? QString()
               : QString::fromStdString(WritePlainTextUtf8(const_cast<TextNode*>(text->Content())));
  };
  QString headings[2];
  QString domain;
  bool plotBefore = false;
  bool plotAfter = true;
  ObjRef left = x->self;
  const size_t before = Objects(ActiveSketch()).size();
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<PlotCurveDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    EXPECT_EQ(dialog->GetHelpTopic(), 37);
    headings[0] = shown(dialog->Heading());
    dialog->PolarButton()->click();
    headings[1] = shown(dialog->Heading());
    domain = shown(dialog->DomainText());
    plotBefore = dialog->PlotButton()->isEnabled();
    QWidget* field = dialog->Function(0)->ObjectWindow();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Delete);
    left = dialog->Function(0)->Object();
    plotAfter = dialog->PlotButton()->isEnabled();
    // Enter no longer plots.
    QTest::keyClick(dialog, Qt::Key_Return);
    if (dialog->isVisible()) QTest::keyClick(dialog, Qt::Key_Escape);
  });
  ASSERT_TRUE(Command(kGraphParametricCurveRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(headings[0], QStringLiteral("绘制(x，y)"));
  EXPECT_EQ(headings[1], QStringLiteral("绘制(r，θ)"));
  EXPECT_EQ(domain, QStringLiteral("≤  t  ≤"));
  EXPECT_TRUE(plotBefore);
  EXPECT_EQ(left, kNoObject);
  EXPECT_FALSE(plotAfter);
  EXPECT_EQ(Objects(ActiveSketch()).size(), before);
}
TEST_F(GraphMenu, DerivativeOfTheSelectedFunction) {
  GObj* f = GraphNewFunction("x ^ 3 + 2 * x");
  ASSERT_NE(f, nullptr);
  Click(GraphAway());
  Click(ActiveView()->ToClient(
      ScreenPoint{static_cast<int16_t>((f->screenRect.left + f->screenRect.right) / 2),
                  static_cast<int16_t>((f->screenRect.top + f->screenRect.bottom) / 2)}));
  ASSERT_EQ(GraphSelectedFirst(), f);
  ASSERT_TRUE(Command(kGraphDerivativeRecord));
  std::vector<GObj*> derivatives = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Derivative));
  ASSERT_EQ(derivatives.size(), 1u);
  GObj* derivative = derivatives[0];
  EXPECT_EQ(ParentAt(*ActiveSketch(), derivative, 0), f);
  EXPECT_EQ(GenusOf(derivative), Genus::SymbolicDerivative);
  double value = 0.0;
  const double x = 2.0;
  ASSERT_TRUE(Calculation::EvaluateAt(*ActiveSketch(), derivative, &value, &x));
  EXPECT_DOUBLE_EQ(value, 14.0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
