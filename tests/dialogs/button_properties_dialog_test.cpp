// The Properties sheet of an action button: each kind opens on its own
// page, OK writes the page into the button and Cancel leaves it alone.
#include "dialogs/button_properties_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include "construction_fixture.h"
#include "dialogs/animation_page.h"
#include "engine/services/dialog_services.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"
#include "interaction/action_button_environment.h"

namespace vel::testing {
namespace {

class ButtonPropertiesDialogTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    InstallActionButtonClass();
  }
  void TearDown() override {
    ForgetButtonSchedule(sketch);
    ConstructionFixture::TearDown();
  }
  ActionButton* Make(int32_t type, std::vector<GObj*> targets) {
    ButtonCreateOptions options;
    options.recordUndo = false;
    options.singlePageDocument = false;
    ActionButton* b = CreateActionButton(sketch, type, targets, options);
    EXPECT_NE(b, nullptr);
    return b;
  }
  static void Click(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    b->click();
  }
};

TEST_F(ButtonPropertiesDialogTest, OkWritesTheHideShowPageAndCancelLeavesTheButton) {
  GObj* p = Pt(1, 1);
  ActionButton* b = Make(kButtonShow, {p});
  const uint16_t before = b->flags;
  {
    ButtonPropertiesDialog dialog(*sketch, b, ButtonPropertiesPage(b->type));
    EXPECT_EQ(dialog.Tabs()->tabText(0), QStringLiteral("隐藏/显示"));
    EXPECT_TRUE(dialog.Choice(1268)->isChecked());  // toggling
    Click(dialog.Choice(1267));
    EXPECT_FALSE(dialog.Choice(1129)->isEnabled());  // a hiding button selects nothing
    Click(dialog.Choice(1159));
    dialog.reject();
  }
  EXPECT_EQ(b->type, kButtonShow);
  EXPECT_EQ(b->flags, before);
  ButtonPropertiesDialog dialog(*sketch, b, ButtonPropertiesPage(b->type));
  Click(dialog.Choice(1267));
  Click(dialog.Choice(1159));
  dialog.accept();
  EXPECT_EQ(b->type, kButtonHide);
  EXPECT_EQ(b->flags, kHideShowAnimate);
}

TEST_F(ButtonPropertiesDialogTest, MoveAndSeriesPages) {
  ActionButton* move = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  {
    ButtonPropertiesDialog dialog(*sketch, move, ButtonPropertiesPage(move->type));
    EXPECT_EQ(dialog.SpeedBox()->currentIndex(), 1);
    dialog.SpeedBox()->setCurrentIndex(3);
    Click(dialog.Choice(1267));
    dialog.accept();
  }
  EXPECT_EQ(move->flags, kMoveSpeedInstant);
  EXPECT_EQ(move->word2, kMoveOnce);

  ActionButton* series = Make(kButtonSeries, {Make(kButtonScroll, {}), Make(kButtonScroll, {})});
  ButtonPropertiesDialog dialog(*sketch, series, ButtonPropertiesPage(series->type));
  Click(dialog.Choice(1306));  // one after another: the stop group has no say
  EXPECT_FALSE(dialog.Choice(1266)->isEnabled());
  EXPECT_TRUE(dialog.PauseField()->isEnabled());
  dialog.PauseField()->setValue(2.5);
  Click(dialog.Choice(1161));
  dialog.accept();
  EXPECT_EQ(series->flags, kSeriesSequential | kSeriesEraseTraces);
  EXPECT_EQ(series->word2, 25);
}

// Animate buttons have their page on the sheet too (held by the program's
// button scenarios); an object that is no button has none here.
// The animation page reads the targets in the button's sketch, not in
// another open one.
TEST_F(ButtonPropertiesDialogTest, TheAnimationPageReadsTheButtonsSketchWhateverIsCurrent) {
  ActionButton* b = Make(kButtonAnimate, {Pt(1, 1)});
  Sketch* other = CreateSketch(nullptr);
  {
    ButtonPropertiesDialog dialog(*sketch, b, ButtonPropertiesPage(b->type));
    ASSERT_NE(dialog.Animation(), nullptr);
    EXPECT_TRUE(dialog.Animation()->Loaded());
    EXPECT_EQ(dialog.Animation()->Targets()->count(), 1);
    dialog.reject();
  }
  DestroySketch(other);
}

TEST_F(ButtonPropertiesDialogTest, ObjectsThatAreNoButtonsHaveNoSheetHere) {
  bool cancelled = false;
  EXPECT_FALSE(RunButtonProperties(*sketch, Pt(3, 3), kPropertiesHideShowPage, &cancelled));
}

}  // namespace
}  // namespace vel::testing
