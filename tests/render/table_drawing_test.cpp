// Table painting: cell texts centred in their cells at the right baseline,
// the live row faded, rows below the clip skipped, and the frame drawn on
// the table's edges.
#include "render/table_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw_test_support.h"
#include "engine/base/object_class.h"
#include "engine/objects/table_object.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/selection.h"
#include "fakes/scoped_service.h"
#include "render/angle_marks.h"
#include "render/draw_rules.h"
#include "render/text_painter.h"

namespace vel {
namespace {

// Texts are their lengths: 7 pixels a character, ascent 9, descent 3.
struct FakeText {
  int32_t length;
};
class MeasuredText : public TextNodeServices {
 public:
  bool MeasureTextNode(TextNode* node, const TextStyle&, int32_t* width, int32_t* ascent,
                       int32_t* descent) override {
    *width = 7 * reinterpret_cast<FakeText*>(node)->length;
    *ascent = 9;
    *descent = 3;
    return true;
  }
};

struct CellCall {
  int32_t length;
  int32_t x;
  int32_t baseline;
  float opacity;
};
std::vector<CellCall>& TableCalls() {
  static std::vector<CellCall> calls;
  return calls;
}
void RecordCell(RenderContext*, TextNode* node, const TextStyle&, int32_t x, int32_t baseline,
                float opacity, const ShortRect*) {
  TableCalls().push_back({reinterpret_cast<FakeText*>(node)->length, x, baseline, opacity});
}
class CellRecorder final : public TextPainter {
 public:
  void PaintTableCell(RenderContext* context, TextNode* node, const TextStyle& style, int32_t x,
                      int32_t baseline, float opacity, const ShortRect* clip) override {
    RecordCell(context, node, style, x, baseline, opacity, clip);
  }
};

class TableDrawingTest : public testing::SketchScene {
 protected:
  void SetUp() override {
    SketchScene::SetUp();
    MutableClass(ObjectClass::Table)->instanceSize = InstanceSizeOf<Table>();
    TableCalls().clear();
    ProgramModules().Service<TextPainter>().Install(&recorder);
  }
  CellRecorder recorder;
  void TearDown() override {
    if (table != nullptr) table->cells = nullptr;
    SketchScene::TearDown();
  }

  // A 2-column table at (20, 30): columns 40 and 30 wide, rows 16 high, a
  // header row and `entries` rows, every cell holding a text of the given
  // length.
  Table* MakeTable(int32_t entries, int32_t row, int32_t length) {
    ObjectBasics basics;
    basics.row = row;
    basics.classIndex = ToIndex(ObjectClass::Table);
    basics.color = 0x0000FF;  // red
    GObj* obj = CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false,
                                        nullptr, true);
    EXPECT_NE(obj, nullptr);
    // Made without the values it shows, the table came out on the free
    // row; it stands for a table of its row.
    obj->row = row;
    table = static_cast<Table*>(obj);
    text.length = length;
    const int32_t rows = entries + 2;
    cells.assign(static_cast<size_t>(rows) * 3, TableCell{nullptr, 0});
    table->cells = cells.data();
    table->allocatedRows = rows;
    table->shownRows = rows;
    table->columns = 3;
    table->followsValues = 1;
    cells[1].measure = 40;
    cells[2].measure = 30;
    for (int32_t r = 1; r < rows; ++r) {
      cells[static_cast<size_t>(r) * 3].measure = 16;
      for (int32_t c = 1; c < 3; ++c)
        cells[static_cast<size_t>(r) * 3 + static_cast<size_t>(c)].text =
            reinterpret_cast<TextNode*>(&text);
    }
    const int32_t m = 1;
    table->screenRect = ShortRect::FromEdges(20, 30, 20 + 3 * m + (m + 40) + (m + 30),
                                             30 + 3 * m + (rows - 1) * (m + 16));
    obj->defined = 1;
    return table;
  }

