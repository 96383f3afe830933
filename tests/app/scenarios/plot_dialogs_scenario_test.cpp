// The plot dialogs in the program as main wires it: Plot Points converting
// typed coordinates between the two forms and closing on Enter while a
// field is empty; Plot Point at Value refusing a typed value outside a
// segment's range.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/smart_edit.h"
#include "dialogs/controls/value_or_object_field.h"
#include "dialogs/graph/plot_dialogs.h"
#include "dialogs/number/calculator_dialog.h"
#include "engine/base/constraint_row.h"
#include "engine/services/label_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "text/text_template.h"
#include "values/expression_token.h"

namespace vel {
namespace program_testing {
namespace {

// Drives the plot dialogs through the real commands and checks both what they show and what ends
// up in the sketch. Each test first sets the step that works the modal dialog with OnModal, then
// runs the command that opens it; the step copies its findings into locals captured by reference,
// which are checked once the command has returned. A pending step count of zero shows that the
// dialog did open and the step ran. These two numbers are what Command takes to open the dialogs.
constexpr int32_t kDialogsPlotPointsRecord = 61;
constexpr int32_t kDialogsPlotValueRecord = 63;

// The plain text of a formatted control, so that tests can compare its wording without its layout.
// A missing control or one without content gives an empty string, which then fails the text checks
// instead of crashing the test.
QString Shown(const FormattedTextButton* text) {
  if (text == nullptr || text->Content() == nullptr) return {};
  return QString::fromStdString(WritePlainTextUtf8(const_cast<TextNode*>(text->Content())));
}

class PlotDialogsScenario : public ProgramFixture {
 protected:
  // Enters text by key events rather than setText, so the field goes through what it does for a
  // user's typing. With everything selected, the first key replaces the old text. Empty text would
  // send no keys and leave the old text standing, so Delete removes the selection instead.
  static void Retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(field, Qt::Key_Delete);
    } else {
      QTest::keyClicks(field, text);
    }
  }
};

// The point (3, 4) has r = sqrt(9 + 16) = 5 and an angle of atan(4/3), about 53.13 degrees; going
// back must give 3 and 4 again.
TEST_F(PlotDialogsScenario, PolarFormConvertsTypedCoordinatesAndEnterClosesWhenOneIsEmpty) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const size_t before = Objects(ActiveSketch()).size();
  QString r;
  QString theta;
  double x = 0.0;
  double y = 0.0;
  bool closedByEnter = false;
  // A failed ASSERT in here leaves only this lambda, not the test, so the checks after the command
  // still run.
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<PlotPointDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    EXPECT_EQ(dialog->GetHelpTopic(), 34);
    Retype(dialog->Field(0)->Edit(), QStringLiteral("3"));
    Retype(dialog->Field(1)->Edit(), QStringLiteral("4"));
    dialog->PolarButton()->click();
    r = dialog->Field(0)->Edit()->text();
    theta = dialog->Field(1)->Edit()->text();
    // Leaves the polar form again. The polar texts had to be read before this click, as it
    // rewrites both fields.
    qobject_cast<QRadioButton*>(Control(window, 1139))->click();
    EXPECT_TRUE(dialog->Field(0)->TypedValue(&x));
    EXPECT_TRUE(dialog->Field(1)->TypedValue(&y));
    // One field empty: no plotting, Enter presses the closing button.
    Retype(dialog->Field(1)->Edit(), QString());
    EXPECT_FALSE(dialog->PlotButton()->isEnabled());
    EXPECT_TRUE(dialog->CloseButton()->isDefault());
    QTest::keyClick(dialog->Field(0)->Edit(), Qt::Key_Return);
    closedByEnter = !dialog->isVisible();
    // Closes the dialog even when Enter did not, so that the modal loop ends and the failure is
    // reported below instead of the test hanging.
    if (!closedByEnter) dialog->CloseButton()->click();
  });
  ASSERT_TRUE(Command(kDialogsPlotPointsRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  // Compared as a number, so trailing zeros in the shown text do not matter.
  EXPECT_EQ(r.toDouble(), 5.0) << r.toStdString();
  EXPECT_TRUE(theta.startsWith(QStringLiteral("53.13"))) << theta.toStdString();
  EXPECT_NEAR(x, 3.0, 1e-9);
  EXPECT_NEAR(y, 4.0, 1e-9);
  EXPECT_TRUE(closedByEnter);
  EXPECT_EQ(Objects(ActiveSketch()).size(), before);
}

TEST_F(PlotDialogsScenario, AValueOutsideASegmentsRangeKeepsPlotDisabled) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* segment = nullptr;
  for (GObj* obj : Objects(ActiveSketch())) {
    // There is no break, so the last visible segment is taken.
    if (obj->row == ToIndex(ConstraintRow::Segment) && obj->hidden == 0) segment = obj;
  }
  ASSERT_NE(segment, nullptr);
  // The midpoints sit where a click in the middle would land.
  ClearSelection(*ActiveSketch());
  SelectObject(*ActiveSketch(), segment);
  QString outside;
  bool plotOutside = true;
  bool plotInside = false;
  QString inside;
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<PlotValueDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    EXPECT_EQ(dialog->GetHelpTopic(), 36);
    // The range text changes with the value, so button state and text are read after each entry: 2
    // lies outside 0.0 .. 1.0, 0.25 inside.
    Retype(dialog->ValueField()->Edit(), QStringLiteral("2"));
    plotOutside = dialog->PlotButton()->isEnabled();
    outside = Shown(dialog->RangeText());
    Retype(dialog->ValueField()->Edit(), QStringLiteral("0.25"));
    plotInside = dialog->PlotButton()->isEnabled();
    inside = Shown(dialog->RangeText());
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  ASSERT_TRUE(Command(kDialogsPlotValueRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_FALSE(plotOutside);
  EXPECT_TRUE(outside.startsWith(QStringLiteral("该值不在"))) << outside.toStdString();
  EXPECT_TRUE(outside.endsWith(QStringLiteral("的范围内。"))) << outside.toStdString();
  EXPECT_TRUE(plotInside);
  EXPECT_EQ(inside, QStringLiteral("范围： [0.0 .. 1.0]"));
  // The refusal must name the same range that the text for a valid value shows.
  EXPECT_TRUE(outside.endsWith(QStringLiteral(" [0.0 .. 1.0]的范围内。"))) << outside.toStdString();
}

// Unlike a typed value, a value picked from the sketch leaves Plot enabled when it is out of
// range; the range text still says so, and the user is asked before anything is plotted.
TEST_F(PlotDialogsScenario, AMeasuredValueOutsideTheRangeKeepsPlotAndAsksBeforePlotting) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* segment = nullptr;
  for (GObj* obj : Objects(ActiveSketch())) {
    if (obj->row == ToIndex(ConstraintRow::Segment) && obj->hidden == 0) segment = obj;
  }
  ASSERT_NE(segment, nullptr);
  GObj* value = MakeParameter(QStringLiteral("5"));
  ASSERT_NE(value, nullptr);
  // Counted once, after the parameter exists. This holds for both passes only because No comes
  // first and adds nothing; with Yes first, the No pass would find one object too many.
  const size_t before = Objects(ActiveSketch()).size();
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    // Selected anew in each pass, so the second does not depend on what the first left selected.
    ClearSelection(*ActiveSketch());
    SelectObject(*ActiveSketch(), segment);
    bool plot = false;
    QString range;
    ObjRef picked = kNoObject;
    OnModal([&](QWidget* window) {
      auto* dialog = qobject_cast<PlotValueDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      // The value field has the focus; a click on the parameter's name
      // fills it.
      dialog->ValueField()->Edit()->setFocus();
      const ShortRect& r = value->screenRect;
      // Just inside the left edge at mid-height. Dividing by 2.0 keeps the half: top 10 and bottom
      // 25 give 17.5.
      Click(ClientOf(r.left + 3, (r.top + r.bottom) / 2.0));
      picked = dialog->ValueField()->Object();
      plot = dialog->PlotButton()->isEnabled();
      range = Shown(dialog->RangeText());
      dialog->PlotButton()->click();
    });
    QString question;
    // Must be set before the command runs, since the question has to be answered before Command
    // can return.
    AnswerMessageBox(answer, &question);
    ASSERT_TRUE(Command(kDialogsPlotValueRecord));
    EXPECT_EQ(PendingModalSteps(), 0u);
    EXPECT_EQ(picked, value->self);
    EXPECT_TRUE(plot);
    EXPECT_TRUE(range.startsWith(QStringLiteral("该值不在"))) << range.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("这是超出当前的路径所要求的参数范围。")))
        << question.toStdString();
    EXPECT_EQ(Objects(ActiveSketch()).size(), answer == QMessageBox::No ? before : before + 1);
  }
  // Two passes, one point: only the Yes answer plotted.
  EXPECT_EQ(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::PointAtValue)).size(), 1u);
}

