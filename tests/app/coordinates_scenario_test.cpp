// The coordinate-system sample in the shell on the offscreen platform: it
// opens with its grid, axes and plotted point drawn, and the Graph menu's
// grid items change the grid form as one undo step.
#include <QImage>

#include "commands/grid_commands.h"
#include "constructions/axis.h"
#include "constructions/axis_labels.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "engine/hide.h"
#include "engine/mark_slots.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "interaction/drag_motion.h"
#include "interaction/hit_testing.h"
#include "shell_fixture.h"
#include "text/install.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kRectangularGridRecord = 67;
constexpr int32_t kUndoRecord = 25;
constexpr int32_t kRedoRecord = 26;

class CoordinatesSample : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallTextLibrary();
    // The Graph menu's grid items, as the program registers them.
    InstallGridCommands();
    // Tick labels under the pointer and their drags, as the program wires them.
    HitTestHooks hit = GetHitTestHooks();
    hit.tickLabelHit = [](GObj* obj, ScreenPoint p) {
      return axis::HitTestTickLabel(nullptr, obj, PointD{p.x * 1.0, p.y * 1.0});
    };
    SetHitTestHooks(hit);
    DragMotionHooks drag = GetDragMotionHooks();
    drag.axisTickLabel = &axis::TickLabelDragFrame;
    SetDragMotionHooks(drag);
  }
  void TearDown() override {
    SetHitTestHooks(HitTestHooks{});
    SetDragMotionHooks(DragMotionHooks{});
    ShellFixture::TearDown();
    InstallTextNodeServices(nullptr);
    InstallTextStartupServices(nullptr);
    InstallLabelServices(nullptr);
    InstallTemplateFieldServices(nullptr);
  }

  struct Found {
    GObj* system = nullptr;
    GObj* plotted = nullptr;
    GObj* unitY = nullptr;
  };
  static Found Find(Sketch* sketch) {
    Found out;
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (obj->row == kRowCoordSystem) out.system = obj;
      if (obj->row == kRowPlotFixedXY) out.plotted = obj;
      if (obj->row == kRowUnitPointSquare || obj->row == kRowUnitPointRect) out.unitY = obj;
    }
    return out;
  }
  static QColor PixelAt(SketchView* view, double x, double y) {
    const QImage image = view->viewport()->grab().toImage();
    const QPoint p = view->ToClient(
        ScreenPoint{static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y))});
    return image.pixelColor(p);
  }
};

TEST_F(CoordinatesSample, OpensWithItsGridAndPlottedPointAndChangesFormWithUndo) {
  VelAppDoc* document = OpenChecked(QStringLiteral(VELORA_SAMPLES_DIR "/coordinates.vel"));
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  const Found found = Find(sketch);
  ASSERT_NE(found.system, nullptr);
  ASSERT_NE(found.plotted, nullptr);
  ASSERT_NE(found.unitY, nullptr);
  ASSERT_NE(found.system->defined, 0);
  EXPECT_EQ(ObjectAt(sketch->markSlots[kMarkSlotCoordSystem].object), found.system);
  const CoordSystem* system = AsCoordSystem(found.system);
  EXPECT_EQ(system->gridForm, kGridSquare);
  // Plotted at (2, 1): two units right of the origin and one up.
  EXPECT_DOUBLE_EQ(AsPoint(found.plotted)->x, system->origin.x + 2 * system->unitX);
  EXPECT_DOUBLE_EQ(AsPoint(found.plotted)->y, system->origin.y - system->unitY);

  // A grid line between the axes is drawn, the middle of a cell is not.
  FrameTick();
  const QColor onLine =
      PixelAt(view, system->origin.x + system->gridX, system->origin.y - 2.5 * system->gridY);
  const QColor inCell =
      PixelAt(view, system->origin.x + 1.5 * system->gridX, system->origin.y - 2.5 * system->gridY);
  EXPECT_NE(onLine, inCell);
  // The plotted point is drawn over the cell corner it stands on.
  EXPECT_NE(PixelAt(view, AsPoint(found.plotted)->x, AsPoint(found.plotted)->y), inCell);

  ASSERT_TRUE(window->RunCommandRecord(kRectangularGridRecord));
  FrameTick();
  EXPECT_EQ(system->gridForm, kGridRectangular);
  EXPECT_EQ(found.unitY->row, kRowUnitPointRect);
  EXPECT_EQ(found.unitY->hidden, kShown);

  ASSERT_TRUE(window->RunCommandRecord(kUndoRecord));
  FrameTick();
  EXPECT_EQ(system->gridForm, kGridSquare);
  EXPECT_EQ(found.unitY->row, kRowUnitPointSquare);
  EXPECT_NE(found.unitY->hidden, kShown);

  ASSERT_TRUE(window->RunCommandRecord(kRedoRecord));
  FrameTick();
  EXPECT_EQ(system->gridForm, kGridRectangular);
  SetCurrentSketch(previous, nullptr);
}

TEST_F(CoordinatesSample, DraggingATickLabelRescalesItsAxisAsOneUndoStep) {
  VelAppDoc* document = OpenChecked(QStringLiteral(VELORA_SAMPLES_DIR "/coordinates.vel"));
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  const Found found = Find(sketch);
  ASSERT_NE(found.system, nullptr);
  GObj* xAxis = ParentAt(found.system, 0);
  ASSERT_TRUE(IsAxis(xAxis));
  const double unit = AsAxis(xAxis)->unitLength;
  // The first labelled tick to the right of the origin.
  ShortRect label;
  ASSERT_NE(axis::TickLabelRect(xAxis, 1, &label), 0);
  const double tickValue = AsAxis(xAxis)->labelSpacing / unit;
  const QPoint grab =
      view->ToClient(ScreenPoint{static_cast<int16_t>((label.left + label.right) / 2),
                                 static_cast<int16_t>((label.top + label.bottom) / 2)});
  // Over the label the pointer shows that it drags along x.
  QTest::mouseMove(view->viewport(), grab);
  EXPECT_EQ(ThePointerMachine().CursorKind(), 35);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, grab);
  QTest::mouseMove(view->viewport(), grab + QPoint(10, 0));
  ASSERT_EQ(ThePointerMachine().State(), kPointerDragging);
  QTest::mouseMove(view->viewport(), grab + QPoint(50, 6));
  FrameTick();
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(50, 6));
  FrameTick();
  // The grabbed tick follows the pointer along the axis: its value now
  // stands 50 pixels further out.
  EXPECT_NEAR(AsAxis(xAxis)->unitLength, unit + 50 / tickValue, 1e-6);
  // The grid stays square: the hidden y unit point follows.
  EXPECT_NEAR(AsCoordSystem(found.system)->unitY, AsAxis(xAxis)->unitLength, 1e-6);

  ASSERT_TRUE(window->RunCommandRecord(kUndoRecord));
  FrameTick();
  EXPECT_NEAR(AsAxis(xAxis)->unitLength, unit, 1e-9);
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
