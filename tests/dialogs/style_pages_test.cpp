// The Marker and Iteration pages in the Properties sheet: what their
// controls enable as the user chooses, and what that does to the object.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <memory>
#include <vector>

#include "construction_fixture.h"
#include "constructions/tick_mark.h"
#include "dialogs/base/control_id.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "engine/base/constraint_row.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "properties/install_page_rows.h"
#include "properties/property_page_kind.h"
#include "values/install.h"
#include "values/iteration.h"

namespace vel::testing {
namespace {

// The sheet over a run on the object, its pages written, without the
// modal loop.
struct SheetOnObject {
  SheetOnObject(Sketch& sketch, GObj* obj, PropertyPageKind kind) : run(ProgramModules(), sketch) {
    // EXPECT is used because a constructor cannot return from an ASSERT. A failed Begin is
    // recorded and building goes on, so the tests check page for null themselves.
    EXPECT_TRUE(run.Begin(obj, ToIndex(kind)));
    sheet = std::make_unique<ObjectPropertiesSheet>(ProgramModules(), run, false);
    // RunModal is never called here, so the controls are filled by hand on all pages before a test
    // looks at them.
    for (int i = 0; i < sheet->PageCount(); ++i) sheet->Page(i)->ExchangeFields(false);
    page = sheet->PageOfKind(ToIndex(kind));
  }
  QAbstractButton* Button(int32_t id) const {
    // The cast gives null when the control is not a button, which is why the tests assert on the
    // ids they depend on.
    return qobject_cast<QAbstractButton*>(FindControl(page, static_cast<uint16_t>(id)));
  }
  // Ends the run as the sheet's OK or Cancel would. Only the page under test is read back, and
  // that has to happen before the sheet is destroyed. Sync then keeps or reverts the changes, and
  // the blocks are freed last. page is not reset, so Button must not be called after this.
  void Close(bool ok) {
    if (ok) page->ExchangeFields(true);
    sheet.reset();
    run.Sync(ok);
    run.FreeBlocks();
  }
  // Declared before sheet, so it is destroyed after it. The sheet holds on to the run even when a
  // failed ASSERT leaves a test before Close.
  PropertiesRun run;
  std::unique_ptr<ObjectPropertiesSheet> sheet;
  PropertyPage* page = nullptr;
};

class StylePagesTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The reader for tests goes before the program's own values are installed in the same modules.
    DropTestValueReader();
    InstallValues(ProgramModules());
    InstallPropertyPageRows(ProgramModules());
    InstallObjectPropertiesSheet(ProgramModules());
  }
};

TEST_F(StylePagesTest, ATickMarksDirectionButtonsFollowItsShape) {
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::TickMark);
  GObj* mark = GObj::Alloc(*sketch, ToIndex(ObjectClass::TickMark), basics);
  ASSERT_NE(mark, nullptr);
  AsTickMark(mark)->data = TickMarkSettings{0.5, 2, 0, 1};
  SheetOnObject open(*sketch, mark, PropertyPageKind::Marker);
  ASSERT_NE(open.page, nullptr);
  // "线型": the direction shows, disabled; the angle marker's kinds do not.
  ASSERT_NE(open.Button(1340), nullptr);
  EXPECT_FALSE(open.Button(1340)->isEnabled());
  EXPECT_FALSE(open.Button(1380)->isVisibleTo(open.page));
  EXPECT_TRUE(open.Button(1386)->isChecked());
  // Leaving 1386 for 1389 enables both direction buttons, not just the chosen one.
  open.Button(1389)->click();  // 实心
  EXPECT_TRUE(open.Button(1340)->isEnabled());
  EXPECT_TRUE(open.Button(1341)->isEnabled());
  open.Button(1341)->click();
  // The direction was changed in between, so this shows the buttons follow the current shape and
  // not the first one.
  open.Button(1386)->click();  // back to 线型
  EXPECT_FALSE(open.Button(1341)->isEnabled());
  open.Button(1388)->click();  // 空心
  // Counted after the clicks and just before closing, so the check below sees only what OK adds:
  // one undo step for all the changes together.
  const uint32_t steps = sketch->undoPushCount;
  open.Close(true);
  EXPECT_EQ(AsTickMark(mark)->data.style, 2);
  // 1341 was the last direction clicked, and its value holds through the two later shape changes.
  EXPECT_EQ(AsTickMark(mark)->data.pointsForward, 0);
  EXPECT_EQ(sketch->undoPushCount, steps + 1);
}

TEST_F(StylePagesTest, NewRandomPositionsAreOfferedOnlyForRandomPlacement) {
  GObj* a = Pt(0, 0);
  GObj* end = Build(ConstraintRow::TranslateByVector, {a, Pt(0, 0), Pt(100, 0)});
  GObj* segment = Build(ConstraintRow::Segment, {a, end});
  GObj* onSegment = Build(ConstraintRow::PointOnPath, {segment}, Params({0.25}));
  std::vector<GObj*> objects = {a, onSegment};
  IterationRequest request;
  request.preImages = 1;
  // The request only borrows the array, so objects must stay alive and unchanged until
  // CreateIteration returns.
  request.objects = objects.data();
  request.depth = 4;
  IterationResult made = CreateIteration(*sketch, request);
  ASSERT_NE(made.rule, nullptr);
  IterationRule* rule = AsIterationRule(made.rule);
  // A known seed lets the test see both that the button changes it and that Cancel brings it back.
  rule->randomSeed = 77;
  SheetOnObject open(*sketch, made.rule, PropertyPageKind::Iteration);
  ASSERT_NE(open.page, nullptr);
  QAbstractButton* similar = open.Button(1294);
  QAbstractButton* anywhere = open.Button(1295);
  QAbstractButton* reseed = open.Button(1297);
  ASSERT_TRUE(similar != nullptr && anywhere != nullptr && reseed != nullptr);
  EXPECT_TRUE(similar->isChecked());
  EXPECT_FALSE(reseed->isEnabled());
  anywhere->click();
  EXPECT_TRUE(reseed->isEnabled());
  // The rule changes on the click itself, with no OK. That is why closing with Cancel has
  // something to revert.
  EXPECT_EQ(rule->randomMode, 1);
  reseed->click();
  EXPECT_NE(rule->randomSeed, 77);
  similar->click();
  EXPECT_FALSE(reseed->isEnabled());
  open.Button(1267)->click();  // 最终迭代
  EXPECT_EQ(rule->finalOnly, 1);
  // Cancel must undo three separate edits: the seed, the random mode and the final-only flag all
  // return to their values from before the sheet.
  open.Close(false);
  EXPECT_EQ(rule->randomSeed, 77);
  EXPECT_EQ(rule->randomMode, 0);
  EXPECT_EQ(rule->finalOnly, 0);
}

}  // namespace
}  // namespace vel::testing
