// Pasting objects: the copied selection, a tool-shaped sketch, is placed
// with its dependencies at the paste position as one undoable step, and
// selected; repeated pastes cascade.
#include "custom_tools/tool_paste.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/edit/clipboard_selection.h"
#include "custom_tools/tool_build.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "values/value_test_support.h"

namespace vel::testing {
namespace {

class ToolPasteTest : public ValueFixture {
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
  Sketch* CopySelection(ShortRect* extent) {
    Sketch* copy = nullptr;
    EXPECT_EQ(BuildSelectionScript(*sketch, true, &copy, extent), 0);
    if (copy != nullptr) copies.push_back(copy);
    return copy;
  }
  std::vector<GObj*> Linked() {
    std::vector<GObj*> out;
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      out.push_back(obj);
    }
    return out;
  }
  std::vector<GObj*> SelectedObjects() {
    std::vector<GObj*> out;
    for (GObj* obj = sketch->At(sketch->selectionHead); obj != nullptr;
         obj = sketch->At(obj->nextSelected)) {
      out.push_back(obj);
    }
    return out;
  }
  std::vector<Sketch*> copies;
};

TEST_F(ToolPasteTest, PastedObjectsKeepTheirDependenciesAndMoveTogether) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 140);
  GObj* mid = Build(ConstraintRow::Midpoint, {Build(ConstraintRow::Segment, {a, b})});
  Eval(mid);
  Select({a, b});  // the segment and midpoint come along as dependents
  ShortRect extent;
  Sketch* copy = CopySelection(&extent);
  ASSERT_NE(copy, nullptr);
  const size_t before = Linked().size();

  // Copied here: the anchor is where the copy was; the paste lands 20 on.
  sketch->pasteAnchorX = extent.left;
  sketch->pasteAnchorY = extent.top;
  ASSERT_EQ(PlacePastedObjects(*sketch, copy, extent), 0);
  const std::vector<GObj*> all = Linked();
  ASSERT_EQ(all.size(), before * 2);
  EXPECT_EQ(sketch->pasteAnchorX, extent.left + 20);
  EXPECT_EQ(sketch->pasteAnchorY, extent.top + 20);

  // The new objects are selected; the new midpoint hangs on the new points
  // and sits between them, 20 pixels on from the old one.
  const std::vector<GObj*> selected = SelectedObjects();
  EXPECT_EQ(selected.size(), before);
  GObj* newMid = all.back();
  ASSERT_EQ(RowOf(*newMid), ConstraintRow::Midpoint);
  EXPECT_NE(newMid, mid);
  EXPECT_NEAR(AsPoint(newMid)->x, AsPoint(mid)->x + 20, 1e-9);
  EXPECT_NEAR(AsPoint(newMid)->y, AsPoint(mid)->y + 20, 1e-9);
  GObj* newA = all[before];
  Drag(newA, AsPoint(newA)->x + 40, AsPoint(newA)->y, {all[before + 2], newMid});
  EXPECT_NEAR(AsPoint(newMid)->x, AsPoint(mid)->x + 40, 1e-9);  // 20 on, then half of 40
  EXPECT_NEAR(AsPoint(mid)->x, 150, 1e-9);                      // the original stays

  // A second paste cascades another 20; one undo takes back one paste.
  ASSERT_EQ(PlacePastedObjects(*sketch, copy, extent), 0);
  EXPECT_EQ(sketch->pasteAnchorX, extent.left + 40);
  EXPECT_EQ(Linked().size(), before * 3);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(Linked().size(), before * 2);
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(Linked().size(), before * 3);
}

TEST_F(ToolPasteTest, NoCurrentSketchPlacesNothing) {
  GObj* a = Pt(100, 100);
  Select({a});
  ShortRect extent;
  Sketch* copy = CopySelection(&extent);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(PlacePastedObjects(*sketch, nullptr, extent), 0);
  EXPECT_NE(PlacePastedObjects(*sketch, sketch, extent), 0);  // a sketch into itself
}

}  // namespace
}  // namespace vel::testing
