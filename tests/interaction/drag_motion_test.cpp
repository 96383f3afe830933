// Drags of real constructions: the movers take the displacement from the
// press point, their dependents follow, and one undo step puts everything
// back.
#include "interaction/drag_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "class_access_stand_in.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/straight.h"
#include "coord_system_builder.h"
#include "engine/services/modules.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/undo_apply.h"
#include "interaction/alignment_snap.h"
#include "interaction_fixture.h"

namespace vel::testing {
namespace {

class DragMotionTest : public InteractionFixture {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    a = Pt(100, 100);
    b = Pt(200, 100);
    c = Pt(150, 200);
    ab = Segment(a, b);
    bc = Segment(b, c);
    ca = Segment(c, a);
    mid = Build(ConstraintRow::Midpoint, {ab});
  }

  static GObj* Chain(GObj* obj) {
    obj->nextInChain = kNoObject;
    return obj;
  }
  Status Begin(GObj* pressed, ScreenPoint press, int32_t mode = kDragTranslate) {
    DragRequest request;
    request.pressed = pressed;
    request.chain = Chain(pressed);
    request.mode = mode;
    request.press = press;
    return BeginDragMotion(*sketch, request);
  }
  ShortRect Step(double x, double y, bool constrain = false) {
    SetDragTarget(PointD{x, y}, constrain);
    return AdvanceDrag(*sketch);
  }
  static void ExpectAt(const GObj* obj, double x, double y) {
    EXPECT_NEAR(AsPoint(obj)->x, x, 1e-9);
    EXPECT_NEAR(AsPoint(obj)->y, y, 1e-9);
  }

  static bool CentreAt100(Sketch&, int32_t, PointD* centre) {
    *centre = PointD{100, 100};
    return true;
  }
  void UseCentre() {
    ProgramModules().Hooks<DragMotionHooks>().Set(&DragMotionHooks::findCenter, &CentreAt100);
  }

