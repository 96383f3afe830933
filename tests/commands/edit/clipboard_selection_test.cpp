// The objects side of the clipboard: where pasted objects land (the copy
// position, then 20 pixels on for each further paste, centred when they
// would miss the window), and deleting a selection with its dependents.
#include "commands/edit/clipboard_selection.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "values/value_test_support.h"

namespace vel::testing {
namespace {

TEST(PastePositionTest, AnchorOffsetOrCentre) {
  struct Case {
    const char* what;
    int16_t anchorX;
    int16_t anchorY;
    CopyOffset offset;
    ShortRect copied;
    ScreenPoint expected;
  };
  const ShortRect copied{50, 60, 150, 110};  // 100 x 50
  // Centred in the window {100, 100, 800, 600}: (100 + 800 - 100) / 2 = 400
  // and (100 + 600 - 50) / 2 = 325.
  const Case cases[] = {
      {"anchor set: 20 on", 300, 200, CopyOffset{}, copied, {320, 220}},
      {"anchor wins over the offset", 300, 200, CopyOffset{5, 5}, copied, {320, 220}},
      {"no anchor: origin plus offset", kNoPastePoint, 0, CopyOffset{40, 30}, copied, {140, 130}},
      {"nothing known: centred", kNoPastePoint, 0, CopyOffset{}, copied, {400, 325}},
      {"landing past the window: centred", 2000, 2000, CopyOffset{}, copied, {400, 325}},
      {"offset off the window: centred",
       kNoPastePoint,
       0,
       CopyOffset{-900, 10},
       copied,
       {400, 325}},
      {"touching the window's edge still overlaps", 780, 560, CopyOffset{}, copied, {800, 580}},
      // In a window left of the origin: (-100 + -1 - 0) / 2 = -50.5 goes
      // toward zero, not down; (0 + 3) / 2 = 1.5 likewise.
      {"odd sums truncate toward zero",
       kNoPastePoint,
       0,
       CopyOffset{},
       ShortRect{0, 0, 0, 0},
       {-50, 1}},
  };
  for (const Case& c : cases) {
    Sketch sketch(ProgramModules());
    sketch.visibleRect = ShortRect{100, 100, 800, 600};
    if (std::string_view(c.what) == "odd sums truncate toward zero") {
      sketch.visibleRect = ShortRect{-100, 0, -1, 3};
    }
    sketch.pasteAnchorX = c.anchorX;
    sketch.pasteAnchorY = c.anchorY;
    const ScreenPoint at = ChoosePastePosition(sketch, c.copied, c.offset);
    EXPECT_EQ(at.x, c.expected.x) << c.what;
    EXPECT_EQ(at.y, c.expected.y) << c.what;
  }
}

class ClipboardSelectionTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    sketch->visibleRect = ShortRect{0, 0, 800, 600};
    LastCopyOffset() = CopyOffset{};
  }
  void TearDown() override {
    for (Sketch* s : copies) DestroySketch(s);
    LastCopyOffset() = CopyOffset{};
    ValueFixture::TearDown();
  }
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  std::vector<GObj*> Linked() {
    std::vector<GObj*> out;
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      out.push_back(obj);
    }
    return out;
  }
  std::vector<Sketch*> copies;
};

TEST_F(ClipboardSelectionTest, DeleteTakesDependentsAndUndoBringsThemBack) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 140);
  GObj* c = Pt(300, 300);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* mid = Build(ConstraintRow::Midpoint, {ab});
  GObj* other = Build(ConstraintRow::Segment, {b, c});
  ASSERT_EQ(Linked().size(), 6u);

  ClearSelection(*sketch);
  EXPECT_FALSE(DeleteSelectedObjects(*sketch));  // nothing selected
  EXPECT_EQ(Linked().size(), 6u);

  Select({a});
  ASSERT_TRUE(DeleteSelectedObjects(*sketch));
  // a, its segment and the midpoint on it go; b, c and their segment stay.
  EXPECT_EQ(Linked(), (std::vector<GObj*>{b, c, other}));
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(Linked().size(), 6u);
  EXPECT_TRUE(GObj::IsLinked(mid));
  EXPECT_TRUE(GObj::IsLinked(ab));
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(Linked().size(), 3u);
}

// Deleting works on the sketch it is given: another sketch keeps its
// selected object and its history.
TEST_F(ClipboardSelectionTest, DeleteKeepsToItsSketchWhileAnotherIsCurrent) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 140);
  Build(ConstraintRow::Segment, {a, b});
  Select({a});
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  copies.push_back(other);
  GObj* theirs = Pt(*other, 300, 300);
  SelectObject(*other, theirs);
  ASSERT_TRUE(DeleteSelectedObjects(*sketch));
  EXPECT_EQ(Linked(), std::vector<GObj*>{b});
  EXPECT_TRUE(GObj::IsLinked(theirs));
  EXPECT_EQ(other->undoCurrent, nullptr);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(Linked().size(), 3u);
}

}  // namespace
}  // namespace vel::testing
