// An action button's page in its Properties sheet: each kind opens on its
// own page, OK writes the page into the button and Cancel leaves it alone.
#include "dialogs/sheets/button_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <memory>

#include "construction_fixture.h"
#include "dialogs/base/control_id.h"
#include "dialogs/controls/menu_button.h"
#include "dialogs/sheets/animation_page.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "engine/base/constraint_row.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"
#include "interaction/action_button_environment.h"
#include "interaction/object_emphasis.h"
#include "properties/install_page_rows.h"
#include "values/calculation.h"
#include "values/install.h"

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
    DropTestValueReader();
    InstallActionButtonClass(ProgramModules());
    InstallValues(ProgramModules());
    InstallPropertyPageRows(ProgramModules());
    // New hide/show buttons start from the program's defaults.
    SetDefaultHideShowFlags(0);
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
  Sketch* other = CreateSketch(nullptr, ProgramModules());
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

namespace vel::testing {
namespace {

// The captions of a value target follow its settings: a continuous or a
// stepped change by a step, or random values now and then.
TEST_F(ButtonPagesTest, TheAnimationPageShowsTheCaptionsOfTheTargetsSettings) {
  GObj* free = Pt(1, 1);
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::Free);
  basics.genus = ToIndex(Genus::Parameter);
  GObj* parameter = GObj::Alloc(*sketch, ToIndex(ObjectClass::Calculation), basics);
  // A value's direction words.
  for (int32_t i = 0; i < 4; ++i) {
    const char16_t* words[] = {u"增加", u"减少", u"双向", u"随机"};
    services.command.strings.push_back({{StringList::DialogText, 21 + i}, words[i]});
  }
  ASSERT_NE(parameter, nullptr);
  ActionButton* b = Make(kButtonAnimate, {free, parameter});
  OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
  auto* page = qobject_cast<AnimationPropertyPage*>(open.page);
  ASSERT_NE(page, nullptr);
  AnimationPage* animation = page->Animation();
  const auto shown = [animation](int32_t id) {
    QWidget* w = animation->Caption(id);
    EXPECT_NE(w, nullptr) << id;
    return w != nullptr && w->isVisibleTo(animation);
  };
  EXPECT_EQ(page->GetSizingControlId(), 1320);
  // A free point: its speed and its note only.
  EXPECT_TRUE(shown(1320));
  EXPECT_TRUE(shown(1321));
  EXPECT_TRUE(shown(1328));
  for (int32_t id : {1329, 1330, 1133, 1324, 1312, 1316, 1309, 1332}) EXPECT_FALSE(shown(id)) << id;

  animation->Targets()->setCurrentRow(1);
  EXPECT_EQ(page->GetSizingControlId(), 1324);
  for (int32_t id : {1329, 1330, 1133, 1324, 1312, 1314, 1325, 1316, 1318}) {
    EXPECT_TRUE(shown(id)) << id;
  }
  for (int32_t id : {1320, 1321, 1327, 1326, 1309, 1328}) EXPECT_FALSE(shown(id)) << id;
  EXPECT_EQ(animation->Note(), nullptr);

  // In steps: the other "单位 每".
  auto* discrete = qobject_cast<QAbstractButton*>(FindControl(animation, 1311));
  Click(discrete);
  EXPECT_TRUE(shown(1327));
  EXPECT_FALSE(shown(1314));