TEST_F(PlotDialogsScenario, PlotStaysOpenEmptiesTheFieldsAndTheCloseButtonSaysDone) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const size_t before = Objects(ActiveSketch()).size();
  QString closeBefore;
  QString closeAfter;
  bool emptied = false;
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<PlotPointDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    closeBefore = dialog->CloseButton()->text();
    Retype(dialog->Field(0)->Edit(), QStringLiteral("1"));
    Retype(dialog->Field(1)->Edit(), QStringLiteral("2"));
    // Both filled: Enter plots.
    QTest::keyClick(dialog->Field(1)->Edit(), Qt::Key_Return);
    closeAfter = dialog->CloseButton()->text();
    emptied = !dialog->Field(0)->HasContent() && !dialog->Field(1)->HasContent();
    dialog->CloseButton()->click();
  });
  ASSERT_TRUE(Command(kDialogsPlotPointsRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(closeBefore, QStringLiteral("取消"));
  EXPECT_EQ(closeAfter, QStringLiteral("完成"));
  EXPECT_TRUE(emptied);
  EXPECT_EQ(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::PlotFixedXY)).size(), 1u);
  // Only growth is asked for here, as the row count above already fixes the number of plotted
  // points at one.
  EXPECT_GT(Objects(ActiveSketch()).size(), before);
}

