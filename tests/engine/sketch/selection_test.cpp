/*
 * Exercises the selection of a sketch, a chain of object handles that starts at selectionHead and
 * runs through nextSelected, newest first. Objects come from the fixture's Make, are selected or
 * deselected, and the chain is then read back with List. The side effects are checked as well: the
 * change counter, the dirty rectangle, the last selection per layer and the command state. The
 * text style tests build on the same selection and follow how a style reaches the objects and the
 * defaults. The last test stands apart and looks at the list of touch contacts.
 */
#include "engine/sketch/selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/object_class.h"
#include "engine/runtime/touch_contacts.h"
#include "engine/services/modules.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/engine_context.h"
#include "paint_test_support.h"

namespace vel {
namespace {

using painttest::Log;
using painttest::Rec;

class SelectionTest : public painttest::PaintFixture {
 protected:
  std::vector<GObj*> List() const {
    std::vector<GObj*> out;
    // The cap of 100 lets a damaged, circular chain end in a failed comparison instead of an
    // endless loop. At returns null for handle 0, which ends a sound chain.
    for (GObj* obj = sketch->At(sketch->selectionHead); obj && out.size() < 100;
         obj = sketch->At(obj->nextSelected)) {
      out.push_back(obj);
    }
    return out;
  }
};

TEST_F(SelectionTest, SelectingTwiceKeepsOneEntryNewestFirst) {
  GObj* a = Make(ObjectClass::Point, "a");
  GObj* b = Make(ObjectClass::Circle, "b");
  const uint32_t changes = sketch->changeCounter;
  SelectObject(*sketch, a);
  SelectObject(*sketch, b);
  SelectObject(*sketch, a);
  EXPECT_EQ(List(), (std::vector<GObj*>{b, a}));
  EXPECT_EQ(a->nextSelected, kNoObject);  // the list ends in 0
  // Three calls raise the counter by two, since the second selection of a finds it already linked
  // and changes nothing.
  EXPECT_EQ(sketch->changeCounter, changes + 2);
  EXPECT_EQ(sketch->lastSelectedInLayer[11], a->self);
  EXPECT_EQ(sketch->lastSelectedInLayer[5], b->self);
}

TEST_F(SelectionTest, DeselectingTheNewestMakesTheNextTheHead) {
  GObj* a = Make(ObjectClass::Point, "a");
  GObj* b = Make(ObjectClass::Point, "b");
  GObj* c = Make(ObjectClass::Point, "c");
  for (GObj* o : {a, b, c}) SelectObject(*sketch, o);
  DeselectObject(*sketch, c);
  EXPECT_EQ(sketch->selectionHead, b->self);
  // kUnlinked means not selected, while kNoObject in the same field means selected and last in the
  // chain. Mixing them up would make the last entry look unselected.
  EXPECT_EQ(c->nextSelected, kUnlinked);
  EXPECT_EQ(List(), (std::vector<GObj*>{b, a}));
  // From the middle, and with a predecessor that is not the real one.
  SelectObject(*sketch, c);
  // The chain is c, b, a here, so a comes after b and cannot be its predecessor. The call still
  // has to unlink b from c.
  DeselectObjectAfter(*sketch, b, a);
  EXPECT_EQ(List(), (std::vector<GObj*>{c, a}));
  EXPECT_EQ(b->nextSelected, kUnlinked);
  // In the chain c, a the predecessor passed is the real one, which covers the direct case.
  DeselectObjectAfter(*sketch, a, c);
  EXPECT_EQ(List(), (std::vector<GObj*>{c}));
  // Not selected: nothing happens, nothing is counted.
  const uint32_t changes = sketch->changeCounter;
  DeselectObject(*sketch, a);
  DeselectObjectAfter(*sketch, b, nullptr);
  EXPECT_EQ(List(), (std::vector<GObj*>{c}));
  EXPECT_EQ(sketch->changeCounter, changes);
}

TEST_F(SelectionTest, ClearSelectionUnmarksEverythingAndReportsWhetherAnyWas) {
  GObj* a = Make(ObjectClass::Point, "a", ShortRect{0, 0, 5, 5});
  GObj* b = Make(ObjectClass::Caption, "b", ShortRect{100, 100, 120, 110});
  EXPECT_FALSE(ClearSelection(*sketch));
  SelectObject(*sketch, a);
  SelectObject(*sketch, b);
  // Selecting has already dirtied both areas, so the rectangle is emptied to measure
  // ClearSelection alone.
  sketch->dirty = ShortRect::Empty();
  EXPECT_TRUE(ClearSelection(*sketch));
  EXPECT_EQ(a->nextSelected, kUnlinked);
  EXPECT_EQ(b->nextSelected, kUnlinked);
  EXPECT_EQ(sketch->selectionHead, kNoObject);
  for (ObjRef ref : sketch->lastSelectedInLayer) EXPECT_EQ(ref, kNoObject);
  // The union of 0,0,5,5 and 100,100,120,110 is one bounding rectangle, including the empty space
  // between the objects.
  EXPECT_EQ(sketch->dirty, (ShortRect{0, 0, 120, 110}));
  EXPECT_FALSE(ClearSelection(*sketch));
}

TEST_F(SelectionTest, SelectionChangesInvalidateTheObjectAndItsLabel) {
  GObj* a = Make(ObjectClass::Point, "a", ShortRect{10, 10, 20, 20});
  Rec().labelRects[a] = ShortRect{20, 0, 40, 12};
  SelectObject(*sketch, a);
  // The object's 10,10,20,20 joined with the label's 20,0,40,12 gives left 10, top 0, right 40 and
  // bottom 20.
  EXPECT_EQ(sketch->dirty, (ShortRect{10, 0, 40, 20}));
  sketch->dirty = ShortRect::Empty();
  DeselectObject(*sketch, a);
  EXPECT_EQ(sketch->dirty, (ShortRect{10, 0, 40, 20}));
}

TEST_F(SelectionTest, CommandStateIsMarkedOnlyForTheDisplayedSketch) {
  GObj* a = Make(ObjectClass::Point, "a");
  SelectObject(*sketch, a);
  EXPECT_EQ(CommandStateFlags(), 0u);
  EXPECT_FALSE(CommandRefreshTimerRunning());
  ActivateSketch(sketch);
  DeselectObject(*sketch, a);
  EXPECT_EQ(CommandStateFlags() & kCommandStateSelection, kCommandStateSelection);
  EXPECT_TRUE(CommandRefreshTimerRunning());
}

// A selection change in a sketch behind the displayed one leaves the menus
// alone, even right after the displayed one was put on screen.
TEST_F(SelectionTest, ChangesBesideTheDisplayedSketchMarkNoCommandState) {
  GObj* a = Make(ObjectClass::Point, "a");
  Sketch* shown = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(shown, nullptr);
  ActivateSketch(shown);
  // Clears whatever the activation marked, so that the zero checked below speaks for SelectObject
  // alone.
  ResetCommandStateForTesting();
  SelectObject(*sketch, a);
  EXPECT_EQ(CommandStateFlags(), 0u);
  EXPECT_FALSE(CommandRefreshTimerRunning());
  DestroySketch(shown);
}

TEST_F(SelectionTest, SelectionListCyclesDoNotHang) {
  GObj* a = Make(ObjectClass::Point, "a");
  GObj* b = Make(ObjectClass::Point, "b");
  GObj* c = Make(ObjectClass::Point, "c");
  SelectObject(*sketch, a);
  SelectObject(*sketch, b);
  a->nextSelected = b->self;   // damaged: b -> a -> b ...
  DeselectObject(*sketch, c);  // not selected: nothing to look for
  // With 0 instead of kUnlinked, c passes for a selected object. The search for it then runs into
  // the loop of a and b, must stop without finding c, and still has to unmark it.
  c->nextSelected = 0;         // marked, yet not in the list
  DeselectObject(*sketch, c);
  EXPECT_EQ(c->nextSelected, kUnlinked);
  EXPECT_TRUE(ClearSelection(*sketch));
  EXPECT_EQ(sketch->selectionHead, kNoObject);
}

class SelectionTextStyleTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    caption = Make(ObjectClass::Caption, "caption");  // category 1
    labelled = Make(ObjectClass::Point, "labelled");  // category 0, label shown
    labelled->label.shown = 1;
    unlabelled = Make(ObjectClass::Point, "unlabelled");
    rule = Make(ObjectClass::IterationRule, "rule");  // category 8: no text
    for (GObj* o : {caption, labelled, unlabelled, rule}) SelectObject(*sketch, o);
    // Drops the calls recorded during setup, because the tests compare the whole log.
    log.clear();
  }
  GObj* caption = nullptr;
  GObj* labelled = nullptr;
  GObj* unlabelled = nullptr;
  GObj* rule = nullptr;
};