  // Random values: no step, a value every so often.
  MenuButton* direction = animation->Direction();
  ASSERT_EQ(direction->Items().size(), 4);
  EXPECT_EQ(direction->Items().front(), QStringLiteral("增加"));
  EXPECT_EQ(direction->text(), QStringLiteral("增加"));
  direction->runMenu = [](QMenu* menu, QPoint) { return menu->actions().back()->data().toInt(); };
  direction->OpenButton();
  EXPECT_EQ(direction->text(), QStringLiteral("随机"));
  for (int32_t id : {1326, 1325, 1309}) EXPECT_TRUE(shown(id)) << id;
  for (int32_t id : {1312, 1314, 1327}) EXPECT_FALSE(shown(id)) << id;
  open.Close(false);
}

// "其它…" asks for the speed itself: the focus goes to the speed field
// with its whole text selected.
TEST_F(ButtonPagesTest, TheOtherSpeedPutsTheFocusInTheSpeedField) {
  for (int32_t i = 0; i < 4; ++i) {
    const char16_t* words[] = {u"慢速", u"中速", u"快速", u"其它…"};
    services.command.strings.push_back({{StringList::DialogText, 5 + i}, words[i]});
  }
  ActionButton* b = Make(kButtonAnimate, {Pt(1, 1)});
  // At the medium speed, as a new button is.
  AnimationPageData defaults;
  ASSERT_TRUE(LoadAnimationPage(*sketch, b, &defaults));
  InitMotionParams(&defaults.records[0]);
  ASSERT_TRUE(StoreAnimationPage(*sketch, b, defaults));
  OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
  auto* page = qobject_cast<AnimationPropertyPage*>(open.page);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Animation()->Speed()->text(), QStringLiteral("中速"));
  open.sheet->show();
  open.sheet->Tabs()->setCurrentWidget(open.page);
  open.sheet->activateWindow();
  AnimationPage* animation = page->Animation();
  EXPECT_FALSE(animation->CustomSpeed()->isVisibleTo(animation));
  animation->Speed()->runMenu = [](QMenu* menu, QPoint) {
    return menu->actions().back()->data().toInt();
  };
  animation->Speed()->OpenButton();
  EXPECT_EQ(animation->Speed()->text(), QStringLiteral("其它…"));
  QLineEdit* custom = animation->CustomSpeed();
  EXPECT_TRUE(custom->isVisibleTo(animation));
  EXPECT_EQ(open.sheet->focusWidget(), custom);
  EXPECT_EQ(custom->selectedText(), custom->text());
  EXPECT_FALSE(custom->text().isEmpty());
  open.Close(false);
}

// The target being edited is lit up in the sketch while the page shows;
// closing the sheet puts the light out.
TEST_F(ButtonPagesTest, TheAnimationPageLightsUpItsCurrentTarget) {
  GObj* first = Pt(1, 1);
  GObj* second = Pt(5, 5);
  ActionButton* b = Make(kButtonAnimate, {first, second});
  {
    OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
    auto* page = qobject_cast<AnimationPropertyPage*>(open.page);
    ASSERT_NE(page, nullptr);
    open.sheet->show();
    open.sheet->Tabs()->setCurrentWidget(open.page);
    EXPECT_EQ(EmphasizedObject(), first);
    page->Animation()->Targets()->setCurrentRow(1);
    EXPECT_EQ(EmphasizedObject(), second);
    open.Close(true);
  }
  EXPECT_EQ(EmphasizedObject(), nullptr);
}

// OK puts the page's copy in place even when nothing changed; Cancel
// leaves the button's own block.
TEST_F(ButtonPagesTest, OkReplacesTheMotionBlockWithAnEqualCopyAndCancelKeepsIt) {
  ActionButton* b = Make(kButtonAnimate, {Pt(1, 1), Pt(2, 2)});
  // Records as a new button gets them in the program.
  AnimationPageData defaults;
  ASSERT_TRUE(LoadAnimationPage(*sketch, b, &defaults));
  for (MotionParams& record : defaults.records) InitMotionParams(&record);
  ASSERT_TRUE(StoreAnimationPage(*sketch, b, defaults));
  const auto words = [this](HeapHandle h) {
    uint32_t n = 0;
    const uint32_t* data = sketch->heap.GetBlockData(h, &n);
    return data != nullptr ? std::vector<uint32_t>(data, data + n) : std::vector<uint32_t>{};
  };
  const HeapHandle before = b->params;
  const std::vector<uint32_t> content = words(before);
  ASSERT_EQ(content.size(), 16u);
  {
    OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
    open.Close(false);
  }
  EXPECT_EQ(b->params, before);
  OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
  open.Close(true);
  EXPECT_NE(b->params, before);
  EXPECT_EQ(words(b->params), content);
}

// Select-after-showing and fading chosen on one button's page are where
// the next new hide/show button starts.
TEST_F(ButtonPagesTest, AHideShowChoiceBecomesTheDefaultOfNewButtons) {
  ActionButton* b = Make(kButtonShow, {Pt(1, 1)});
  {
    OpenSheet open(*sketch, b, ButtonPropertiesPage(b->type));
    Click(open.Button()->Choice(1159));
    open.Close(true);
  }
  ActionButton* next = Make(kButtonHide, {Pt(2, 2)});
  EXPECT_EQ(next->flags, kHideShowToggle | kHideShowAnimate);
  // Cancel teaches nothing.
  {
    OpenSheet open(*sketch, next, ButtonPropertiesPage(next->type));
    Click(open.Button()->Choice(1159));
    open.Close(false);
  }
  EXPECT_EQ(DefaultHideShowFlags(), kHideShowAnimate);
}

}  // namespace
}  // namespace vel::testing
