// The Edit menu's Split/Merge row in the shell on the offscreen platform:
// a free point merged onto a side of the triangle sample follows the side
// when a vertex is dragged with the mouse, and Undo takes it off again.
#include <cmath>

#include "commands/command_rows.h"
#include "commands/menu_item_text.h"
#include "commands/split_merge_commands.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/gobj_create.h"
#include "engine/redefine.h"
#include "engine/selection.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "shell_fixture.h"
#include "text/install.h"
#include "text/labels.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kSplitMergeRecord = 27;
constexpr int32_t kUndoRecord = 25;

// The animation's steps take no time on the test clock.
void AdvanceClock(TimeValue deadline) {
  if (g_now < deadline) g_now = deadline;
}

class RedefineScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallRedefinition();
    InstallSplitMergeCommands();
    SetAnimationWaitForTesting(&AdvanceClock);
  }
  void TearDown() override {
    SetAnimationWaitForTesting(nullptr);
    ShellFixture::TearDown();
  }

  // How far the point is from the segment's line, and where along it.
  static void Offset(const GObj* segment, const GObj* point, double* distance, double* along) {
    const LineGeometry& line = AsStraight(segment)->line;
    const double length = std::hypot(line.dx, line.dy);
    const PointD2 p = At(point);
    *distance = std::fabs((p.x - line.x0) * line.dy - (p.y - line.y0) * line.dx) / length;
    *along = ((p.x - line.x0) * line.dx + (p.y - line.y0) * line.dy) / (length * length);
  }
};

TEST_F(RedefineScenario, AMergedPointFollowsItsPath) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  FindVertexAndMidpoint(sketch, &vertex, &midpoint);
  GObj* side = ParentAt(midpoint, 0);
  ASSERT_NE(side, nullptr);
  GObj* end = ParentAt(side, 0);

  // A free point 30 units off the side's middle.
  GObj* point = CreateObjectWithDefaults(kRowFree, 0, 0, nullptr, 0, true, false, nullptr);
  ASSERT_NE(point, nullptr);
  const LineGeometry& line = AsStraight(side)->line;
  const double length = std::hypot(line.dx, line.dy);
  const PointD2 start{At(midpoint).x - 30 * line.dy / length,
                      At(midpoint).y + 30 * line.dx / length};
  Point::MoveTo(point, 1, nullptr, false, start.x, start.y);
  GObj::RecomputeAndInvalidate(point);
  ClearSelection();
  SelectObject(side);
  SelectObject(point);

  // The row offers to merge the point onto the segment.
  FlushCommandRefresh();
  const int32_t row = GetCommandRow(kSplitMergeRecord);
  ASSERT_GE(row, 0);
  UpdateCommandRow(row);
  const CommandRow* state = GetCommandRowState(row);
  ASSERT_NE(state, nullptr);
  EXPECT_NE(state->enabled, 0);
  EXPECT_EQ(state->text, kTextMergeOnto);
  const std::u16string text = ComposeMenuItemText(state->text, state->kind);
  EXPECT_EQ(text.substr(0, 2), u"合并") << QString::fromStdU16String(text).toStdString();

  FlushCommandRefresh();
  ASSERT_TRUE(window->RunCommandRecord(kSplitMergeRecord));
  EXPECT_EQ(point->row, kRowPointOnPath);
  EXPECT_EQ(ParentAt(point, 0), side);
  double distance = 1;
  double along = 0;
  Offset(side, point, &distance, &along);
  EXPECT_NEAR(distance, 0, 1e-6);
  EXPECT_NEAR(along, 0.5, 1e-6);
  FrameTick();

  // Dragging the side's end with the mouse carries the point along.
  SetCurrentSketch(previous, nullptr);
  const PointD2 before = At(point);
  DragBy(view, end, 40, 25);
  SetCurrentSketch(sketch, &previous);
  Offset(side, point, &distance, &along);
  EXPECT_NEAR(distance, 0, 1e-6);
  EXPECT_NEAR(along, 0.5, 1e-6);
  EXPECT_GT(std::hypot(At(point).x - before.x, At(point).y - before.y), 5);

  // Undo the drag, then the merge: the point is free where it was.
  ASSERT_TRUE(window->RunCommandRecord(kUndoRecord));
  ASSERT_TRUE(window->RunCommandRecord(kUndoRecord));
  EXPECT_EQ(point->row, kRowFree);
  EXPECT_EQ(ParentCount(point), 0);
  EXPECT_DOUBLE_EQ(At(point).x, start.x);
  EXPECT_DOUBLE_EQ(At(point).y, start.y);
  SetCurrentSketch(previous, nullptr);
}

// With the text library as the program installs it: a labelled point merged
// onto an unlabelled one leaves the survivor with an automatic label.
class RedefineLabelScenario : public RedefineScenario {
 protected:
  void SetUp() override {
    RedefineScenario::SetUp();
    InstallTextLibrary();
  }
  void TearDown() override {
    RedefineScenario::TearDown();
    InstallTextNodeServices(nullptr);
    InstallTextStartupServices(nullptr);
    InstallLabelServices(nullptr);
    InstallTemplateFieldServices(nullptr);
  }
};

TEST_F(RedefineLabelScenario, TheSurvivorOfAMergeTakesAnAutomaticLabel) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  FindVertexAndMidpoint(sketch, &vertex, &midpoint);
  ASSERT_LE(vertex->label.level, 1);
  GObj* point = CreateObjectWithDefaults(kRowFree, 0, 0, nullptr, 0, true, false, nullptr);
  ASSERT_NE(point, nullptr);
  Point::MoveTo(point, 1, nullptr, false, At(vertex).x + 40, At(vertex).y + 40);
  GObj::RecomputeAndInvalidate(point);
  ASSERT_EQ(SetLabelByUser(point, u"P", false), 0);
  // The point selected last moves onto the other.
  ClearSelection();
  SelectObject(vertex);
  SelectObject(point);
  FlushCommandRefresh();
  const int32_t row = GetCommandRow(kSplitMergeRecord);
  ASSERT_GE(row, 0);
  UpdateCommandRow(row);
  ASSERT_EQ(GetCommandRowState(row)->text, kTextMergePoints);
  FlushCommandRefresh();
  ASSERT_TRUE(window->RunCommandRecord(kSplitMergeRecord));
  EXPECT_GE(vertex->label.level, kLabelDerived);
  EXPECT_FALSE(LabelTextOf(vertex).empty());
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
