// The selection commands in the program as main wires it, on the triangle
// sample: a traced vertex dragged leaves a trace that Erase Traces takes
// away; a hidden side comes back selected through Show All Hidden as one
// undo step; Select Children of a vertex picks its sides. Escape erases
// traces as the item does.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/shell/tool_commands.h"
#include "command_records.h"
#include "constructions/point.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "support/test_workspace.h"

namespace vel {
namespace program_testing {
namespace {

// Pixels of the view's picture that are not the paper's colour inside a box
// around a client point.
int InkNear(const QImage& image, QPoint at, int radius) {
  const QRgb paper = image.pixel(2, 2);
  const QRect box =
      QRect(at - QPoint(radius, radius), at + QPoint(radius, radius)).intersected(image.rect());
  int ink = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      if (image.pixel(x, y) != paper) ++ink;
    }
  }
  return ink;
}

class SelectionCommandsScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
    vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    sides = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment));
    ASSERT_EQ(vertices.size(), 3u);
    ASSERT_EQ(sides.size(), 3u);
  }
  std::vector<GObj*> Selected() const {
    std::vector<GObj*> selected;
    Sketch* sketch = ActiveSketch();
    for (GObj* obj = sketch->At(sketch->selectionHead); obj != nullptr;
         obj = sketch->At(obj->nextSelected)) {
      selected.push_back(obj);
    }
    std::sort(selected.begin(), selected.end());
    return selected;
  }
  // The sides that end at the vertex.
  std::vector<GObj*> SidesOf(GObj* vertex) const {
    std::vector<GObj*> found;
    for (GObj* side : sides) {
      if (ParentOf(side, 0) == vertex || ParentOf(side, 1) == vertex) found.push_back(side);
    }
    return found;
  }
  // Every shown object made directly from the object.
  std::vector<GObj*> ChildrenOf(GObj* obj) const {
    std::vector<GObj*> found;
    for (GObj* other : Objects(ActiveSketch())) {
      if (other->hidden != kShown || other->defined == 0) continue;
      for (int32_t i = 0; i < ParentCount(*ActiveSketch(), other); ++i) {
        if (ParentOf(other, i) == obj) {
          found.push_back(other);
          break;
        }
      }
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // A click on a side a quarter of the way from its first end (its middle
  // holds the midpoint).
  void SelectSide(GObj* side) {
    const QPoint p = ClientOf(ParentOf(side, 0));
    const QPoint q = ClientOf(ParentOf(side, 1));
    Click(QPoint(5, 5));
    Click(p + (q - p) / 4);
  }
  // Traces the first vertex and drags it away from the triangle's middle,
  // so that its track crosses no side; the client point halfway along the
  // track, where the trace is drawn. The vertex ends unselected.
  QPoint TraceADraggedVertex() {
    GObj* a = vertices[0];
    double cx = 0;
    double cy = 0;
    for (GObj* v : vertices) {
      cx += AsPoint(v)->x / 3;
      cy += AsPoint(v)->y / 3;
    }
    const QPoint from = ClientOf(a);
    const QPoint outward = from - ClientOf(cx, cy);
    const double length = std::max(1.0, std::hypot(outward.x(), outward.y()));
    const QPoint step(static_cast<int>(outward.x() * 90 / length),
                      static_cast<int>(outward.y() * 90 / length));
    const QPoint halfway = from + step / 2;
    SelectOnly(a);
    EXPECT_TRUE(Menu({"显示", "追踪点"}));
    EXPECT_NE(a->traced, 0);
    Click(QPoint(5, 5));
    EXPECT_EQ(InkNear(ViewImage(), halfway, 3), 0) << "nothing where the vertex will pass";
    Drag(from, from + step);
    Click(QPoint(5, 5));
    EXPECT_FALSE(ActiveSketch()->pendingRedraw.IsEmpty()) << "the drag left a trace";
    EXPECT_GT(InkNear(ViewImage(), halfway, 3), 0) << "the trace is drawn halfway";
    EXPECT_EQ(ActiveSketch()->selectionHead, kNoObject);
    return halfway;
  }
  std::vector<GObj*> vertices;
  std::vector<GObj*> sides;
};

TEST_F(SelectionCommandsScenario, EraseTracesTakesAwayTheTraceOfADraggedVertex) {
  const QPoint halfway = TraceADraggedVertex();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Menu({"显示", "擦除追踪踪迹"}));
  Settle();
  EXPECT_TRUE(ActiveSketch()->pendingRedraw.IsEmpty());
  EXPECT_EQ(InkNear(ViewImage(), halfway, 3), 0) << "the trace is gone";
  // Nothing left to erase: the item greys.
  EXPECT_FALSE(Menu({"显示", "擦除追踪踪迹"}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Escape with nothing selected and nothing moving erases the traces as the
// menu item does, which then greys.
TEST_F(SelectionCommandsScenario, EscapeErasesTracesAsTheItemDoes) {
  const QPoint halfway = TraceADraggedVertex();
  if (HasFatalFailure()) return;
  Key(Qt::Key_Escape);
  Settle();
  EXPECT_EQ(InkNear(ViewImage(), halfway, 3), 0) << "the trace is gone";
  EXPECT_FALSE(Menu({"显示", "擦除追踪踪迹"}));
}

TEST_F(SelectionCommandsScenario, ShowAllHiddenBringsAHiddenSideBackSelectedInOneStep) {
  Sketch* sketch = ActiveSketch();
  GObj* side = sides[0];
  SelectSide(side);
  ASSERT_EQ(Selected(), std::vector<GObj*>{side});
  ASSERT_TRUE(Menu({"显示", "隐藏线段"}));
  ASSERT_EQ(side->hidden, kHiddenByUser);
  const UndoRecord* hiddenStep = sketch->undoCurrent;
  SelectOnly(vertices[0]);

  ASSERT_TRUE(Menu({"显示", "显示所有隐藏"}));
  EXPECT_EQ(side->hidden, kShown);
  EXPECT_EQ(Selected(), std::vector<GObj*>{side});
  ASSERT_NE(sketch->undoCurrent, hiddenStep);
  EXPECT_EQ(sketch->undoCurrent->prev, hiddenStep) << "one step";
  // Nothing hidden now: the item greys.
  EXPECT_FALSE(Menu({"显示", "显示所有隐藏"}));

  ASSERT_TRUE(Command(app_testing::kUndoRecord));
  EXPECT_EQ(side->hidden, kHiddenByUser);
  EXPECT_EQ(sketch->undoCurrent, hiddenStep);
}

TEST_F(SelectionCommandsScenario, SelectChildrenOfAVertexPicksItsSides) {
  GObj* a = vertices[0];
  SelectOnly(a);
  ASSERT_TRUE(Menu({"编辑", "选择子对象"}));
  const std::vector<GObj*> expected = ChildrenOf(a);
  EXPECT_EQ(Selected(), expected);
  const std::vector<GObj*> sidesOfA = SidesOf(a);
  ASSERT_EQ(sidesOfA.size(), 2u);
  for (GObj* side : sidesOfA) {
    EXPECT_TRUE(std::find(expected.begin(), expected.end(), side) != expected.end());
  }
  // A side's parents are its two ends.
  SelectSide(sidesOfA[0]);
  ASSERT_EQ(Selected(), std::vector<GObj*>{sidesOfA[0]});
  ASSERT_TRUE(Menu({"编辑", "选择父对象"}));
  std::vector<GObj*> ends = {ParentOf(sidesOfA[0], 0), ParentOf(sidesOfA[0], 1)};
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(Selected(), ends);
}

class SelectAllScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath(QStringLiteral("coordinates.vel"))), nullptr);
  }
  int SelectedAxes() const {
    int axes = 0;
    Sketch* sketch = ActiveSketch();
    for (GObj* obj = sketch->At(sketch->selectionHead); obj != nullptr;
         obj = sketch->At(obj->nextSelected)) {
      if (GenusIsA(obj->genus, Genus::Axis) != 0) ++axes;
    }
    return axes;
  }
};

// Select All takes the current tool's kind: the arrow's takes the axes with
// everything else, the line tool's takes lines but not the axes.
TEST_F(SelectAllScenario, TheLineToolsSelectAllLeavesTheAxesOut) {
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  ASSERT_TRUE(Menu({"编辑", "全选"}));
  EXPECT_EQ(SelectedAxes(), 2);
  Click(QPoint(5, 5));
  // The line tool from the straight tools' palette.
  OnToolCommand(TestMachine(), CommandOfTool(kToolLine));
  Settle();
  ASSERT_EQ(CurrentTool(TestMachine()), kToolLine);
  ASSERT_TRUE(Menu({"编辑", "选择所有直线"}));
  EXPECT_EQ(SelectedAxes(), 0);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
