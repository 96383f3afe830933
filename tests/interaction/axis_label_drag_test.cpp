// Tick labels of real axes under the pointer: the hit test's fallback finds
// them, and dragging one along its axis changes the unit so that the
// dragged tick stays under the pointer.
#include <gtest/gtest.h>

#include "constructions/axis.h"
#include "constructions/axis_fixture.h"
#include "constructions/axis_labels.h"
#include "constructions/point.h"
#include "engine/services/modules.h"
#include "interaction/drag_motion.h"
#include "interaction/hit_testing.h"
#include "motion_fixture.h"

namespace vel::testing {
namespace {

bool TickLabelUnder(const Sketch& sketch, GObj* obj, ScreenPoint p) {
  return axis::HitTestTickLabel(sketch, nullptr, obj, PointD{static_cast<double>(p.x), p.y * 1.0});
}

class AxisLabelDragTest : public AxisLabelTest {
 protected:
  void SetUp() override {
    AxisLabelTest::SetUp();
    ProgramModules().Hooks<HitTestHooks>().Set(&HitTestHooks::tickLabelHit, &TickLabelUnder);
    ProgramModules().Hooks<DragMotionHooks>().Set(&DragMotionHooks::axisTickLabel,
                                                  &axis::TickLabelDragFrame);
  }
  void TearDown() override {
    EndDragMotion();
    AxisLabelTest::TearDown();
  }
  // An axis through (100, 300) whose unit point lies `unit` pixels out.
  GObj* AxisWithUnitPoint(bool horizontal, double unit, GObj** unitPoint) {
    GObj* origin = Pt(100, 300);
    *unitPoint = Build(horizontal ? ConstraintRow::UnitPointX : ConstraintRow::UnitPointY, {origin},
                       Params({unit}));
    return MakeAxis(ConstraintRow::Axis, {origin, *unitPoint}, horizontal);
  }
  Status BeginOnLabel(GObj* axisObj, GObj* unitPoint, int x, int y) {
    unitPoint->nextInChain = kNoObject;
    DragRequest request;
    request.pressed = unitPoint;
    request.chain = unitPoint;
    request.axis = axisObj;
    request.press = ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return BeginDragMotion(*sketch, request);
  }
  void DragTo(GObj* axisObj, double x, double y) {
    SetDragTarget(PointD{x, y}, false);
    AdvanceDrag(*sketch);
    Eval(axisObj);
  }
};

TEST_F(AxisLabelDragTest, TheFallbackHitTestFindsATickLabel) {
  GObj* unit = nullptr;
  GObj* x = AxisWithUnitPoint(true, 40, &unit);
  EXPECT_EQ(HitTestTickLabels(*sketch, ScreenPoint{300, 312}, nullptr), x);
  EXPECT_EQ(HitTestTickLabels(*sketch, ScreenPoint{250, 312}, nullptr), nullptr);
}

TEST_F(AxisLabelDragTest, DraggingAHorizontalTickLabelKeepsItsTickUnderThePointer) {
  GObj* unit = nullptr;
  GObj* x = AxisWithUnitPoint(true, 40, &unit);
  // The label of 5 lies 200 px out; pressed 1 px left of its centre.
  ASSERT_EQ(BeginOnLabel(x, unit, 299, 312), kStatusOk);
  DragTo(x, 349, 330);  // only the coordinate along the axis counts
  EXPECT_NEAR(AsAxis(x)->unitLength, 50, 1e-9);
  EXPECT_NEAR(AsPoint(unit)->x, 150, 1e-9);
  EXPECT_NEAR(AsPoint(unit)->y, 300, 1e-9);
  DragTo(x, 199, 312);
  EXPECT_NEAR(AsAxis(x)->unitLength, 20, 1e-9);
}

TEST_F(AxisLabelDragTest, DraggingAVerticalTickLabelKeepsItsTickUnderThePointer) {
  GObj* unit = nullptr;
  GObj* y = AxisWithUnitPoint(false, 40, &unit);
  // The label of 2 lies 80 px up, left of the axis.
  ASSERT_EQ(BeginOnLabel(y, unit, 90, 220), kStatusOk);
  DragTo(y, 90, 200);
  EXPECT_NEAR(AsAxis(y)->unitLength, 50, 1e-9);
  EXPECT_NEAR(AsPoint(unit)->y, 250, 1e-9);
}

TEST_F(AxisLabelDragTest, APressBesideTheLabelsDoesNotStart) {
  GObj* unit = nullptr;
  GObj* x = AxisWithUnitPoint(true, 40, &unit);
  EXPECT_EQ(BeginOnLabel(x, unit, 250, 312), kStatusFailure);
  EXPECT_FALSE(IsDragActive());
}

// A finger on a tick label does what the pointer does there: it pulls the
// axis's unit point, and the pressed tick follows the finger.
class AxisTouchTest : public AxisLabelDragTest, public MotionHarness {
 protected:
  void SetUp() override {
    AxisLabelDragTest::SetUp();
    DropTestValueReader();
    InstallValues(ProgramModules());
    Begin(*sketch);
    SetTouchGrabWithoutDrag(true);
  }
  void TearDown() override {
    End(sketch);
    AxisLabelDragTest::TearDown();
  }
  void MoveAndTick(GObj* axisObj, int32_t id, double x, double y) {
    TouchContactMove(id, PointD{x, y});
    Tick();
    Eval(axisObj);
  }
};

TEST_F(AxisTouchTest, AFingerOnATickLabelPullsTheUnitPoint) {
  GObj* unit = nullptr;
  GObj* x = AxisWithUnitPoint(true, 40, &unit);
  ASSERT_NE(TouchContactBegin(sketch, PointD{299, 312}, 4), nullptr);
  ASSERT_NE(FirstMotion(*sketch), nullptr);
  EXPECT_EQ(FirstMotion(*sketch)->touch.objects, std::vector<ObjRef>{unit->self});
  MoveAndTick(x, 4, 349, 330);  // only the coordinate along the axis counts
  EXPECT_NEAR(AsAxis(x)->unitLength, 50, 1e-9);
  EXPECT_NEAR(AsPoint(unit)->x, 150, 1e-9);
  EXPECT_NEAR(AsPoint(unit)->y, 300, 1e-9);
  MoveAndTick(x, 4, 199, 312);
  EXPECT_NEAR(AsAxis(x)->unitLength, 20, 1e-9);
  TouchContactEnd(4);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
}

TEST_F(AxisTouchTest, AVerticalTickLabelFollowsTheFingerUpTheAxis) {
  GObj* unit = nullptr;
  GObj* y = AxisWithUnitPoint(false, 40, &unit);
  ASSERT_NE(TouchContactBegin(sketch, PointD{90, 220}, 1), nullptr);
  MoveAndTick(y, 1, 90, 200);
  EXPECT_NEAR(AsAxis(y)->unitLength, 50, 1e-9);
  EXPECT_NEAR(AsPoint(unit)->y, 250, 1e-9);
}

TEST_F(AxisTouchTest, AnAxisWithoutAUnitPointGrabsNothing) {
  GObj* origin = Pt(100, 300);
  GObj* x = MakeAxis(ConstraintRow::Axis, {origin, Pt(140, 300)}, true);
  GObj* unit = nullptr;
  ASSERT_FALSE(axis::UnitPoint(*sketch, x, &unit) && unit != nullptr);
  EXPECT_EQ(TouchContactBegin(sketch, PointD{299, 312}, 2), nullptr);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
  EXPECT_FALSE(ActivityRunning(kActivityTouch));
  EXPECT_NEAR(AsAxis(x)->unitLength, 40, 1e-9);
}

}  // namespace
}  // namespace vel::testing