TEST_F(SelectionTextStyleTest, OnlyObjectsWithTextTakeTheStyleAndItBecomesTheDefault) {
  TextStyle bold;
  bold.weight = 2;
  ApplyTextStyleToSelection(*sketch, bold, nullptr, 0);
  // The walk goes newest first: rule, unlabelled, labelled, caption. The first two have no text to
  // style, so labelled precedes caption in the log, and each default follows its object with the
  // category as its number.
  EXPECT_EQ(log, (Log{"ApplyTextStyle(labelled)", "SetDefaultTextStyle(0)",
                      "ApplyTextStyle(caption)", "SetDefaultTextStyle(1)"}));
  EXPECT_EQ(sketch->defaults.textStyles[0], bold);
  EXPECT_EQ(sketch->defaults.textStyles[1], bold);
  EXPECT_EQ(document.appDefaults[1], bold);
  EXPECT_EQ(sketch->defaults.textStyles[2], TextStyle{});
  EXPECT_TRUE(CommandStateFlags() & kCommandStateTextStyles);
}

TEST_F(SelectionTextStyleTest, LabelsOnlyLeavesTheDefaults) {
  TextStyle bold;
  bold.weight = 2;
  // 77 is a marker value. It must survive, because with the last argument at 1 no common size is
  // reported.
  int16_t size = 77;
  ApplyTextStyleToSelection(*sketch, bold, &size, 1);
  EXPECT_EQ(log, (Log{"ApplyTextStyle(labelled)", "ApplyTextStyle(caption)"}));
  EXPECT_EQ(sketch->defaults.textStyles[0], TextStyle{});
  EXPECT_EQ(size, 77);
}

