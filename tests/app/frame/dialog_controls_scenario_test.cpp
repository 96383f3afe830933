// The program's dialog controls and shell utilities as a user meets them:
// a digit typed over the value a plot dialog took from the selection
// plots at that number instead; the Show Text Palette command, its lock
// and the symbol panel's previous state; Ctrl or Alt with Backspace
// reaches the sketch as nothing.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QToolBar>

#include "app/frame/main_frame.h"
#include "app/shell/shell_utilities.h"
#include "constructions/point.h"
#include "dialogs/base/control_id.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/smart_edit.h"
#include "dialogs/graph/plot_dialogs.h"
#include "dialogs/number/calculator_dialog.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "interaction/whiteboard_input.h"
#include "program_fixture.h"
#include "text/text_template.h"

namespace vel::program_testing {
namespace {

// The Measure menu's Calculate command.
constexpr int32_t kCalculateRecord = 45;

class DialogControls : public ProgramFixture {};

TEST_F(DialogControls, ADigitTypedOverTheChosenValuePlotsAtThatNumber) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(Menu({"绘图", "定义坐标系"}));
  GObj* origin = nullptr;
  for (GObj* o : Objects(ActiveSketch())) {
    if (AsPoint(o) != nullptr && origin == nullptr) origin = o;
  }
  ASSERT_NE(origin, nullptr);
  // Typed with two decimals, as the clicks below expect its box to be wide.
  GObj* parameter = MakeParameter(QStringLiteral("5.00"));
  ASSERT_NE(parameter, nullptr);
  // The x axis and the parameter selected.
  Click(QPoint(5, 5));
  Click(MiddleOf(parameter));
  Click(ClientOf(origin) + QPoint(150, 0), Qt::ShiftModifier);
  Settle();
  std::string shownName;
  bool objectShown = false;
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<PlotValueDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    ValueOrObjectField* field = dialog->ValueField();
    objectShown =
        field->HasObject() && field->ObjectWindow()->isVisible() && !field->Edit()->isVisible();
    if (const TextNode* content = field->ObjectWindow()->Content()) {
      shownName = WritePlainTextUtf8(const_cast<TextNode*>(content));
    }
    field->Focus();
    QTest::keyClick(field->ObjectWindow(), Qt::Key_2);
    EXPECT_FALSE(field->HasObject());
    EXPECT_EQ(field->Edit()->text(), QStringLiteral("2"));
    EXPECT_TRUE(field->Edit()->isVisible());
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  });
  ASSERT_TRUE(Command(63));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(objectShown);
  EXPECT_EQ(QString::fromStdString(shownName), LabelOf(parameter));
  GObj* plotted = ActiveSketch()->At(ActiveSketch()->selectionHead);
  ASSERT_NE(plotted, nullptr);
  EXPECT_EQ(plotted->row, ToIndex(ConstraintRow::PointAtFixedValue));
}

TEST_F(DialogControls, TheTextPaletteCommandItsLockAndTheSymbolPanel) {
  ASSERT_NE(NewSketch(), nullptr);
  QToolBar* bar = Frame()->FormatBar();
  ASSERT_TRUE(bar->isHidden());
  ASSERT_TRUE(Command(99));
  EXPECT_FALSE(bar->isHidden());
  EXPECT_TRUE(ShowTextPalette(false));
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(ShowTextPalette(true));
  EXPECT_FALSE(bar->isHidden());
  // Locked: answers shown and leaves the bar as it is.
  SetTextPaletteLocked(true);
  EXPECT_TRUE(ShowTextPalette(false));
  EXPECT_FALSE(bar->isHidden());
  SetTextPaletteLocked(false);
  ASSERT_TRUE(Command(99));  // the item now hides it
  EXPECT_TRUE(bar->isHidden());

  QToolBar* panel = Frame()->SymbolBar();
  ASSERT_TRUE(panel->isHidden());
  EXPECT_FALSE(ShowSymbolPanel(true));
  EXPECT_FALSE(panel->isHidden());
  EXPECT_TRUE(ShowSymbolPanel(true));
  EXPECT_TRUE(ShowSymbolPanel(false));
  EXPECT_TRUE(panel->isHidden());
}

TEST_F(DialogControls, CtrlBackspaceLeavesTheSelectionWhereBackspaceRemovesIt) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(Menu({"绘图", "定义坐标系"}));
  GObj* parameter = MakeParameter(QStringLiteral("3"));
  ASSERT_NE(parameter, nullptr);
  // The new parameter is selected alone.
  ASSERT_EQ(ActiveSketch()->At(ActiveSketch()->selectionHead), parameter);
  const size_t before = Objects(ActiveSketch()).size();
  // (Ctrl+Delete is a menu shortcut of the frame.)
  Key(Qt::Key_Backspace, Qt::ControlModifier);
  Key(Qt::Key_Backspace, Qt::AltModifier);
  Settle();
  EXPECT_EQ(Objects(ActiveSketch()).size(), before);
  Key(Qt::Key_Backspace);
  Settle();
  EXPECT_LT(Objects(ActiveSketch()).size(), before);
}

// The cursor measured in the calculator's display while it is the active
// window, and in sketch coordinates over the active view otherwise.
TEST_F(DialogControls, TheCursorPointIsInTheCalculatorsDisplayOrTheSketch) {
  ASSERT_NE(NewSketch(), nullptr);
  SketchView* view = ActiveView();
  ASSERT_NE(view, nullptr);
  const QPoint client(40, 50);
  QCursor::setPos(view->viewport()->mapToGlobal(client));
  QPoint at;
  ASSERT_TRUE(GetCursorClientPoint(&at));
  const ScreenPoint expected = view->ToSketch(client);
  EXPECT_EQ(at, QPoint(expected.x, expected.y));

  // The calculator of the Measure menu: its expression display.
  bool measured = false;
  QPoint inDisplay;
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<CalculatorDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    ASSERT_EQ(FindControl(dialog, kCalculatorDisplayId), dialog->Editor());
    QApplication::setActiveWindow(dialog);
    QCursor::setPos(dialog->Editor()->mapToGlobal(QPoint(7, 9)));
    measured = GetCursorClientPoint(&inDisplay);
    dialog->reject();
  });
  ASSERT_TRUE(Command(kCalculateRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(measured);
  EXPECT_EQ(inDisplay, QPoint(7, 9));
}

// A board whose contacts go nowhere: the pen's contact alone is watched.
class QuietBoardView : public WhiteboardView {
 public:
  PointD ClientToSketch(PointD client) override { return client; }
  void SendPointer(int32_t, int32_t, PointD) override {}
};

TEST(PrimaryButton, APenContactCountsAsThePrimaryButton) {
  QuietBoardView board;
  AttachWhiteboardView(&board);
  ASSERT_FALSE(IsPrimaryButtonDown());
  WhiteboardContact pen;
  pen.id = 4;
  pen.tool = kWhiteboardPen;
  pen.destination = &board;
  WhiteboardContactDown(pen);
  EXPECT_TRUE(IsPrimaryButtonDown());
  WhiteboardContactUp(pen);
  EXPECT_FALSE(IsPrimaryButtonDown());
  DetachWhiteboardView(&board);
}

}  // namespace
}  // namespace vel::program_testing
