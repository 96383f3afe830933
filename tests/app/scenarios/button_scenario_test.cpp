// Action buttons as a user meets them in the program's window: a
// Hide/Show button made from the Edit menu's row toggles its point when
// clicked with the arrow tool; a caption typed as "&Go" gives it the key
// G; a series set to run in order presses its buttons one after another,
// the pause between them set in its dialog.
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <vector>

#include "dialogs/base/control_id.h"
#include "dialogs/sheets/button_pages.h"
#include "engine/base/short_rect.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kButtonLabelRecord = 123;
constexpr uint16_t kButtonLabelTextField = 1064;

class ButtonScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(NewSketch(), nullptr);
  }
  GObj* PointAt(int x, int y) {
    const size_t before = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).size();
    if (!ChooseTool(kToolPoint)) return nullptr;
    Click(ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)}));
    // The tool's floating point under the pointer goes with the tool.
    if (!ChooseTool(kToolTranslateArrow)) return nullptr;
    const std::vector<GObj*> free = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    return free.size() == before + 1 ? free.back() : nullptr;
  }
  QPoint ButtonClient(int32_t x, int32_t y) const {
    return ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)});
  }
  QPoint FaceOf(const ActionButton* b) const {
    return ButtonClient(b->screenRect.left + (b->faceLeft + b->faceRight) / 2,
                        b->screenRect.top + (b->faceTop + b->faceBottom) / 2);
  }
  QPoint StripOf(const ActionButton* b) const {
    return ButtonClient(b->screenRect.left + b->faceLeft / 2,
                        b->screenRect.top + (b->faceTop + b->faceBottom) / 2);
  }
  ActionButton* LastButton() {
    ActionButton* last = nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (ActionButton* b = AsButton(o)) last = b;
    }
    return last;
  }
  // Edit ▸ 操作类按钮 ▸ <item> over the objects clicked in turn; the dialog
  // is answered by the step (its OK when none).
  ActionButton* MakeFromMenu(const char* item, const std::vector<QPoint>& clicks,
                             ModalStep step = nullptr) {
    Click(QPoint(5, 5));
    bool first = true;
    for (QPoint at : clicks) {
      Click(at, first ? Qt::NoModifier : Qt::ShiftModifier);
      first = false;
    }
    if (!step) step = [](QWidget* w) { EXPECT_TRUE(ClickControl(w, kControlIdOk)); };
    OnModal(std::move(step));
    if (!Menu({"编辑", "操作类按钮", item})) return nullptr;
    EXPECT_EQ(PendingModalSteps(), 0u);
    Click(QPoint(5, 5));
    return LastButton();
  }
  // The button alone: a click on empty paper clears the selection, a click
  // on the strip left of its face selects it (the face itself presses it).
  void SelectAlone(const ActionButton* b) {
    Click(QPoint(5, 5));
    Click(StripOf(b));
  }
  // The button's caption typed on its label page (Display ▸ 操作类按钮的标签).
  void Caption(ActionButton* b, const QString& text) {
    SelectAlone(b);
    ASSERT_EQ(ActiveSketch()->selectionHead, b->self);
    ASSERT_EQ(ObjectOf(b->nextSelected), nullptr);
    OnModal([text](QWidget* w) {
      auto* field = qobject_cast<QLineEdit*>(Control(w, kButtonLabelTextField));
      ASSERT_NE(field, nullptr) << w->metaObject()->className();
      TypeInto(field, text);
      EXPECT_TRUE(ClickControl(w, kControlIdOk));
    });
    // The row names what is selected.
    EXPECT_EQ(MenuRowText(QStringLiteral("显示"), kButtonLabelRecord),
              QStringLiteral("操作类按钮的标签(&L)…\tAlt+/"));
    ASSERT_TRUE(Menu({"显示", "操作类按钮的标签"}));
    ASSERT_EQ(PendingModalSteps(), 0u);
    Click(QPoint(5, 5));
  }
};

TEST_F(ButtonScenario, AHideShowButtonToggles) {
  GObj* point = PointAt(300, 200);
  ASSERT_NE(point, nullptr);
  ActionButton* b = MakeFromMenu("隐藏/显示", {ClientOf(point)});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, kButtonHide);
  EXPECT_EQ(ParentOf(b, 0), point);
  EXPECT_GT(b->label.textLength, 0);

  Click(FaceOf(b));
  EXPECT_NE(point->hidden, kShown);
  EXPECT_EQ(b->type, kButtonShow);
  Click(FaceOf(b));
  EXPECT_EQ(point->hidden, kShown);
  EXPECT_EQ(b->type, kButtonHide);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A parameter made after a move button, and a button after that, each take
