// The Edit menu's Split/Merge row in the program as a user runs it: a
// point made with the point tool and merged onto a side of the triangle
// sample follows the side when a vertex is dragged with the mouse, and
// Undo takes it off again; a labelled point merged onto an unlabelled one
// leaves the survivor with an automatic label.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <cmath>

#include "commands/command_rows.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "dialogs/base/control_id.h"
#include "engine/geometry/line_geometry.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "text/labels.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kRedefineSplitMergeRecord = 27;
constexpr int32_t kRedefineLabelRecord = 123;
constexpr uint16_t kRedefineLabelTextField = 1064;

class RedefineScenario : public ProgramFixture {
 protected:
  // How far the point is from the segment's line, and where along it.
  static void Offset(const GObj* segment, const GObj* point, double* distance, double* along) {
    const LineGeometry& line = AsStraight(segment)->line;
    const double length = std::hypot(line.dx, line.dy);
    const double px = AsPoint(point)->x;
    const double py = AsPoint(point)->y;
    *distance = std::fabs((px - line.x0) * line.dy - (py - line.y0) * line.dx) / length;
    *along = ((px - line.x0) * line.dx + (py - line.y0) * line.dy) / (length * length);
  }
  // The Split/Merge row's text as the opened Edit menu shows it.
  QString MergeRowText() { return MenuRowText(QStringLiteral("编辑"), kRedefineSplitMergeRecord); }
  // A free point by the point tool's click; the arrow is chosen again.
  GObj* PointByTool(double x, double y) {
    const size_t before = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).size();
    if (!ChooseTool(kToolPoint)) return nullptr;
    Click(ClientOf(x, y));
    // The tool's floating point under the pointer goes with the tool.
    if (!ChooseTool(kToolTranslateArrow)) return nullptr;
    const std::vector<GObj*> free = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    return free.size() == before + 1 ? free.back() : nullptr;
  }
};

TEST_F(RedefineScenario, AMergedPointFollowsItsPath) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const std::vector<GObj*> midpoints =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
  ASSERT_FALSE(midpoints.empty());
  GObj* midpoint = midpoints[0];
  GObj* side = ParentOf(midpoint, 0);
  ASSERT_NE(side, nullptr);
  GObj* end = ParentOf(side, 0);

  // A point 30 units off the side's middle.
  const LineGeometry& line = AsStraight(side)->line;
  const double length = std::hypot(line.dx, line.dy);
  const double startX = AsPoint(midpoint)->x - 30 * line.dy / length;
  const double startY = AsPoint(midpoint)->y + 30 * line.dx / length;
  GObj* point = PointByTool(startX, startY);
  ASSERT_NE(point, nullptr);
  const double placedX = AsPoint(point)->x;
  const double placedY = AsPoint(point)->y;
  // The side by a click on it where nothing else lies, then the point.
  bool sideAlone = false;
  for (double at : {0.25, 0.4, 0.6, 0.75, 0.15, 0.85}) {
    Click(QPoint(5, 5));
    Click(ClientOf(line.x0 + at * line.dx, line.y0 + at * line.dy));
    sideAlone =
        ActiveSketch()->selectionHead == side->self && ObjectOf(side->nextSelected) == nullptr;
    if (sideAlone) break;
  }
  ASSERT_TRUE(sideAlone);
  Click(ClientOf(point), Qt::ShiftModifier);

  // The row offers to merge the point onto the segment.
  const QString offer = MergeRowText();
  EXPECT_TRUE(offer.startsWith(QStringLiteral("合并"))) << offer.toStdString();
  ASSERT_TRUE(Command(kRedefineSplitMergeRecord));
  EXPECT_EQ(point->row, ToIndex(ConstraintRow::PointOnPath));
  EXPECT_EQ(ParentOf(point, 0), side);
  double distance = 1;
  double along = 0;
  Offset(side, point, &distance, &along);
  EXPECT_NEAR(distance, 0, 1e-6);
  EXPECT_NEAR(along, 0.5, 0.01);

  // Dragging the side's end with the mouse carries the point along.
  const double beforeX = AsPoint(point)->x;
  const double beforeY = AsPoint(point)->y;
  const double ratio = along;
  Click(QPoint(5, 5));
  Drag(ClientOf(end), ClientOf(end) + QPoint(40, 25));
  Offset(side, point, &distance, &along);
  EXPECT_NEAR(distance, 0, 1e-6);
  EXPECT_NEAR(along, ratio, 1e-6);
  EXPECT_GT(std::hypot(AsPoint(point)->x - beforeX, AsPoint(point)->y - beforeY), 5);

  // Undo the drag, then the merge: the point is free where it was.
  Key(Qt::Key_Z, Qt::ControlModifier);  // Edit ▸ 撤消
  Key(Qt::Key_Z, Qt::ControlModifier);  // Edit ▸ 撤消
  EXPECT_EQ(point->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(ParentCount(*ActiveSketch(), point), 0);
  EXPECT_DOUBLE_EQ(AsPoint(point)->x, placedX);
  EXPECT_DOUBLE_EQ(AsPoint(point)->y, placedY);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(RedefineScenario, TheSurvivorOfAMergeTakesAnAutomaticLabel) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* vertex = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).at(0);
  ASSERT_LE(vertex->label.level, 1);
  GObj* point = PointByTool(AsPoint(vertex)->x + 40, AsPoint(vertex)->y + 40);
  ASSERT_NE(point, nullptr);
  // "P" given on the point's label page.
  Click(QPoint(5, 5));
  Click(ClientOf(point));
  OnModal([](QWidget* w) {
    auto* text = qobject_cast<QLineEdit*>(Control(w, kRedefineLabelTextField));
    ASSERT_NE(text, nullptr) << w->metaObject()->className();
    TypeInto(text, QStringLiteral("P"));
    EXPECT_TRUE(ClickControl(w, kControlIdOk));
  });
  ASSERT_TRUE(Command(kRedefineLabelRecord));
  ASSERT_EQ(PendingModalSteps(), 0u);
  ASSERT_EQ(LabelOf(point), QStringLiteral("P"));
  // The point selected last moves onto the other.
  Click(QPoint(5, 5));
  Click(ClientOf(vertex));
  Click(ClientOf(point), Qt::ShiftModifier);
  EXPECT_TRUE(MergeRowText().startsWith(QStringLiteral("合并点"))) << MergeRowText().toStdString();
  ASSERT_TRUE(Command(kRedefineSplitMergeRecord));
  EXPECT_GE(vertex->label.level, kLabelDerived);
  EXPECT_FALSE(LabelOf(vertex).isEmpty());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