  GObj *a = nullptr, *b = nullptr, *c = nullptr;
  GObj *ab = nullptr, *bc = nullptr, *ca = nullptr, *mid = nullptr;
};

// The frame tick of another sketch (one whose motions run beside the
// drag) does not step the drag: its plan names this sketch's objects.
TEST_F(DragMotionTest, OnlyTheDraggedSketchsTickStepsTheDrag) {
  ASSERT_EQ(Begin(a, At(100, 100)), kStatusOk);
  SetDragTarget(PointD{160, 140}, false);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(AdvanceDrag(*other).IsEmpty());
  ExpectAt(a, 100, 100);
  DestroySketch(other);
  AdvanceDrag(*sketch);
  ExpectAt(a, 160, 140);
}

TEST_F(DragMotionTest, DraggingAVertexMovesItsSidesAndMidpointAndUndoRestoresThem) {
  ActivateSketch(sketch);
  ASSERT_EQ(Begin(a, At(100, 100)), kStatusOk);
  EXPECT_TRUE(IsDragActive());
  // Nothing moves before the frame tick.
  SetDragTarget(PointD{160, 140}, false);
  ExpectAt(a, 100, 100);
  const ShortRect changed = AdvanceDrag(*sketch);
  ExpectAt(a, 160, 140);
  ExpectAt(mid, 180, 120);
  ExpectAt(b, 200, 100);
  ExpectAt(c, 150, 200);
  EXPECT_NEAR(AsStraight(ab)->line.x0 + AsStraight(ab)->line.x1, 360.0, 1e-9);
  // The step's area covers the old and the new place of the vertex.
  EXPECT_TRUE(ShortRect::ContainsPoint(changed, 100, 100));
  EXPECT_TRUE(ShortRect::ContainsPoint(changed, 160, 140));
  // Each step starts from the press state.
  Step(110, 90);
  ExpectAt(a, 110, 90);
  ExpectAt(mid, 155, 95);
  EndDragMotion();
  EXPECT_FALSE(IsDragActive());
  EXPECT_TRUE(services.Called("MarkCommandClassDirty(7)"));

  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(AsPoint(a)->x, 100.0);
  EXPECT_EQ(AsPoint(a)->y, 100.0);
  EXPECT_EQ(AsPoint(mid)->x, 150.0);
  EXPECT_EQ(AsPoint(mid)->y, 100.0);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  ExpectAt(a, 110, 90);
  ExpectAt(mid, 155, 95);
}

TEST_F(DragMotionTest, DraggingBackToThePressPointRestoresTheObjectsExactly) {
  AsPoint(a)->x = 100.1;  // not representable as a sum of the steps' deltas
  Point::UpdateScreenPosition(a);
  Eval(ab);
  Eval(mid);
  const double midX = AsPoint(mid)->x;
  ASSERT_EQ(Begin(a, At(100, 100)), kStatusOk);
  Step(133.3, 177.7);
  Step(-12.9, 45.1);
  Step(100, 100);
  EXPECT_EQ(AsPoint(a)->x, 100.1);
  EXPECT_EQ(AsPoint(a)->y, 100.0);
  EXPECT_EQ(AsPoint(mid)->x, midX);
}

// While dragged, the traced vertex and the traced objects that follow it
// carry a drive state, which the paint reads to draw them into their
// traces; the end of the drag clears only the states it gave.
TEST_F(DragMotionTest, TracedObjectsTheDragMovesAreDrivenUntilTheDragEnds) {
  constexpr int32_t kSetByAMotion = 7;
  for (GObj* obj : {a, ab, mid, c}) obj->traced = 1;
  c->traceState = kSetByAMotion;
  ASSERT_EQ(Begin(a, At(100, 100)), kStatusOk);
  Step(120, 110);
  for (GObj* obj : {a, ab, mid}) EXPECT_NE(obj->traceState, 0);
  // Moved but not traced, or traced and still.
  for (GObj* obj : {ca, b, bc}) EXPECT_EQ(obj->traceState, 0);
  EndDragMotion();
  for (GObj* obj : {a, ab, mid}) EXPECT_EQ(obj->traceState, 0);
  EXPECT_EQ(c->traceState, kSetByAMotion);
}

TEST_F(DragMotionTest, DraggingASideMovesBothItsEnds) {
  ASSERT_EQ(Begin(ab, At(150, 100)), kStatusOk);
  Step(150, 130);
  ExpectAt(a, 100, 130);
  ExpectAt(b, 200, 130);
  ExpectAt(mid, 150, 130);
  ExpectAt(c, 150, 200);
}

TEST_F(DragMotionTest, ARotateDragTurnsTheMoversAboutTheCentre) {
  UseCentre();
  // Press at (200, 100), target (100, 200): a quarter turn clockwise on the screen.
  ASSERT_EQ(Begin(bc, At(200, 100), kDragRotate), kStatusOk);
  Step(100, 200);
  ExpectAt(b, 100, 200);
  ExpectAt(c, 0, 150);  // (150, 200) - centre = (50, 100) -> (-100, 50)
  ExpectAt(a, 100, 100);
  ExpectAt(mid, 100, 150);
  // The distance to the centre does not matter, only the angle.
  Step(100, 150);
  ExpectAt(b, 100, 200);
}

TEST_F(DragMotionTest, ADilateDragScalesByTheProjectedFactor) {
  UseCentre();
  ASSERT_EQ(Begin(bc, At(200, 100), kDragDilate), kStatusOk);
  // s = (100, 0), t = (150, 40): factor (s.t)/|s|^2 = 1.5.
  Step(250, 140);
  ExpectAt(b, 250, 100);
  ExpectAt(c, 175, 250);
  ExpectAt(a, 100, 100);
  // Past the centre the factor turns negative.
  Step(50, 100);
  ExpectAt(b, 50, 100);
  ExpectAt(c, 75, 50);
}

TEST_F(DragMotionTest, ADilateDragPressedOnTheCentreScalesNothing) {
  UseCentre();
  ASSERT_EQ(Begin(bc, At(100, 100), kDragDilate), kStatusOk);
  Step(300, 250);
  ExpectAt(b, 200, 100);
  ExpectAt(c, 150, 200);
}

TEST_F(DragMotionTest, RotateAndDilateNeedACentre) {
  for (int32_t mode : {kDragRotate, kDragDilate}) {
    EXPECT_EQ(Begin(b, At(200, 100), mode), kStatusFailure) << mode;
    EXPECT_FALSE(IsDragActive());
  }
  // Nothing was pushed: undo has nothing to take back.
  EXPECT_NE(StepUndoRedo(*sketch, true), kStatusOk);
}

TEST_F(DragMotionTest, ADragThatCannotBePlannedReports138AndLeavesNothingRunning) {
  DragRequest request;
  EXPECT_EQ(BeginDragMotion(*sketch, request), kStatusCannotPlanDrag);
  // A corrupt sketch: the vertex is made a dependent of its own midpoint.
  ASSERT_EQ(GObj::SetParents(*sketch, a, Block({mid})), 1);
  EXPECT_EQ(Begin(a, At(100, 100)), kStatusCannotPlanDrag);
  EXPECT_FALSE(IsDragActive());
  EXPECT_EQ(AdvanceDrag(*sketch).IsEmpty(), true);
  EXPECT_NE(StepUndoRedo(*sketch, true), kStatusOk);
}

TEST_F(DragMotionTest, GridSnappingPlacesDraggedPoints) {
  ProgramModules().Hooks<DragMotionHooks>().Set(
      &DragMotionHooks::snapToGrid, +[](Sketch& in, GObj* point) {
        Point::MoveTo(in, point, 1, nullptr, false, std::round(AsPoint(point)->x / 10) * 10,
                      std::round(AsPoint(point)->y / 10) * 10);
      });
  ASSERT_EQ(Begin(a, At(100, 100)), kStatusOk);
  Step(133, 127);
  ExpectAt(a, 130, 130);
  ExpectAt(mid, 165, 115);
}

TEST_F(DragMotionTest, DraggedPointsSnapToTheMarkedGridWhileTheSketchSnaps) {
  ProgramModules().Hooks<DragMotionHooks>().Set(&DragMotionHooks::snapToGrid, &Point::SnapToGrid);
  BuiltSystem grid = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  ASSERT_NE(SetMark(*sketch, kSlotCoordSystem, grid.system, nullptr, false), 0);

  ASSERT_EQ(Begin(a, At(100, 100)), kStatusOk);
  Step(133, 127);
  ExpectAt(a, 133, 127);  // the sketch does not snap yet
  EndDragMotion();

  sketch->snapToGrid = 1;
  ASSERT_EQ(Begin(a, At(133, 127)), kStatusOk);
  Step(155, 85);
  ExpectAt(a, 140, 100);
  ExpectAt(mid, 170, 100);
  Step(175, 135);
  ExpectAt(a, 180, 140);
  EndDragMotion();
  // The drag is one step: undo puts the point back where it started.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  ExpectAt(a, 133, 127);
}

TEST_F(DragMotionTest, TheConstraintKeyTurnsALoneSegmentEndToAMultipleOf15Degrees) {
  GObj* p = Pt(400, 400);
  GObj* q = Pt(500, 400);
  Segment(p, q);
  ASSERT_EQ(Begin(q, At(500, 400)), kStatusOk);
  Step(470, 468, true);
  // (70, 68) from p keeps its length on the 45-degree ray.
  const double d = std::hypot(70.0, 68.0) * std::sqrt(0.5);
  ExpectAt(q, 400 + d, 400 + d);
  // Without the key the point goes where the pointer is.
  Step(470, 468, false);
  ExpectAt(q, 470, 468);
  // A point at the end of two sides has no single other end: no constraint.
  EndDragMotion();
  ASSERT_EQ(Begin(a, At(100, 100)), kStatusOk);
  Step(100, 105, true);
  ExpectAt(a, 100, 105);
}

TEST_F(DragMotionTest, ANewDragEndsTheRunningOne) {
  ASSERT_EQ(Begin(a, At(100, 100)), kStatusOk);
  Step(110, 100);
  ASSERT_EQ(Begin(c, At(150, 200)), kStatusOk);
  Step(150, 220);
  ExpectAt(a, 110, 100);
  ExpectAt(c, 150, 220);
}

TEST_F(DragMotionTest, TickLabelDragsConvertOnlyTheCoordinateAlongTheAxis) {
  ClassAccess access = Access(*sketch);
  access.axisFrame = [](const GObj*, PointD* origin, double* unit, int32_t* horizontal) {
    *origin = PointD{50, 300};
    *unit = 20.0;
    *horizontal = 1;
    return true;
  };
  ReplaceClassAccess(access);
  GObj* axis = Pt(0, 0);  // stands in for the axis: only its frame is read
  AxisDragData data{axis, 2.0, 10.0};
  // x := (x - (origin + offset)) / scale / unit + start x
  const PointD p = PointerToAxisUnits(*sketch, PointD{140, 77}, data, PointD{5, 6});
  EXPECT_DOUBLE_EQ(p.x, (140.0 - 60.0) / 2.0 / 20.0 + 5.0);
  EXPECT_EQ(p.y, 77.0);
  access.axisFrame = [](const GObj*, PointD* origin, double* unit, int32_t* horizontal) {
    *origin = PointD{50, 300};
    *unit = 20.0;
    *horizontal = 0;
    return true;
  };
  ReplaceClassAccess(access);
  const PointD v = PointerToAxisUnits(*sketch, PointD{140, 250}, data, PointD{5, 6});
  EXPECT_EQ(v.x, 140.0);
  EXPECT_DOUBLE_EQ(v.y, (310.0 - 250.0) / 2.0 / 20.0 + 6.0);
  // The unit at the press, when known, stands for the current one.
  data.unit = 40.0;
  EXPECT_DOUBLE_EQ(PointerToAxisUnits(*sketch, PointD{140, 250}, data, PointD{5, 6}).y,
                   (310.0 - 250.0) / 2.0 / 40.0 + 6.0);
  // A zero scale would divide by zero: the pointer stays as it is.
  data.scale = 0.0;
  EXPECT_EQ(PointerToAxisUnits(*sketch, PointD{140, 250}, data, PointD{5, 6}).y, 250.0);
}

TEST_F(DragMotionTest, AnAxisPressOffItsTickLabelsDoesNotStart) {
  DragRequest request;
  request.pressed = a;
  request.chain = Chain(a);
  request.axis = b;
  request.press = At(100, 100);
  EXPECT_EQ(BeginDragMotion(*sketch, request), kStatusFailure);
  EXPECT_FALSE(IsDragActive());
}

// Alignment offsets of a dragged rectangle b against a neighbour a of
// 100 x 20 pixels at (100, 100).
struct AlignCase {
  const char* name;
  ShortRect b;
  int32_t dx;
  int32_t dy;
};

class DragMotionAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(DragMotionAlignment, PutsTheRectangleAgainstTheNeighbour) {
  const ShortRect a{100, 100, 200, 120};
  int32_t dx = 99;
  int32_t dy = 99;
  AlignmentOffset(a, GetParam().b, nullptr, &dx, &dy);
  EXPECT_EQ(dx, GetParam().dx);
  EXPECT_EQ(dy, GetParam().dy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragMotionAlignment,
    ::testing::Values(AlignCase{"UnderLeftAligned", {102, 123, 150, 135}, -2, -2},
                      AlignCase{"OverRightAligned", {153, 80, 197, 97}, 3, 2},
                      AlignCase{"UnderNoEdgeNear", {130, 121, 160, 131}, 0, 0},
                      AlignCase{"BesideRightTopsAligned", {203, 102, 240, 115}, -2, -2},
                      AlignCase{"BesideLeftBottomsAligned", {60, 108, 97, 121}, 2, -1},
                      AlignCase{"FarOffsetsDropped", {210, 130, 240, 140}, 0, 0}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

TEST_F(DragMotionTest, ANeighbourFourPixelsAwaySnapsAndFiveDoesNot) {
  GObj* neighbour = Pt(0, 0);
  neighbour->screenRect = ShortRect{100, 100, 200, 120};
  std::vector<GObj*> candidates{neighbour};
  EXPECT_EQ(FindSnapNeighbour(*sketch, ShortRect{204, 100, 240, 120}, candidates), neighbour);
  EXPECT_EQ(FindSnapNeighbour(*sketch, ShortRect{205, 100, 240, 120}, candidates), nullptr);
  neighbour->hidden = 1;
  EXPECT_EQ(FindSnapNeighbour(*sketch, ShortRect{204, 100, 240, 120}, candidates), nullptr);
}

// A full recompute leaves the screen copies to their first reader: the
// neighbour is found where its own sketch now has it, in a sketch that is
// not the fixture's.
TEST_F(DragMotionTest, ANeighbourIsFoundWhereItsSketchNowShowsIt) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = other->visibleRect = sketch->visibleRect;
  GObj* neighbour = Pt(*other, 100, 100);
  ASSERT_NE(neighbour, nullptr);
  AsPoint(neighbour)->x = 300;
  RecomputeAll(*other);
  const std::vector<GObj*> candidates{neighbour};
  EXPECT_EQ(FindSnapNeighbour(*other, ShortRect{304, 96, 340, 104}, candidates), neighbour);
  EXPECT_EQ(FindSnapNeighbour(*other, ShortRect{104, 96, 140, 104}, candidates), nullptr);
  DestroySketch(other);
}

TEST_F(DragMotionTest, ThePointMapsMoveLengthsAndAnglesWithTheirMode) {
  MotionState dilate;
  dilate.mode = kDragDilate;
  dilate.factor = -2.0;
  double length = 3.0;
  MapByMotionState(&length, &length, 0, &dilate);
  EXPECT_EQ(length, 6.0);
  double angle = 0.5;
  MapByMotionState(&angle, &angle, -1, &dilate);
  EXPECT_NEAR(angle, 0.5 + 3.1415926535898, 1e-12);
  MotionState rotate;
  rotate.mode = kDragRotate;
  rotate.cosine = 0.0;
  rotate.sine = 1.0;
  angle = 0.5;
  MapByMotionState(&angle, &angle, -1, &rotate);
  EXPECT_NEAR(angle, 0.5 + 3.1415926535898 / 2, 1e-12);
  EXPECT_EQ(MapByMotionState(nullptr, &angle, 1, &rotate), 0);
}

}  // namespace
}  // namespace vel::testing