TEST_F(SelectionTextStyleTest, ACommonSizeBecomesTheDefaultSizeOfTheCategories) {
  // In the first case both objects end at 14. In the second the style leaves 9 and 0 as they are,
  // so the sizes differ and -1 is reported. In the third both are 0, which counts as a common
  // size.
  struct Case {
    int16_t captionSize;
    int16_t styleSize;
    int16_t expected;
  };
  // The fake text service only changes a size the style gives.
  for (const Case& c : {Case{9, 14, 14}, Case{9, 0, -1}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.captionSize);
    caption->textStyle.size = c.captionSize;
    labelled->textStyle.size = 0;
    // Starts from 5 so that a default left untouched would fail each case.
    sketch->defaults.textStyles[1].size = 5;
    TextStyle style;
    style.size = c.styleSize;
    int16_t size = 77;
    ApplyTextStyleToSelection(*sketch, style, &size, 0);
    EXPECT_EQ(size, c.expected);
    // A mixed size of -1 is never stored as a default; 0 is stored in its place.
    EXPECT_EQ(sketch->defaults.textStyles[1].size, c.expected == -1 ? 0 : c.expected);
    EXPECT_EQ(sketch->defaults.textStyles[0].size, c.expected == -1 ? 0 : c.expected);
  }
}

TEST(SelectionTouchContacts, AnyPressedContactCounts) {
  TouchContact up{1, nullptr, nullptr, 0};
  TouchContact down{2, nullptr, &up, 1};
  EXPECT_EQ(AnyTouchContactDown(), 0);
  TouchContactList() = &up;
  EXPECT_EQ(AnyTouchContactDown(), 0);
  // The pressed contact now heads the list and links to the lifted one.
  TouchContactList() = &down;
  EXPECT_EQ(AnyTouchContactDown(), 1);
  // Both contacts are locals, so the global list must let go of them before they leave scope.
  TouchContactList() = nullptr;
}

}  // namespace
}  // namespace vel
