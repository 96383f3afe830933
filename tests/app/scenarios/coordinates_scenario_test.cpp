// The coordinate-system sample in the program as a user runs it: it opens
// with its grid, axes and plotted point drawn, the Graph menu's grid items
// change the grid form as one undo step, and a tick label dragged with the
// mouse rescales its axis as one undo step.
#include <QImage>
#include <cmath>

#include "constructions/axis.h"
#include "constructions/axis_labels.h"
#include "constructions/coord_system.h"
#include "constructions/point.h"
#include "engine/base/mark_slots.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class CoordinatesSample : public ProgramFixture {
 protected:
  struct Found {
    GObj* system = nullptr;
    GObj* plotted = nullptr;
    GObj* unitY = nullptr;
  };
  Found Find() {
    Found out;
    for (GObj* obj : Objects(ActiveSketch())) {
      if (RowOf(*obj) == ConstraintRow::CoordinateSystem) out.system = obj;
      if (RowOf(*obj) == ConstraintRow::PlotFixedXY) out.plotted = obj;
      if (RowOf(*obj) == ConstraintRow::UnitPointSquare ||
          RowOf(*obj) == ConstraintRow::UnitPointRect)
        out.unitY = obj;
    }
    return out;
  }
  QColor PixelAt(const QImage& image, double x, double y) const {
    return image.pixelColor(ClientOf(x, y));
  }
};

TEST_F(CoordinatesSample, OpensWithItsGridAndPlottedPointAndChangesFormWithUndo) {
  ASSERT_NE(Open(SamplePath(QStringLiteral("coordinates.vel"))), nullptr);
  const Found found = Find();
  ASSERT_NE(found.system, nullptr);
  ASSERT_NE(found.plotted, nullptr);
  ASSERT_NE(found.unitY, nullptr);
  ASSERT_NE(found.system->defined, 0);
  EXPECT_EQ(ObjectOf(ActiveSketch()->markSlots[kMarkSlotCoordSystem].object), found.system);
  const CoordSystem* system = AsCoordSystem(found.system);
  EXPECT_EQ(system->gridForm, kGridSquare);
  // Plotted at (2, 1): two units right of the origin and one up.
  EXPECT_DOUBLE_EQ(AsPoint(found.plotted)->x, system->origin.x + 2 * system->unitX);
  EXPECT_DOUBLE_EQ(AsPoint(found.plotted)->y, system->origin.y - system->unitY);

  // A grid line between the axes is drawn, the middle of a cell is not.
  const QImage shown = ViewImage();
  const QColor onLine =
      PixelAt(shown, system->origin.x + system->gridX, system->origin.y - 2.5 * system->gridY);
  const QColor inCell = PixelAt(shown, system->origin.x + 1.5 * system->gridX,
                                system->origin.y - 2.5 * system->gridY);
  EXPECT_NE(onLine, inCell);
  // The plotted point is drawn over the cell corner it stands on.
  EXPECT_NE(PixelAt(shown, AsPoint(found.plotted)->x, AsPoint(found.plotted)->y), inCell);

  ASSERT_TRUE(Menu({"绘图", "网格样式", "矩形网格"}));
  EXPECT_EQ(system->gridForm, kGridRectangular);
  EXPECT_EQ(found.unitY->row, ToIndex(ConstraintRow::UnitPointRect));
  EXPECT_EQ(found.unitY->hidden, kShown);

  Key(Qt::Key_Z, Qt::ControlModifier);  // Edit ▸ 撤消
  EXPECT_EQ(system->gridForm, kGridSquare);
  EXPECT_EQ(found.unitY->row, ToIndex(ConstraintRow::UnitPointSquare));
  EXPECT_NE(found.unitY->hidden, kShown);

  Key(Qt::Key_R, Qt::ControlModifier);  // Edit ▸ 重做
  EXPECT_EQ(system->gridForm, kGridRectangular);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(CoordinatesSample, DraggingATickLabelRescalesItsAxisAsOneUndoStep) {
  ASSERT_NE(Open(SamplePath(QStringLiteral("coordinates.vel"))), nullptr);
  const Found found = Find();
  ASSERT_NE(found.system, nullptr);
  GObj* xAxis = ParentOf(found.system, 0);
  ASSERT_TRUE(IsAxis(xAxis));
  const double unit = AsAxis(xAxis)->unitLength;
  // The first labelled tick to the right of the origin.
  ShortRect label;
  ASSERT_NE(axis::TickLabelRect(*ActiveSketch(), xAxis, 1, &label), 0);
  const double tickValue = AsAxis(xAxis)->labelSpacing / unit;
  const QPoint grab = ClientOf((label.left + label.right) / 2, (label.top + label.bottom) / 2);
  Drag(grab, grab + QPoint(50, 6));
  // The grabbed tick follows the pointer along the axis: its value now
  // stands 50 pixels further out.
  EXPECT_NEAR(AsAxis(xAxis)->unitLength, unit + 50 / tickValue, 1e-6);
  // The grid stays square: the hidden y unit point follows.
  EXPECT_NEAR(AsCoordSystem(found.system)->unitY, AsAxis(xAxis)->unitLength, 1e-6);

  Key(Qt::Key_Z, Qt::ControlModifier);  // Edit ▸ 撤消
  EXPECT_NEAR(AsAxis(xAxis)->unitLength, unit, 1e-9);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Over a tick label the pointer shows the direction a drag rescales in:
// along x on the horizontal axis, along y on the vertical one; back on the
// paper it is the plain arrow again.
TEST_F(CoordinatesSample, OverATickLabelThePointerShowsItDragsAlongX) {
  ASSERT_NE(Open(SamplePath(QStringLiteral("coordinates.vel"))), nullptr);
  const Found found = Find();
  ASSERT_NE(found.system, nullptr);
  Hover(QPoint(5, 5));
  ASSERT_EQ(ActiveView()->viewport()->cursor().shape(), Qt::ArrowCursor);
  bool sawX = false;
  bool sawY = false;
  for (int32_t index : {0, 1}) {
    GObj* axisObj = ParentOf(found.system, index);
    ASSERT_TRUE(IsAxis(axisObj)) << index;
    const bool horizontal = AsAxis(axisObj)->horizontal != 0;
    (horizontal ? sawX : sawY) = true;
    ShortRect label;
    ASSERT_NE(axis::TickLabelRect(*ActiveSketch(), axisObj, 1, &label), 0) << index;
    Hover(ClientOf((label.left + label.right) / 2, (label.top + label.bottom) / 2));
    EXPECT_EQ(ActiveView()->viewport()->cursor().shape(),
              horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor)
        << index;
    Hover(QPoint(5, 5));
    EXPECT_EQ(ActiveView()->viewport()->cursor().shape(), Qt::ArrowCursor) << index;
  }
  EXPECT_TRUE(sawX && sawY);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