// a place where nothing is: no new object lands on an earlier one.
TEST_F(ButtonScenario, NewButtonsAndParametersLandWhereNothingIs) {
  GObj* from = PointAt(300, 260);
  GObj* to = PointAt(450, 320);
  ASSERT_TRUE(from != nullptr && to != nullptr);
  ActionButton* move = MakeFromMenu("移动", {ClientOf(from), ClientOf(to)});
  ASSERT_NE(move, nullptr);
  GObj* parameter = MakeParameter(QStringLiteral("2"));
  ASSERT_NE(parameter, nullptr);
  Settle();
  ActionButton* hide = MakeFromMenu("隐藏/显示", {ClientOf(from)});
  ASSERT_NE(hide, nullptr);
  ASSERT_NE(hide, move);
  Settle();
  const std::vector<const GObj*> placed = {move, parameter, hide};
  for (size_t i = 0; i < placed.size(); ++i) {
    ASSERT_FALSE(placed[i]->screenRect.IsEmpty()) << i;
    for (size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(ShortRect::Overlaps(placed[i]->screenRect, placed[j]->screenRect))
          << i << " lands on " << j;
    }
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A caption typed as "&Go" makes G the button's shortcut: typing g on the
// sketch presses it, and Enter presses the one selected button.
TEST_F(ButtonScenario, TheShortcutOfItsCaptionAndEnterPressTheButton) {
  GObj* point = PointAt(300, 200);
  ASSERT_NE(point, nullptr);
  ActionButton* b = MakeFromMenu("隐藏/显示", {ClientOf(point)});
  ASSERT_NE(b, nullptr);
  ASSERT_NO_FATAL_FAILURE(Caption(b, QStringLiteral("&Go")));
  EXPECT_EQ(b->shortcut, u'G');
  Key(Qt::Key_G);
  EXPECT_NE(point->hidden, kShown);
  SelectAlone(b);
  ASSERT_EQ(ActiveSketch()->selectionHead, b->self);
  ASSERT_EQ(ObjectOf(b->nextSelected), nullptr);
  Key(Qt::Key_Return);
  EXPECT_EQ(point->hidden, kShown);
  // "&&" is a literal ampersand: no shortcut, and the key does nothing.
  ASSERT_NO_FATAL_FAILURE(Caption(b, QStringLiteral("&&Go")));
  EXPECT_EQ(b->shortcut, 0);
  Key(Qt::Key_G);
  EXPECT_EQ(point->hidden, kShown);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(ButtonScenario, ASeriesRunsItsButtonsInOrder) {
  GObj* first = PointAt(300, 200);
  GObj* second = PointAt(400, 200);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  ActionButton* hideFirst = MakeFromMenu("隐藏/显示", {ClientOf(first)});
  ASSERT_NE(hideFirst, nullptr);
  ActionButton* hideSecond = MakeFromMenu("隐藏/显示", {ClientOf(second)});
  ASSERT_TRUE(hideSecond != nullptr && hideSecond != hideFirst);
  // In order, one second between the actions.
  ActionButton* series =
      MakeFromMenu("系列", {StripOf(hideFirst), StripOf(hideSecond)}, [](QWidget* w) {
        auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
        ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
        // The sheet opens on the button's own page.
        auto* dialog = qobject_cast<ButtonPage*>(sheet->ActivePage());
        ASSERT_NE(dialog, nullptr);
        QRadioButton* inOrder = nullptr;
        for (QRadioButton* r : dialog->findChildren<QRadioButton*>()) {
          if (r->text() == QStringLiteral("依序执行")) inOrder = r;
        }
        ASSERT_NE(inOrder, nullptr);
        inOrder->click();
        ASSERT_TRUE(dialog->PauseField()->isEnabled());
        dialog->PauseField()->setValue(1.0);
        EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
      });
  ASSERT_NE(series, nullptr);
  ASSERT_EQ(series->type, kButtonSeries);
  EXPECT_EQ(series->flags & kSeriesSequential, kSeriesSequential);

  QElapsedTimer clock;
  Click(FaceOf(series));
  clock.start();
  EXPECT_NE(first->hidden, kShown);
  EXPECT_EQ(second->hidden, kShown);
  EXPECT_TRUE(IsButtonRunning(series));
  while (second->hidden == kShown && clock.elapsed() < 5000) Settle(20);
  EXPECT_NE(second->hidden, kShown);
  EXPECT_GE(clock.elapsed(), 900);
  Settle(100);
  EXPECT_FALSE(IsButtonRunning(series));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
