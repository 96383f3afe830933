// Menu item texts filled from real selections: genus names in singular and
// plural, the kinds that name a point and the others, a polygon by its
// vertex count, the axis, and the check-mark kinds.
#include "commands/menu_item_text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "commands/selection_census.h"
#include "construction_fixture.h"
#include "engine/sketch/selection.h"
#include "utf8_text.h"

namespace vel::testing {
namespace {

class MenuItemTextTest : public ConstructionFixture {
 protected:
  void TearDown() override {
    ClearSelection(*sketch);
    UpdateSelectionSummary(sketch);
    ConstructionFixture::TearDown();
  }
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
    UpdateSelectionSummary(sketch);
  }
  GObj* Seg(double x0, double y0, double x1, double y1) {
    return Build(ConstraintRow::Segment, {Pt(x0, y0), Pt(x1, y1)});
  }
  std::string Text(int32_t index, int32_t kind) const {
    return Utf8(ComposeMenuItemText(sketch, index, kind));
  }
};

TEST_F(MenuItemTextTest, PlaceholdersNameTheSelection) {
  Select({Pt(0, 0)});
  EXPECT_EQ(Text(65, 1), "隐藏点(&H)");  // "隐藏^A(&H)"
  Select({Seg(0, 0, 100, 0), Seg(0, 50, 100, 50)});
  EXPECT_EQ(Text(65, 1), "隐藏线段(&H)");
  EXPECT_EQ(Text(82, 3), "追踪线段(&T)");  // kinds 3 and 4 read like 1
  // A point and a segment have only "object" in common.
  Select({Pt(0, 0), Seg(0, 50, 100, 50)});
  EXPECT_EQ(Text(65, 1), "隐藏对象(&H)");
  // The geometric objects of the selection.
  EXPECT_EQ(Text(86, 2), "删除对象(&D)");
}

TEST_F(MenuItemTextTest, KindsThatNameOneObjectAndTheOthers) {
  GObj* segment = Seg(0, 0, 100, 0);
  Select({Pt(300, 300), segment});
  // "合并^A到^B(&M)": the point, then the rest.
  EXPECT_EQ(Text(76, 7), "合并点到线段(&M)");
  // The parents of the first selected object (the segment, selected last)
  // that are geometric: two points.
  EXPECT_EQ(Text(73, 6), "从点分离对象(&S)");
}

TEST_F(MenuItemTextTest, PolygonByVertexCountAxisAndValues) {
  Select({Pt(0, 0), Pt(100, 0), Pt(100, 100), Pt(0, 100)});
  EXPECT_EQ(Text(161, 9), "四边形的内部(&N)");
  Select({Pt(0, 0), Pt(100, 0), Pt(50, 80)});
  EXPECT_EQ(Text(161, 9), "三角形的内部(&N)");
  EXPECT_EQ(Text(261, 16), "在轴上绘制点(&V)…");
  EXPECT_EQ(Text(260, 14), "在点上绘制点(&V)");
}

TEST_F(MenuItemTextTest, PlainKindsKeepTheTextAndUnknownIndexesAreEmpty) {
  Select({});
  EXPECT_EQ(Text(4, 0), "中点(&M)");
  EXPECT_EQ(Text(182, 10), "实线(&S)");
  EXPECT_TRUE(ComposeMenuItemText(sketch, 283, 0).empty());
  // A placeholder the kind does not fill is never shown raw.
  EXPECT_EQ(Text(261, 0), "在对象上绘制点(&V)…");
  EXPECT_TRUE(TextKindChecked(3));
  EXPECT_TRUE(TextKindChecked(10));
  EXPECT_FALSE(TextKindChecked(11));
  EXPECT_FALSE(TextKindChecked(1));
}

}  // namespace
}  // namespace vel::testing
