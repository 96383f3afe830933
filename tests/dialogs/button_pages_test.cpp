// An action button's page in its Properties sheet: each kind opens on its
// own page, OK writes the page into the button and Cancel leaves it alone.
#include "dialogs/button_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <memory>

#include "construction_fixture.h"
#include "dialogs/animation_page.h"
#include "dialogs/control_id.h"
#include "dialogs/object_properties_sheet.h"
#include "engine/base/constraint_row.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"
#include "interaction/action_button_environment.h"
#include "properties/install_page_rows.h"

namespace vel::testing {
namespace {

// The run and its sheet as the program builds them, without the modal loop.
struct OpenSheet {
  OpenSheet(Sketch& sketch, GObj* obj, int32_t kind) : run(ProgramModules(), sketch) {
    EXPECT_TRUE(run.Begin(obj, kind));
    sheet = std::make_unique<ObjectPropertiesSheet>(ProgramModules(), run, false);
    for (int i = 0; i < sheet->PageCount(); ++i) sheet->Page(i)->ExchangeFields(false);
    page = sheet->PageOfKind(kind);
  }
  ButtonPage* Button() const { return qobject_cast<ButtonPage*>(page); }
  // OK reads the page in front first, as the sheet does.
  void Close(bool ok) {
    if (ok) page->ExchangeFields(true);
    sheet.reset();
    run.Sync(ok);
    run.FreeBlocks();
  }
  PropertiesRun run;
  std::unique_ptr<ObjectPropertiesSheet> sheet;
  PropertyPage* page = nullptr;
};

class ButtonPagesTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    InstallActionButtonClass();
    InstallPropertyPageRows(ProgramModules());
    InstallObjectPropertiesSheet(ProgramModules());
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

TEST_F(ButtonPagesTest, OkWritesTheHideShowPageAndCancelLeavesTheButton) {
  GObj* p = Pt(1, 1);
  ActionButton* b = Make(kButtonShow, {p});
  const uint16_t before = b->flags;
  {
    OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
    ASSERT_NE(open.Button(), nullptr);
    EXPECT_EQ(open.sheet->Tabs()->tabText(open.sheet->Tabs()->indexOf(open.page)),
              QStringLiteral("隐藏/显示"));
    EXPECT_TRUE(open.Button()->Choice(1268)->isChecked());  // toggling
    Click(open.Button()->Choice(1267));
    EXPECT_FALSE(open.Button()->Choice(1129)->isEnabled());  // a hiding button selects nothing
    Click(open.Button()->Choice(1159));
    open.Close(false);
  }
  EXPECT_EQ(b->type, kButtonShow);
  EXPECT_EQ(b->flags, before);
  OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
  Click(open.Button()->Choice(1267));
  Click(open.Button()->Choice(1159));
  open.Close(true);
  EXPECT_EQ(b->type, kButtonHide);
  EXPECT_EQ(b->flags, kHideShowAnimate);
}

TEST_F(ButtonPagesTest, MoveAndSeriesPages) {
  ActionButton* move = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  {
    OpenSheet open(*sketch, move, ButtonPropertiesPage(move->type));
    ASSERT_NE(open.Button(), nullptr);
    EXPECT_EQ(open.Button()->SpeedBox()->currentIndex(), 1);
    open.Button()->SpeedBox()->setCurrentIndex(3);
    Click(open.Button()->Choice(1267));
    open.Close(true);
  }
  EXPECT_EQ(move->flags, kMoveSpeedInstant);
  EXPECT_EQ(move->word2, kMoveOnce);

  ActionButton* series = Make(kButtonSeries, {Make(kButtonScroll, {}), Make(kButtonScroll, {})});
  OpenSheet open(*sketch, series, ButtonPropertiesPage(series->type));
  ASSERT_NE(open.Button(), nullptr);
  Click(open.Button()->Choice(1306));  // one after another: the stop group goes
  EXPECT_FALSE(open.Button()->Choice(1266)->isVisibleTo(open.Button()));
  EXPECT_TRUE(open.Button()->PauseField()->isVisibleTo(open.Button()));
  open.Button()->PauseField()->setValue(2.5);
  Click(open.Button()->Choice(1161));
  open.Close(true);
  EXPECT_EQ(series->flags, kSeriesSequential | kSeriesEraseTraces);
  EXPECT_EQ(series->word2, 25);
}

// The animation page reads the targets in the button's sketch, not in
// another open one.
TEST_F(ButtonPagesTest, TheAnimationPageReadsTheButtonsSketchWhateverIsCurrent) {
  ActionButton* b = Make(kButtonAnimate, {Pt(1, 1)});
  Sketch* other = CreateSketch(nullptr);
  {
    OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
    auto* page = qobject_cast<AnimationPropertyPage*>(open.page);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Animation()->Loaded());
    EXPECT_EQ(page->Animation()->Targets()->count(), 1);
    open.Close(false);
  }
  DestroySketch(other);
}

TEST_F(ButtonPagesTest, TheAnimationPageSaysHowEachPointTargetMoves) {
  GObj* free = Pt(1, 1);
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)});
  GObj* onSegment = Build(ConstraintRow::PointOnPath, {segment}, Params({0.5}));
  ActionButton* b = Make(kButtonAnimate, {free, onSegment});
  OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
  auto* page = qobject_cast<AnimationPropertyPage*>(open.page);
  ASSERT_NE(page, nullptr);
  AnimationPage* animation = page->Animation();
  ASSERT_EQ(animation->Targets()->count(), 2);
  EXPECT_TRUE(animation->Note()->isVisibleTo(animation));
  EXPECT_EQ(animation->Note()->text(), QStringLiteral("此独立点在面板上自由地运动。"));
  EXPECT_EQ(ControlId(animation->Note()), 1328);
  animation->Targets()->setCurrentRow(1);
  EXPECT_EQ(animation->Note()->text(), QStringLiteral("此点在其父对象上运动。"));
  EXPECT_EQ(ControlId(animation->Note()), 1332);
  open.Close(false);
}

// A button has exactly one button page, always after the Object and Label
// pages; a point has none.
TEST_F(ButtonPagesTest, EachButtonHasItsOwnPageOnly) {
  ActionButton* b = Make(kButtonScroll, {});
  OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
  ASSERT_EQ(open.sheet->PageCount(), 3);
  EXPECT_EQ(open.sheet->Page(0)->PageId(), 0);
  EXPECT_EQ(open.sheet->Page(1)->PageId(), 1);
  EXPECT_EQ(open.sheet->Page(2)->PageId(), kPropertiesScrollPage);
  open.Close(false);
  OpenSheet point(*sketch, Pt(3, 3), kPropertiesHideShowPage);
  EXPECT_EQ(point.page, nullptr);
  EXPECT_EQ(point.run.StartKind(), 0);
  point.Close(false);
}

}  // namespace
}  // namespace vel::testing