TEST_F(PlotDialogsScenario, ALongNameGrowsTheDialogUpTo800By600) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* value = MakeParameter(QStringLiteral("2"));
  ASSERT_NE(value, nullptr);
  const std::u16string name(300, u'W');
  LabelSvc().SetLabelByUser(ActiveSketch(), value, name.data(), static_cast<int32_t>(name.size()));
  Settle();
  ClearSelection(*ActiveSketch());
  SelectObject(*ActiveSketch(), value);
  QSize plain;
  QSize grown;
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<PlotPointDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    plain = dialog->size();
    dialog->Field(0)->SetObject(value->self);
    // Emitted by hand so that the dialog reacts to the new object before its size is read on the
    // next line.
    emit dialog->Field(0)->Edited();
    grown = dialog->size();
    dialog->CloseButton()->click();
  });
  ASSERT_TRUE(Command(kDialogsPlotPointsRecord));
  EXPECT_GT(grown.width(), plain.width());
  // The 300 wide letters need more than the limit, so the width must stop exactly there, while the
  // height may lie anywhere from its old value to its own limit.
  EXPECT_EQ(grown.width(), kPlotDialogMaxWidth);
  EXPECT_LE(grown.height(), kPlotDialogMaxHeight);
  EXPECT_GE(grown.height(), plain.height());
}

// Two new functions, nothing selected, 绘图 ▸ 绘制参数曲线: a click on each
// function in the sketch fills the field that has the focus (the window
// manager making the main window active at the click), 绘制 lights up and
// plots the curve; Delete in a field empties it again.
TEST_F(PlotDialogsScenario, TheParametricCurveFieldsTakeFunctionsClickedInTheSketch) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  // Makes a function through the calculator and returns the last object of the sketch, taken to be
  // the new one. A power of 0 enters the variable alone; 2 enters the variable, the power token
  // and 2.
  auto newFunction = [&](uint16_t power) -> GObj* {
    OnModal([power](QWidget* window) {
      auto* dialog = qobject_cast<CalculatorDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      dialog->Editor()->InsertToken(kTokenVariable);
      if (power != 0) {
        dialog->Editor()->InsertToken(kTokenPower);
        dialog->Editor()->InsertToken(power);
      }
      dialog->OkButton()->click();
    });
    Click(QPoint(5, 5));
    if (!Menu({"数据", "新建函数"})) return nullptr;
    const std::vector<GObj*> all = Objects(ActiveSketch());
    return all.empty() ? nullptr : all.back();
  };
  GObj* f = newFunction(0);
  GObj* g = newFunction(2);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  // Had the second function not been made, the last object could still be f; this catches it.
  ASSERT_NE(f, g);
  Click(QPoint(5, 5));
  ASSERT_EQ(ActiveSketch()->selectionHead, kNoObject);
  // Brings the screen positions up to date before the click points are taken from them.
  EnsureScreenGeometry(*ActiveSketch());
  const QPoint onF = MiddleOf(f);
  const QPoint onG = MiddleOf(g);
  ObjRef first = kNoObject, second = kNoObject;
  bool plotOn = false, emptiedByDelete = false, plotOffAfterDelete = false;
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<PlotCurveDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 2000));
    // No field is focused between the two clicks, so the focus has to move on by itself for g to
    // land in the second field.
    for (const QPoint& at : {onF, onG}) {
      QApplication::setActiveWindow(Frame());
      QTest::mouseClick(ActiveView()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
      Settle();
    }
    first = dialog->Function(0)->Object();
    second = dialog->Function(1)->Object();
    plotOn = dialog->PlotButton()->isEnabled();
    // Delete in the second field, as the keyboard gives it.
    dialog->Function(1)->Focus();
    // Sent to whatever holds the focus, so this also checks that Focus() really moved it into the
    // second field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    emptiedByDelete = !dialog->Function(1)->HasObject();
    plotOffAfterDelete = !dialog->PlotButton()->isEnabled();
    // Fills the emptied field again with g, so that the curve can be plotted.
    QApplication::setActiveWindow(Frame());
    QTest::mouseClick(ActiveView()->viewport(), Qt::LeftButton, Qt::NoModifier, onG);
    Settle();
    if (dialog->PlotButton()->isEnabled()) {
      dialog->PlotButton()->click();
    } else {
      // Ends the modal loop when Plot stayed off; the missing curve is then reported by the row
      // count below.
      dialog->reject();
    }
  });
  // Taken after both functions are made, so they do not count as growth.
  const size_t before = Objects(ActiveSketch()).size();
  ASSERT_TRUE(Menu({"绘图", "绘制参数曲线"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(first, f->self);
  EXPECT_EQ(second, g->self);
  EXPECT_TRUE(plotOn);
  EXPECT_TRUE(emptiedByDelete);
  EXPECT_TRUE(plotOffAfterDelete);
  EXPECT_EQ(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::ParametricPlot)).size(), 1u);
  EXPECT_GT(Objects(ActiveSketch()).size(), before);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