  MeasuredText measured;
  fakes::ScopedService<TextNodeServices> textSlot{&measured};
  FakeText text{0};
  std::vector<TableCell> cells;
  Table* table = nullptr;
};

TEST_F(TableDrawingTest, CellsAreCentredOnTheirBaselines) {
  MakeTable(1, 105, 2);  // 14 wide
  testing::PaintTarget target(200, 150);
  target.PaintAll(*sketch);
  ASSERT_EQ(TableCalls().size(), 4u);
  // Row 1 starts at top + 2m; text height 12 in a 16 high row.
  const int32_t y1 = 30 + 2;
  EXPECT_EQ(TableCalls()[0].x, 20 + 2 + (40 - 14) / 2);
  EXPECT_EQ(TableCalls()[0].baseline, y1 + (16 - 12) / 2 + 9);
  EXPECT_EQ(TableCalls()[1].x, 20 + 2 + 40 + 1 + (30 - 14) / 2);
  EXPECT_EQ(TableCalls()[2].baseline, y1 + 17 + (16 - 12) / 2 + 9);
  // One entry only: no frozen row above, so nothing is faded.
  for (const CellCall& c : TableCalls()) EXPECT_FLOAT_EQ(c.opacity, 1.0f);
}

TEST_F(TableDrawingTest, LiveRowUnderAFrozenEntryIsFaded) {
  struct Case {
    int32_t row;
    int32_t follows;
    bool faded;
  };
  for (const Case& c : {Case{105, 1, true}, Case{105, 0, false}, Case{106, 1, false}}) {
    TableCalls().clear();
    MakeTable(2, c.row, 1);
    table->followsValues = c.follows;
    testing::PaintTarget target(200, 150);
    target.PaintAll(*sketch);
    ASSERT_EQ(TableCalls().size(), 6u);
    EXPECT_FLOAT_EQ(TableCalls()[2].opacity, 1.0f);
    EXPECT_FLOAT_EQ(TableCalls()[4].opacity, c.faded ? 0.5f : 1.0f) << c.row << " " << c.follows;
    GObj::Destroy(*sketch, table, true, true);
    table = nullptr;
  }
}

TEST_F(TableDrawingTest, RowsBelowTheClipAreNotDrawn) {
  MakeTable(20, 105, 1);
  testing::PaintTarget target(200, 600);
  target.Paint(*sketch, ShortRect::FromEdges(0, 0, 200, 80));
  // Rows start 17 apart from y = 32; those starting past 80 are skipped.
  EXPECT_LE(TableCalls().size(), 2u * 4u);
  EXPECT_GE(TableCalls().size(), 2u * 2u);
}

TEST_F(TableDrawingTest, FrameFollowsTheTableEdges) {
  MakeTable(1, 105, 0);
  testing::PaintTarget target(200, 150);
  const QImage& image = target.PaintAll(*sketch);
  const int32_t right = table->screenRect.right;
  const int32_t bottom = table->screenRect.bottom;
  auto red = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 120 && c.blue() < 120;
  };
  EXPECT_TRUE(red(60, 30));          // top edge
  EXPECT_TRUE(red(20, 50));          // left edge
  EXPECT_TRUE(red(right - 1, 50));   // right edge, one spacing in
  EXPECT_TRUE(red(60, bottom - 1));  // bottom edge
  EXPECT_FALSE(red(60, 40));         // inside
  EXPECT_EQ(image.pixelColor(150, 120), QColor(Qt::white));
}

// The selected look: the table as drawn, then highlight frames two pixels
// outside (to right + 3, bottom + 3) and two pixels inside.
TEST_F(TableDrawingTest, SelectedTableHasAnOuterAndAnInnerHighlightFrame) {
  MakeTable(1, 105, 0);
  SelectObject(*sketch, table);
  testing::PaintTarget target(200, 150);
  const QImage& image = target.PaintAll(*sketch);
  const ShortRect r = table->screenRect;
  const QColor blue(0, 0, 255);
  const int midY = (r.top + r.bottom) / 2;
  const int midX = (r.left + r.right) / 2;
  EXPECT_EQ(image.pixelColor(r.left - 2, midY), blue);
  EXPECT_EQ(image.pixelColor(r.right + 2, midY), blue);
  EXPECT_EQ(image.pixelColor(midX, r.top - 2), blue);
  EXPECT_EQ(image.pixelColor(midX, r.bottom + 2), blue);
  EXPECT_EQ(image.pixelColor(r.left + 2, midY), blue);
  EXPECT_EQ(image.pixelColor(r.right - 3, midY), blue);
  EXPECT_EQ(image.pixelColor(r.left - 3, midY), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(r.left - 1, midY), QColor(Qt::white));
  // The red frame of the table is drawn too.
  EXPECT_GT(image.pixelColor(r.left, midY).red(), 200);
  DeselectObject(*sketch, table);
}

TEST_F(TableDrawingTest, EmphasizedTableDrawsInTheMarkColourAndKeepsItsOwn) {
  MakeTable(1, 105, 0);
  table->displayFlags = kDisplayEmphasized;
  testing::PaintTarget target(200, 150);
  const QImage& image = target.PaintAll(*sketch);
  EXPECT_EQ(image.pixelColor(20, 50), ToQColor(target.context.markColour));
  EXPECT_EQ(table->color, 0x0000FFu);
}

TEST_F(TableDrawingTest, ProvisionalTableDrawsAtHalfAlphaAndRestoresTheFadeLevel) {
  MakeTable(1, 105, 1);
  table->displayFlags = kDisplayProvisional;
  testing::PaintTarget target(200, 150);
  const ShortRect area = ShortRect::FromEdges(0, 0, 200, 150);
  target.context.BeginPaint(&area, nullptr);
  TableDrawing::Draw(&target.context, table);
  target.context.EndPaint();
  ASSERT_EQ(TableCalls().size(), 4u);
  for (const CellCall& c : TableCalls()) EXPECT_FLOAT_EQ(c.opacity, 0.5f);
  EXPECT_EQ(FadeLevel(), 0);
}

}  // namespace
}  // namespace vel
