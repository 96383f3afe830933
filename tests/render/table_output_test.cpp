// Tables in printed and copied output: the rectangle moves into output
// pixels, the cells are measured at the output's spacing, the table's own
// drawing paints it there, and the screen rectangle comes back.
#include "render/table_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "draw_test_support.h"
#include "engine/base/object_class.h"
#include "engine/objects/table_object.h"
#include "render/output_state.h"

namespace vel {
namespace {

struct LayoutCall {
  ShortRect rect;
  int32_t spacing;
};
std::vector<LayoutCall>& LayoutCalls() {
  static std::vector<LayoutCall> calls;
  return calls;
}

// What the values library's layout does with the measures: the right and
// bottom edges follow from the spacing and the column and row measures.
void FakeResetLayout(Sketch&, GObj* obj) {
  Table* table = AsTable(obj);
  const int32_t m = CurrentTableMetrics().spacing;
  LayoutCalls().push_back({obj->screenRect, m});
  int32_t right = obj->screenRect.left + 3 * m;
  int32_t bottom = obj->screenRect.top + 3 * m;
  for (int32_t c = 1; c < table->columns; ++c) right += m + table->cells[c].measure;
  for (int32_t r = 1; r < table->shownRows; ++r)
    bottom += m + table->cells[static_cast<size_t>(r * table->columns)].measure;
  obj->screenRect.right = static_cast<int16_t>(right);
  obj->screenRect.bottom = static_cast<int16_t>(bottom);
  table->width = right - obj->screenRect.left;
  table->height = bottom - obj->screenRect.top;
}

class TableOutputTest : public testing::SketchScene {
 protected:
  void SetUp() override {
    SketchScene::SetUp();
    GObjClass* cls = MutableClass(ObjectClass::Table);
    cls->instanceSize = InstanceSizeOf<Table>();
    cls->ResetLayout = &FakeResetLayout;
    LayoutCalls().clear();
  }
  void TearDown() override {
    if (table != nullptr) table->cells = nullptr;
    SetOutputScale(nullptr);
    CurrentOutputState() = OutputState{};
    SketchScene::TearDown();
  }

  // A red table at (20, 30) of one column 40 wide and two rows 16 high,
  // without texts.
  Table* MakeTable() {
    ObjectBasics basics;
    basics.row = 105;
    basics.classIndex = ToIndex(ObjectClass::Table);
    basics.color = 0x0000FF;
    GObj* obj = CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false,
                                        nullptr, true);
    EXPECT_NE(obj, nullptr);
    table = AsTable(obj);
    cells.assign(3 * 2, TableCell{nullptr, 0});
    cells[1].measure = 40;
    cells[2].measure = 16;
    cells[4].measure = 16;
    table->cells = cells.data();
    table->allocatedRows = 3;
    table->shownRows = 3;
    table->columns = 2;
    obj->screenRect = ShortRect::FromEdges(20, 30, 0, 0);
    FakeResetLayout(*sketch, obj);
    LayoutCalls().clear();
    obj->defined = 1;
    return table;
  }

  static bool Red(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
  }

  std::vector<TableCell> cells;
  Table* table = nullptr;
};

TEST_F(TableOutputTest, DrawnAtTheOutputPlaceAndSpacingThenPutBack) {
  MakeTable();
  const ShortRect screen = table->screenRect;  // (20, 30) to (64, 67)
  const int32_t width = table->width;
  // Twice the size, the sketch's (5, 5) at the output's origin.
  CurrentOutputState() = OutputState{1, 0, 2.0, -5, -5};
  RescaleDrawingMetrics(2.0);
  testing::PaintTarget target(200, 200);
  target.context.sketch = sketch;
  target.context.BeginPaint(nullptr, nullptr);
  GetClass(ObjectClass::Table)->DrawScaled(&target.context, table, nullptr);
  target.context.EndPaint();
  target.dc.Finish();

  // Measured once, at the output's rectangle and spacing.
  ASSERT_EQ(LayoutCalls().size(), 1u);
  EXPECT_EQ(LayoutCalls()[0].rect.left, 30);  // 2 × (20 − 5)
  EXPECT_EQ(LayoutCalls()[0].rect.top, 50);   // 2 × (30 − 5)
  EXPECT_EQ(LayoutCalls()[0].spacing, 2);
  // The frame's top edge at the output place, none at the screen place.
  EXPECT_TRUE(Red(target.image, 40, 50));
  EXPECT_FALSE(Red(target.image, 40, 30));
  EXPECT_EQ(table->screenRect, screen);
  EXPECT_EQ(table->width, width);

  // Back at screen scale the spacing is the screen's again.
  SetOutputScale(nullptr);
  EXPECT_EQ(CurrentTableMetrics().spacing, 1);
}

}  // namespace
}  // namespace vel
