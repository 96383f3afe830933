// Tick labels of real axes under the pointer: the hit test's fallback finds
// them, and dragging one along its axis changes the unit so that the
// dragged tick stays under the pointer.
#include <gtest/gtest.h>

#include "constructions/axis.h"
#include "constructions/axis_fixture.h"
#include "constructions/axis_labels.h"
#include "constructions/point.h"
#include "interaction/drag_motion.h"
#include "interaction/hit_testing.h"

namespace vel::testing {
namespace {

bool TickLabelUnder(GObj* obj, ScreenPoint p) {
  return axis::HitTestTickLabel(nullptr, obj, PointD{static_cast<double>(p.x), p.y * 1.0});
}

class AxisLabelDragTest : public AxisLabelTest {
 protected:
  void SetUp() override {
    AxisLabelTest::SetUp();
    HitTestHooks hit;
    hit.tickLabelHit = &TickLabelUnder;
    SetHitTestHooks(hit);
    DragMotionHooks drag;
    drag.axisTickLabel = &axis::TickLabelDragFrame;
    SetDragMotionHooks(drag);
  }
  void TearDown() override {
    EndDragMotion();
    SetHitTestHooks(HitTestHooks{});
    SetDragMotionHooks(DragMotionHooks{});
    AxisLabelTest::TearDown();
  }
  // An axis through (100, 300) whose unit point lies `unit` pixels out.
  GObj* AxisWithUnitPoint(bool horizontal, double unit, GObj** unitPoint) {
    GObj* origin = Pt(100, 300);
    *unitPoint = Build(horizontal ? kRowUnitPointX : kRowUnitPointY, {origin}, Params({unit}));
    return MakeAxis(kRowAxis, {origin, *unitPoint}, horizontal);
  }
  Status BeginOnLabel(GObj* axisObj, GObj* unitPoint, int x, int y) {
    unitPoint->nextInChain = kNoObject;
    DragRequest request;
    request.pressed = unitPoint;
    request.chain = unitPoint;
    request.axis = axisObj;
    request.press = ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return BeginDragMotion(request);
  }
  void DragTo(GObj* axisObj, double x, double y) {
    SetDragTarget(PointD{x, y}, false);
    AdvanceDrag();
    Eval(axisObj);
  }
};

TEST_F(AxisLabelDragTest, TheFallbackHitTestFindsATickLabel) {
  GObj* unit = nullptr;
  GObj* x = AxisWithUnitPoint(true, 40, &unit);
  EXPECT_EQ(HitTestTickLabels(ScreenPoint{300, 312}, nullptr), x);
  EXPECT_EQ(HitTestTickLabels(ScreenPoint{250, 312}, nullptr), nullptr);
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

}  // namespace
}  // namespace vel::testing
