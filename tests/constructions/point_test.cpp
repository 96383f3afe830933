// Points: evaluators of the point rows, moving, hit tests, state transfer
// and the identical-intersection test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "class_access_stand_in.h"
#include "construction_fixture.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/geometry/screen_tests.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/strings/font_styles.h"
#include "test_numbers.h"

namespace vel::testing {
namespace {

// Checks the points of a sketch: where each construction row puts them, and how they are moved,
// hit, transferred, mapped and reused. Most tests build parents through the fixture, create the
// point on a row and read its defined flag, its exact coordinates and its rounded screen
// rectangle. Screen y grows downward, so upward results have smaller y, and angles count
// counter-clockwise as seen. A point that cannot be placed still exists as an object with defined
// at 0. Changes to a parent reach the point when it is evaluated again, so parents have to be
// evaluated before their children.
class PointTest : public ConstructionFixture {};

TEST_F(PointTest, MidpointOfASegment) {
  // The middle is ((10 + 31) / 2, (20 + 60) / 2) = (20.5, 40). The exact value stays in the point,
  // and the screen rectangle shrinks to a single rounded pixel.
  GObj* seg = Build(ConstraintRow::Segment, {Pt(10, 20), Pt(31, 60)});
  GObj* mid = Build(ConstraintRow::Midpoint, {seg});
  ASSERT_EQ(mid->defined, 1);
  EXPECT_DOUBLE_EQ(AsPoint(mid)->x, 20.5);
  EXPECT_DOUBLE_EQ(AsPoint(mid)->y, 40);
  EXPECT_EQ(mid->screenRect, (ShortRect{21, 40, 21, 40}));  // floor(v + 0.5)
}

// The full straights y = x and y = 10 - x meet at (5, 5). A line accepts any crossing, a ray just
// those on its own side of the start, and a segment those between its ends.
TEST_F(PointTest, IntersectionOfStraightsHonoursTheirExtents) {
  struct Case {
    ConstraintRow rowA, rowB;
    PointD a0, a1, b0, b1;
    bool defined;
    PointD expected;
  };
  const Case cases[] = {
      // Two lines crossing at (5, 5).
      {ConstraintRow::Line, ConstraintRow::Line, {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
      // Lines cross beyond the segment's end: the segment stops at x = 2.
      {ConstraintRow::Segment, ConstraintRow::Line, {0, 0}, {2, 2}, {0, 10}, {10, 0}, false, {}},
      // The ray starts at (6, 6) and runs away from the crossing.
      {ConstraintRow::Ray, ConstraintRow::Line, {6, 6}, {10, 10}, {0, 10}, {10, 0}, false, {}},
      // The same ray pointing back through the crossing.
      {ConstraintRow::Ray, ConstraintRow::Line, {6, 6}, {0, 0}, {0, 10}, {10, 0}, true, {5, 5}},
      // Parallel lines never meet.
      {ConstraintRow::Line, ConstraintRow::Line, {0, 0}, {10, 0}, {0, 5}, {10, 5}, false, {}},
  };
  for (const Case& c : cases) {
    GObj* a = Build(c.rowA, {Pt(c.a0.x, c.a0.y), Pt(c.a1.x, c.a1.y)});
    GObj* b = Build(c.rowB, {Pt(c.b0.x, c.b0.y), Pt(c.b1.x, c.b1.y)});
    GObj* p = Build(ConstraintRow::IntersectStraights, {a, b});
    // The point is created even if the straights do not meet; the failure shows in its defined
    // flag alone.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->defined, c.defined ? 1 : 0) << c.a0.x << "," << c.a0.y;
    // EXPECT_EQ above does not end the test, so coordinates are compared only if the point really
    // is defined.
    if (c.defined && p->defined) {
      EXPECT_NEAR(AsPoint(p)->x, c.expected.x, 1e-12);
      EXPECT_NEAR(AsPoint(p)->y, c.expected.y, 1e-12);
    }
  }
}

// Builds both crossings of one straight with one circle, so that a test can check which row takes
// which crossing.
class PointLineCircleTest : public ConstructionFixture {
 protected:
  // Rows IntersectLineCircle1 and 2 of the straight (row, from p0 to p1) with the circle
  // about (0, 0) of radius 5.
  std::pair<GObj*, GObj*> Both(ConstraintRow row, PointD p0, PointD p1) {
    // Straight and circle are made once and shared by both rows. The parents go in as straight,
    // then circle.
    GObj* straight = Build(row, {Pt(p0.x, p0.y), Pt(p1.x, p1.y)});
    GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(5, 0)});
    return {Build(ConstraintRow::IntersectLineCircle1, {straight, circle}),
            Build(ConstraintRow::IntersectLineCircle2, {straight, circle})};
  }
};

TEST_F(PointLineCircleTest, RowElevenIsTheCrossingMetFirstAlongTheLine) {
  struct Case {
    PointD p0, p1, first, second;
  };
  // The order follows the direction from p0 to p1, and the points need not span the circle: from
  // (0, 20) toward (0, 19) the line first meets (0, 5), then (0, -5). At x = -3 the crossings are
  // at y = ±sqrt(25 - 9) = ±4.
  const Case cases[] = {
      {{-10, 0}, {10, 0}, {-5, 0}, {5, 0}},
      {{10, 0}, {-10, 0}, {5, 0}, {-5, 0}},  // reversed direction swaps them
      {{0, 20}, {0, 19}, {0, 5}, {0, -5}},   // vertical, upward
      {{-3, -10}, {-3, 10}, {-3, -4}, {-3, 4}},
  };
  for (const Case& c : cases) {
    auto [p11, p12] = Both(ConstraintRow::Line, c.p0, c.p1);
    ASSERT_EQ(p11->defined, 1);
    ASSERT_EQ(p12->defined, 1);
    EXPECT_NEAR(AsPoint(p11)->x, c.first.x, 1e-9);
    EXPECT_NEAR(AsPoint(p11)->y, c.first.y, 1e-9);
    EXPECT_NEAR(AsPoint(p12)->x, c.second.x, 1e-9);
    EXPECT_NEAR(AsPoint(p12)->y, c.second.y, 1e-9);
  }
}

TEST_F(PointLineCircleTest, ASegmentCrossingOnceGivesThatCrossingToBothRows) {
  // The full line would also cross at (-5, 0), but that lies before the segment's start. The row
  // whose own crossing is lost takes the one that is left instead of becoming undefined.
  auto [p11, p12] = Both(ConstraintRow::Segment, {0, 0}, {10, 0});
  ASSERT_EQ(p11->defined, 1);
  ASSERT_EQ(p12->defined, 1);
  EXPECT_NEAR(AsPoint(p11)->x, 5, 1e-12);
  EXPECT_NEAR(AsPoint(p12)->x, 5, 1e-12);
  // A segment inside the circle crosses nothing.
  auto [q11, q12] = Both(ConstraintRow::Segment, {-1, 0}, {1, 0});
  EXPECT_EQ(q11->defined, 0);
  EXPECT_EQ(q12->defined, 0);
}

TEST_F(PointLineCircleTest, TangencyBand) {
  // A line that misses the circle by 0.0001 still counts as touching it, and both rows give the
  // same point. At 0.0003 the miss is real, so the tolerance lies between these two.
  auto [t11, t12] = Both(ConstraintRow::Line, {-10, 5.0001}, {10, 5.0001});
  ASSERT_EQ(t11->defined, 1);
  ASSERT_EQ(t12->defined, 1);
  EXPECT_DOUBLE_EQ(AsPoint(t11)->x, AsPoint(t12)->x);
  EXPECT_DOUBLE_EQ(AsPoint(t11)->y, AsPoint(t12)->y);
  EXPECT_NEAR(AsPoint(t11)->x, 0, 1e-9);
  auto [m11, m12] = Both(ConstraintRow::Line, {-10, 5.0003}, {10, 5.0003});
  EXPECT_EQ(m11->defined, 0);
  EXPECT_EQ(m12->defined, 0);
}

TEST_F(PointLineCircleTest, FollowsTheRemainingCrossingAndReturns) {
  // A segment from inside the circle: only one crossing exists, both rows
  // take it; once the segment reaches across, IntersectLineCircle1 is back on its own.
  GObj* a = Pt(0, 0);
  GObj* b = Pt(10, 0);
  GObj* seg = Build(ConstraintRow::Segment, {a, b});
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(5, 0)});
  GObj* p11 = Build(ConstraintRow::IntersectLineCircle1, {seg, circle});
  EXPECT_NEAR(AsPoint(p11)->x, 5, 1e-12);
  // Once a is at (-10, 0) the segment crosses at x = -5 first and x = 5 second. The list names
  // what to evaluate, the segment before the point that depends on it.
  Drag(a, -10, 0, {seg, p11});
  EXPECT_NEAR(AsPoint(p11)->x, -5, 1e-12);
}

// Builds both crossings of two circles. The order of the circles matters, because it sets the
// direction of the centre line that tells the two rows apart.
class PointCirclesTest : public ConstructionFixture {
 protected:
  std::pair<GObj*, GObj*> Both(PointD c0, double r0, PointD c1, double r1) {
    GObj* a = Build(ConstraintRow::CircleCenterPoint, {Pt(c0.x, c0.y), Pt(c0.x + r0, c0.y)});
    // The rim points lie beside the first centre and below the second; just their distances
    // matter, as radii r0 and r1.
    GObj* b = Build(ConstraintRow::CircleCenterPoint, {Pt(c1.x, c1.y), Pt(c1.x, c1.y + r1)});
    return {Build(ConstraintRow::IntersectCircles1, {a, b}),
            Build(ConstraintRow::IntersectCircles2, {a, b})};
  }
};

TEST_F(PointCirclesTest, RowThirteenIsLeftOfTheCentreLineOnScreen) {
  // Second centre to the right: IntersectCircles1 is the upper point (smaller y).
  auto [p13, p14] = Both({0, 0}, 5, {6, 0}, 5);
  ASSERT_EQ(p13->defined, 1);
  ASSERT_EQ(p14->defined, 1);
  EXPECT_NEAR(AsPoint(p13)->x, 3, 1e-12);
  EXPECT_NEAR(AsPoint(p13)->y, -4, 1e-12);
  EXPECT_NEAR(AsPoint(p14)->y, 4, 1e-12);
  // Second centre below: left of the downward direction is +x on screen.
  auto [q13, q14] = Both({0, 0}, 5, {0, 6}, 5);
  EXPECT_NEAR(AsPoint(q13)->x, 4, 1e-12);
  EXPECT_NEAR(AsPoint(q14)->x, -4, 1e-12);
}

TEST_F(PointCirclesTest, DegenerateAndTangentCircles) {
  struct Case {
    PointD c0;
    double r0;
    PointD c1;
    double r1;
    bool defined;
  };
  // A crossing needs a centre distance between |r0 - r1| and r0 + r1. In the fourth case the
  // distance 1 is below 5 - 1 = 4; in the last one 10 equals 5 + 5, and both rows meet at (5, 0).
  const Case cases[] = {
      {{0, 0}, 5, {0, 0}, 5, false},   // same centre, same radius
      {{0, 0}, 5, {0, 0}, 3, false},   // concentric
      {{0, 0}, 5, {20, 0}, 5, false},  // apart
      {{0, 0}, 5, {1, 0}, 1, false},   // one inside the other
      {{0, 0}, 5, {10, 0}, 5, true},   // touching from outside
  };
  for (const Case& c : cases) {
    auto [p13, p14] = Both(c.c0, c.r0, c.c1, c.r1);
    EXPECT_EQ(p13->defined, c.defined ? 1 : 0) << c.c1.x << " " << c.r1;
    EXPECT_EQ(p14->defined, c.defined ? 1 : 0) << c.c1.x << " " << c.r1;
    // Just the touching circles are defined, so the expected x = 5 can be fixed here instead of
    // being part of the case.
    if (c.defined) {
      EXPECT_NEAR(AsPoint(p13)->x, 5, 1e-9);
      EXPECT_NEAR(AsPoint(p14)->x, 5, 1e-9);
    }
  }
}

TEST_F(PointCirclesTest, StaysOnItsBranchWhileCirclesMove) {
  GObj* c1 = Pt(6, 0);
  GObj* rim1 = Pt(6, 5);
  GObj* a = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(5, 0)});
  GObj* b = Build(ConstraintRow::CircleCenterPoint, {c1, rim1});
  GObj* p13 = Build(ConstraintRow::IntersectCircles1, {a, b});
  EXPECT_LT(AsPoint(p13)->y, 0);
  // Pull the second circle away: no intersection, then back again.
  Drag(c1, 30, 0, {});
  Drag(rim1, 30, 5, {b, p13});
  EXPECT_EQ(p13->defined, 0);
  Drag(c1, 6, 0, {});
  Drag(rim1, 6, 5, {b, p13});
  ASSERT_EQ(p13->defined, 1);
  // After the gap the point is on the upper crossing again: the row decides the branch, not the
  // last position.
  EXPECT_NEAR(AsPoint(p13)->y, -4, 1e-12);
}

TEST_F(PointTest, PointOnSegmentAndCircle) {
  GObj* seg = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 50)});
  // On a segment the parameter is the share of the way from its first point: 0.25 of (100, 50) is
  // (25, 12.5).
  GObj* p = Build(ConstraintRow::PointOnPath, {seg}, Params({0.25}));
  ASSERT_EQ(p->defined, 1);
  EXPECT_DOUBLE_EQ(AsPoint(p)->x, 25);
  EXPECT_DOUBLE_EQ(AsPoint(p)->y, 12.5);

  // On a circle the stored pair is (cos, sin) of an angle counted
  // counter-clockwise on the screen: pi/2 is above the centre.
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(100, 100), Pt(110, 100)});
  GObj* q = Build(ConstraintRow::PointOnPath, {circle}, Params({0.0, 1.0}));
  ASSERT_EQ(q->defined, 1);
  // With cos 0 and sin 1 the point is at (100 + 10 × 0, 100 - 10 × 1). The sine is subtracted
  // because screen y grows downward.
  EXPECT_DOUBLE_EQ(AsPoint(q)->x, 100);
  EXPECT_DOUBLE_EQ(AsPoint(q)->y, 90);
}

TEST_F(PointTest, UnitPointsStayOnThePositiveSide) {
  GObj* origin = Pt(100, 200);
  // The parameter is the distance from the origin in pixels. The x unit point goes right, to 100 +
  // 40, and the y unit point goes up, to 200 - 30.
  GObj* ux = Build(ConstraintRow::UnitPointX, {origin}, Params({40}));
  GObj* uy = Build(ConstraintRow::UnitPointY, {origin}, Params({30}));
  EXPECT_DOUBLE_EQ(AsPoint(ux)->x, 140);
  EXPECT_DOUBLE_EQ(AsPoint(ux)->y, 200);
  EXPECT_DOUBLE_EQ(AsPoint(uy)->x, 100);
  EXPECT_DOUBLE_EQ(AsPoint(uy)->y, 170);
  // The other axis' unit point at the parent's distance (62) or its own (63).
  GObj* squareFromY = Build(ConstraintRow::UnitPointSquare, {uy});
  GObj* squareFromX = Build(ConstraintRow::UnitPointSquare, {ux});
  GObj* rect = Build(ConstraintRow::UnitPointRect, {uy}, Params({7}));
  // The square row borrows its parent's distance, so 30 gives x = 130 and 40 gives y = 160. The
  // rectangular row ignores it and uses its own 7, giving x = 107.
  EXPECT_DOUBLE_EQ(Pos(squareFromY).x, 130);
  EXPECT_DOUBLE_EQ(Pos(squareFromY).y, 200);
  EXPECT_DOUBLE_EQ(Pos(squareFromX).x, 100);
  EXPECT_DOUBLE_EQ(Pos(squareFromX).y, 160);
  EXPECT_DOUBLE_EQ(Pos(rect).x, 107);

  // Dragged through its origin, a unit point stops 0.1 pixel short.
  Point::MoveTo(*sketch, ux, 1, nullptr, false, 50, 230);
  // The target x = 50 lies on the wrong side of the origin at 100, so the distance is held at 0.1.
  // The target y = 230 is dropped, because the point cannot leave its axis.
  EXPECT_DOUBLE_EQ(AsPoint(ux)->x, 100.1);
  EXPECT_DOUBLE_EQ(AsPoint(ux)->y, 200);
  uint32_t count = 0;
  // The stored distance has to follow the move, or the next evaluation would put the point back at
  // 40.
  EXPECT_DOUBLE_EQ(LoadParameterDouble(sketch->heap.GetBlockData(ux->params, &count)), 0.1);
  Point::MoveTo(*sketch, uy, 1, nullptr, false, 0, 150);
  EXPECT_DOUBLE_EQ(Pos(uy).x, 100);
  EXPECT_DOUBLE_EQ(Pos(uy).y, 150);
  EXPECT_DOUBLE_EQ(LoadParameterDouble(sketch->heap.GetBlockData(uy->params, &count)), 50);
}

class PointPlottedTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The current table is copied and one entry replaced, so the other class functions keep
    // working.
    ClassAccess access = Access(*sketch);
    // The frame has its origin at (100, 200), with 10 pixels to the x unit and 20 to the y unit.
    // Returning true reports that the frame can be used.
    access.coordSystemFrame = [](const GObj*, PointD* origin, double* ux, double* uy) {
      *origin = PointD{100, 200};
      *ux = 10;
      *uy = 20;
      return true;
    };
    ReplaceClassAccess(access);
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::CoordSystem);
    basics.genus = ToIndex(Genus::CoordSystem);
    system = CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr,
                                     true);
    ASSERT_NE(system, nullptr);
    // The system is never evaluated here, so it is marked defined by hand for the points that hang
    // on it.
    system->defined = 1;
  }
  GObj* system = nullptr;
};

TEST_F(PointPlottedTest, FixedAndValueCoordinates) {
  sketch->defaults.angleUnit = 1;  // degrees
  GObj* two = Value(2);
  GObj* ninety = Value(90);
  struct Case {
    ConstraintRow row;
    std::vector<GObj*> values;
    std::vector<double> fixed;
    PointD expected;
  };
  // A coordinate pair (x, y) lands at (100 + 10x, 200 - 20y), so (3, 1) gives (130, 180). Polar
  // pairs are converted first: radius 2 at a quarter turn is (0, 2), which gives (100, 160).
  const Case cases[] = {
      {ConstraintRow::PlotFixedXY, {}, {3, 1}, {130, 180}},
      {ConstraintRow::PlotFixedXValueY, {two}, {3}, {130, 160}},
      {ConstraintRow::PlotValueXFixedY, {two}, {1}, {120, 180}},
      {ConstraintRow::PlotXY, {two, two}, {}, {120, 160}},
      {ConstraintRow::PlotFixedPolar, {}, {2, kHalfPi}, {100, 160}},  // fixed angles are radians
      {ConstraintRow::PlotFixedRValueTheta,
       {ninety},
       {2},
       {100, 160}},  // value angles in the sketch's unit
      {ConstraintRow::PlotValueRFixedTheta, {two}, {0}, {120, 200}},
      {ConstraintRow::PlotPolar, {two, ninety}, {}, {100, 160}},
  };
  for (const Case& c : cases) {
    // A row without fixed numbers keeps the handle 0 and gets no parameter block.
    HeapHandle params = 0;
    if (c.fixed.size() == 1) params = Params({c.fixed[0]});
    if (c.fixed.size() == 2) params = Params({c.fixed[0], c.fixed[1]});
    HeapHandle parents = 0;
    for (GObj* v : c.values) sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(v->self));
    // The coordinate system comes after the values in the parent list, where the plotting rows
    // expect it.
    sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(system->self));
    GObj* p = CreateObjectWithDefaults(*sketch, ToIndex(c.row), parents, 0, nullptr, params, true,
                                       false, nullptr);
    ASSERT_NE(p, nullptr) << ToIndex(c.row);
    Eval(p);
    ASSERT_EQ(p->defined, 1) << ToIndex(c.row);
    EXPECT_NEAR(Pos(p).x, c.expected.x, 1e-9) << ToIndex(c.row);
    EXPECT_NEAR(Pos(p).y, c.expected.y, 1e-9) << ToIndex(c.row);
  }
}

TEST_F(PointPlottedTest, AnInfiniteOrNaNValueLeavesThePointUndefined) {
  GObj* v = Value(2);
  HeapHandle parents = Block(*sketch, {v, system});
  GObj* p = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::PlotFixedXValueY), parents, 0,
                                     nullptr, Params({1}), true, false, nullptr);
  ASSERT_NE(p, nullptr);
  // The first evaluation, with a finite value, shows that the row works. The undefined results
  // below therefore come from the value and not from a badly built point.
  Eval(p);
  EXPECT_EQ(p->defined, 1);
  for (double bad : {kInf, -kInf, kNaN}) {
    SetValue(v, bad);
    Eval(p);
    EXPECT_EQ(p->defined, 0) << bad;
  }
}

TEST_F(PointTest, PointAtAValueOnSegmentAndCircle) {
  GObj* seg = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)});
  GObj* v = Value(0.3);
  GObj* p = Build(ConstraintRow::PointAtValue, {v, seg});
  ASSERT_EQ(p->defined, 1);
  EXPECT_DOUBLE_EQ(Pos(p).x, 30);

  // A segment accepts values from 0 to 1, so 1.5 has no place on it.
  SetValue(v, 1.5);  // outside the segment's domain
  Eval(p);
  EXPECT_EQ(p->defined, 0);
  // A value outside the domain and a value that is not finite leave the same undefined point, so
  // the status has to tell them apart: 0x10 here, 0x12 for infinity.
  EXPECT_EQ(Point::PathParameterStatus(*sketch, p), 0x10);
  SetValue(v, kInf);
  Eval(p);
  EXPECT_EQ(p->defined, 0);
  EXPECT_EQ(Point::PathParameterStatus(*sketch, p), 0x12);
  // The engine asks the point class for the sentence of this row.
  ASSERT_NE(Hooks(*sketch).pointUndefinedSentence, nullptr);
  // The value is still infinite, so the hook must give the same answer as the direct call.
  EXPECT_EQ(Hooks(*sketch).pointUndefinedSentence(*sketch, p), 0x12);

  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  // On a circle the value counts turns and wraps around: 1.25 leaves a quarter turn instead of
  // being refused as 1.5 was on the segment.
  GObj* q = Build(ConstraintRow::PointAtFixedValue, {circle}, Params({1.25}));
  ASSERT_EQ(q->defined, 1);
  EXPECT_NEAR(Pos(q).x, 0, 1e-9);  // a quarter turn: above the centre
  EXPECT_NEAR(Pos(q).y, -10, 1e-9);
}

TEST_F(PointTest, ScreenRectangleStopsAtThirtyThousand) {
  struct Case {
    double x, y;
    int16_t px, py;
  };
  // The screen rectangle holds 16-bit numbers, so it is cut off at ±30000. Rounding is floor(v +
  // 0.5): -12.5 gives -12, 2.5 gives 3 and -2.5 gives -2.
  const Case cases[] = {{45000.7, -12.5, 30000, -12},
                        {-30000.2, 29999.4, -30000, 29999},
                        {kInf, -kInf, 30000, -30000},
                        {2.5, -2.5, 3, -2}};
  for (const Case& c : cases) {
    GObj* p = Pt(0, 0);
    Point::MoveTo(*sketch, p, 1, nullptr, false, c.x, c.y);
    // Even infinite coordinates leave a moved point defined. NaN, tried after the loop, does not.
    EXPECT_EQ(p->defined, 1);
    EXPECT_EQ(AsPoint(p)->x, c.x);  // exact coordinates are kept
    EXPECT_EQ(p->screenRect, (ShortRect{c.px, c.py, c.px, c.py})) << c.x;
  }
  GObj* p = Pt(0, 0);
  Point::MoveTo(*sketch, p, 1, nullptr, false, kNaN, 3);
  EXPECT_EQ(p->defined, 0);
}

TEST_F(PointTest, MoveToOnAPathProjectsOrEncodes) {
  GObj* seg = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)});
  GObj* p = Build(ConstraintRow::PointOnPath, {seg}, Params({0.5}));
  uint32_t count = 0;
  Point::MoveTo(*sketch, p, 1, nullptr, false, 30, 40);  // projected onto the segment
  // The nearest place on the segment to (30, 40) is (30, 0), and its share of the length, 0.3, is
  // stored as the parameter.
  EXPECT_DOUBLE_EQ(Pos(p).x, 30);
  EXPECT_DOUBLE_EQ(Pos(p).y, 0);
  EXPECT_DOUBLE_EQ(LoadParameterDouble(sketch->heap.GetBlockData(p->params, &count)), 0.3);
  Point::MoveTo(*sketch, p, 1, nullptr, false, 250, 10);  // clamped to the end
  EXPECT_DOUBLE_EQ(Pos(p).x, 100);
  EXPECT_DOUBLE_EQ(LoadParameterDouble(sketch->heap.GetBlockData(p->params, &count)), 1.0);

  // A given parameter is encoded in the path's form and the position kept.
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  GObj* q = Build(ConstraintRow::PointOnPath, {circle}, Params({1.0, 0.0}));
  const double theta = kPi;
  // The caller supplies both the parameter and the position, so nothing is projected: the point
  // stays at (7, 7), which is not on the circle, until it is evaluated.
  Point::MoveTo(*sketch, q, 1, &theta, false, 7, 7);
  EXPECT_DOUBLE_EQ(Pos(q).x, 7);
  const uint32_t* stored = sketch->heap.GetBlockData(q->params, &count);
  EXPECT_NEAR(LoadParameterDouble(stored), -1.0, 1e-12);
  // A double takes two 32-bit words of the block, so the sine starts at stored + 2. For theta = pi
  // the pair is (-1, 0).
  EXPECT_NEAR(LoadParameterDouble(stored + 2), 0.0, 1e-12);
  // Evaluation goes by the stored pair and brings the point back to the circle, at (-10, 0).
  Eval(q);
  EXPECT_NEAR(Pos(q).x, -10, 1e-9);

  // On an undefined path the point becomes undefined.
  circle->defined = 0;
  Point::MoveTo(*sketch, q, 1, nullptr, false, 3, 3);
  EXPECT_EQ(q->defined, 0);
}

TEST_F(PointTest, HitTestAtAndBeyondThePickRadius) {
  GObj* p = Pt(100, 100);
  // Style 0: radius 1.5, no outline; pick radius 4: h = 6.5.
  p->pointStyle = 0;
  struct Case {
    int16_t x, y;
    int32_t hit;
  };
  // The area is round, not square: (106, 102) is about 6.3 away and hits, while (105, 105) is
  // about 7.1 away and misses, although both offsets are below 6.5.
  for (Case c : {Case{106, 102, 1}, Case{107, 100, 0}, Case{100, 93, 0}, Case{105, 105, 0},
                 Case{104, 104, 1}}) {
    EXPECT_EQ(Point::HitTest(*sketch, ScreenPoint{c.x, c.y}, p), c.hit) << c.x << "," << c.y;
  }
  services.pointer.touch = 1;  // touch input widens the pick radius by 4
  // With touch the reach is 6.5 + 4 = 10.5, so 10 pixels away still hits and 11 does not.
  EXPECT_EQ(Point::HitTest(*sketch, ScreenPoint{110, 100}, p), 1);
  EXPECT_EQ(Point::HitTest(*sketch, ScreenPoint{111, 100}, p), 0);
  services.pointer.touch = 0;
  // Both reaches fit radius + half the outline + pick radius + 1: 1.5 + 0 + 4 + 1 = 6.5 and 6 +
  // 0.75 + 4 + 1 = 11.75.
  p->pointStyle = 3;  // radius 6, outline 1.5: h = 11.75
  EXPECT_EQ(Point::HitTest(*sketch, ScreenPoint{111, 100}, p), 1);
  EXPECT_EQ(Point::HitTest(*sketch, ScreenPoint{112, 100}, p), 0);

  // Marquee: the box of the dot overlaps, edges included.
  p->pointStyle = 0;
  const ShortRect touching{102, 90, 120, 110};  // ceil(101.5) = 102
  const ShortRect apart{103, 90, 120, 110};
  // The pick radius plays no part for a rectangle: the dot alone reaches from 98.5 to 101.5 and is
  // rounded outward to 102.
  EXPECT_EQ(Point::HitTestRect(*sketch, &touching, p), 1);
  EXPECT_EQ(Point::HitTestRect(*sketch, &apart, p), 0);
}

// The endpoint names the object by its handle and leaves the lookup to the transfer function.
TransferEndpoint ObjectEnd(GObj* obj) {
  TransferEndpoint e;
  e.kind = kEndpointObject;
  e.object = obj->self;
  return e;
}
// The endpoint points into the vector, so the vector has to outlive it and must not be resized
// while it is in use.
TransferEndpoint BufferEnd(int32_t kind, std::vector<uint8_t>& bytes) {
  TransferEndpoint e;
  e.kind = kind;
  e.position = bytes.data();
  e.size = static_cast<int32_t>(bytes.size());
  return e;
}
TransferContext Context(Sketch& sketch, int32_t op, TransferEndpoint src, TransferEndpoint dst) {
  TransferContext c(sketch);
  c.op = op;
  c.source = src;
  c.destination = dst;
  return c;
}

TEST_F(PointTest, TransferStateChecksTheRecordAndRefreshesTheScreen) {
  GObj* p = Pt(12.25, -8);
  std::vector<uint8_t> record(16);
  TransferContext write =
      Context(*sketch, kTransferCopy, ObjectEnd(p), BufferEnd(kEndpointFile, record));
  // The record is x and y as two doubles, 16 bytes in all.
  ASSERT_EQ(Point::TransferState(&write), kStatusOk);

  GObj* q = Pt(0, 0);
  TransferContext read =
      Context(*sketch, kTransferCopy, BufferEnd(kEndpointFile, record), ObjectEnd(q));
  EXPECT_EQ(Point::TransferState(&read), kStatusOk);
  EXPECT_DOUBLE_EQ(Pos(q).x, 12.25);
  // Reading must also renew the rounded screen copy, here from 12.25 to 12, because nothing
  // evaluates the point afterwards.
  EXPECT_EQ(q->screenRect, (ShortRect{12, -8, 12, -8}));

  std::vector<uint8_t> shorter(record.begin(), record.begin() + 15);
  GObj* r = Pt(1, 1);
  TransferContext bad =
      Context(*sketch, kTransferCopy, BufferEnd(kEndpointFile, shorter), ObjectEnd(r));
  // With 15 bytes the second double is incomplete. The size is checked before anything is stored,
  // so x is not taken over alone.
  EXPECT_EQ(Point::TransferState(&bad), kStatusMalformed);
  EXPECT_DOUBLE_EQ(Pos(r).x, 1);  // nothing moved

  std::vector<uint8_t> longer = record;
  longer.resize(24, 0xee);
  TransferContext extra =
      Context(*sketch, kTransferCopy, BufferEnd(kEndpointFile, longer), ObjectEnd(r));
  // The extra 8 bytes are reported but do not stop the read: the first 16 bytes are used and the
  // 0xee filler is ignored.
  EXPECT_EQ(Point::TransferState(&extra), kStatusLongRecord);
  EXPECT_DOUBLE_EQ(Pos(r).y, -8);

  // A swap with a memory buffer refreshes the object's screen copy.
  std::vector<uint8_t> memory(16);
  const double xy[2] = {300, 400};
  std::memcpy(memory.data(), xy, 16);
  TransferContext swap =
      Context(*sketch, kTransferSwap, ObjectEnd(r), BufferEnd(kEndpointMemory, memory));
  EXPECT_EQ(Point::TransferState(&swap), kStatusOk);
  // In a swap the source changes as well, so the screen copy has to be renewed on that side too.
  EXPECT_EQ(r->screenRect, (ShortRect{300, 400, 300, 400}));
}

TEST_F(PointTest, PointMapMovesTheImageAndItsParameter) {
  GObj* origin = Pt(0, 0);
  GObj* ux = Build(ConstraintRow::UnitPointX, {origin}, Params({10}));
  // A map that shifts by (-50, 7): the unit point stays on its axis with
  // at least 0.1 pixel.
  auto shift = [](const double* from, double* to, int32_t count, void*) {
    for (int32_t i = 0; i < count; ++i) {
      to[2 * i] = from[2 * i] - 50;
      to[2 * i + 1] = from[2 * i + 1] + 7;
    }
    return 1;
  };
  // The source is its own image here. The map takes (10, 0) to (-40, 7); the row then pulls the
  // result back to the axis and to the positive side, which gives (0.1, 0).
  EXPECT_EQ(Point::ApplyPointMap(*sketch, ux, ux, nullptr, shift), 1);
  EXPECT_DOUBLE_EQ(Pos(ux).x, 0.1);
  EXPECT_DOUBLE_EQ(Pos(ux).y, 0);

  GObj* free = Pt(10, 10);
  GObj* image = Pt(0, 0);
  EXPECT_EQ(Point::ApplyPointMap(*sketch, free, image, nullptr, shift), 1);
  // A free point takes the mapped position as it is: (10 - 50, 10 + 7) = (-40, 17).
  EXPECT_DOUBLE_EQ(Pos(image).x, -40);
  EXPECT_EQ(image->screenRect, (ShortRect{-40, 17, -40, 17}));

  GObj* copy = Pt(1, 1);
  free->defined = 0;
  // The undefined state is copied, but the target keeps its old coordinates.
  Point::CopyComputedState(*sketch, free, copy);
  EXPECT_EQ(copy->defined, 0);
  EXPECT_DOUBLE_EQ(Pos(copy).x, 1);  // coordinates only when defined
}

TEST_F(PointTest, FindOtherEndpoint) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(10, 0);
  GObj* c = Pt(0, 10);
  EXPECT_EQ(Point::FindOtherEndpoint(*sketch, a), nullptr);
  Build(ConstraintRow::Segment, {a, b});
  Build(ConstraintRow::Ray, {b, a});
  // The segment and the ray both lead from a to b. Two straights with the same far point still
  // give one clear answer.
  EXPECT_EQ(Point::FindOtherEndpoint(*sketch, a), b);
  GObj* hidden = Build(ConstraintRow::Line, {a, c});
  // A hidden straight does not count, so c is not yet a second candidate.
  hidden->hidden = 1;
  EXPECT_EQ(Point::FindOtherEndpoint(*sketch, a), b);
  Build(ConstraintRow::Segment, {c, a});
  // The visible segment to c makes the answer ambiguous, and then none is given.
  EXPECT_EQ(Point::FindOtherEndpoint(*sketch, a), nullptr);
  GObj* mid = Build(ConstraintRow::Midpoint, {Build(ConstraintRow::Segment, {b, c})});
  EXPECT_EQ(Point::FindOtherEndpoint(*sketch, mid), nullptr);  // free points only
}

TEST_F(PointTest, StyleAnswers) {
  GObj* p = Pt(0, 0);
  EXPECT_EQ(Point::GetStyleAttributes(*sketch, p), 19u);
  // The row is overwritten on a finished point, because the answer depends on the row number
  // alone. The two results differ by the bit of value 2.
  p->row = ToIndex(ConstraintRow::DynamicColor);
  EXPECT_EQ(Point::GetStyleAttributes(*sketch, p), 17u);
  EXPECT_EQ(Point::GetDefaultColorSlot(*sketch, p), 0);
}

TEST_F(PointTest, TextStyleDefaults) {
  TextStyle style;
  style.size = 14;
  style.weight = 2;
  // Just size and weight were filled in. The font reads back as the default one, and decoration
  // comes back as 1 although the caller did not set it.
  SetDefaultTextStyle(sketch, 2, style, nullptr);
  TextStyle read;
  GetTextStyle(sketch, &read, 2);
  EXPECT_EQ(read.size, 14);
  EXPECT_EQ(read.weight, 2);
  EXPECT_EQ(read.decoration, 1);  // marked set
  EXPECT_EQ(read.font, DefaultTextStyle().font);
  // Another kind is untouched; the application table only when asked.
  GetTextStyle(sketch, &read, 3);
  EXPECT_EQ(read, sketch->defaults.textStyles[3]);
  SketchDefaults application;
  TextStyle bold;
  bold.weight = 2;
  // With an application table given, the style is written to both tables; with null, as above, it
  // goes to the sketch alone.
  SetDefaultTextStyle(sketch, 1, bold, &application);
  EXPECT_EQ(application.textStyles[1].weight, 2);
  EXPECT_EQ(sketch->defaults.textStyles[1].weight, 2);
  // Out-of-range kinds are ignored.
  SetDefaultTextStyle(sketch, 6, bold, &application);
  // Nothing is compared here: the calls have to return without reaching outside the table of
  // styles.
  GetTextStyle(sketch, &read, -1);
}

// Covers creating an intersection where a point already lies on both parents. The existing point
// is then returned and reported with kCreateReused, so the sketch does not gain a double.
class PointDedupTest : public ConstructionFixture {};

TEST_F(PointDedupTest, ALineCircleIntersectionAtAnExistingPointReusesIt) {
  // Line through A and B, circle about C through A: A lies on both.
  GObj* a = Pt(0, 0);
  GObj* b = Pt(10, 0);
  GObj* c = Pt(5, 0);
  GObj* line = Build(ConstraintRow::Line, {a, b});
  // The circle has its centre at (5, 0) and passes through a, so the line crosses it at (0, 0) and
  // (10, 0). The point a belongs to both parents by construction.
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {c, a});
  // IntersectLineCircle1 is the crossing met first from A toward B: A itself.
  uint16_t status = 0;
  GObj* first =
      CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::IntersectLineCircle1),
                               Block(*sketch, {line, circle}), 0, nullptr, 0, true, false, &status);
  EXPECT_EQ(first, a);
  EXPECT_TRUE(status & kCreateReused);
  // IntersectLineCircle2 is the other crossing: a new point at (10, 0).
  GObj* second =
      CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::IntersectLineCircle2),
                               Block(*sketch, {line, circle}), 0, nullptr, 0, true, false, &status);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, a);
  // The arguments are the second parent, the candidate, then the first parent. b at (10, 0) is the
  // crossing met second, so it matches IntersectLineCircle2 and must fail for
  // IntersectLineCircle1, though it lies on both curves.
  EXPECT_TRUE(
      MatchesIntersection(*sketch, ToIndex(ConstraintRow::IntersectLineCircle2), circle, b, line));
  EXPECT_FALSE(
      MatchesIntersection(*sketch, ToIndex(ConstraintRow::IntersectLineCircle1), circle, b, line));
  // IntersectStraights has no pair of crossings to choose between and answers true even with a
  // circle handed in. Midpoint is no intersection row and answers false.
  EXPECT_TRUE(
      MatchesIntersection(*sketch, ToIndex(ConstraintRow::IntersectStraights), circle, b, line));
  EXPECT_FALSE(MatchesIntersection(*sketch, ToIndex(ConstraintRow::Midpoint), circle, a, line));
  circle->defined = 0;
  // a matched this row while the circle was defined. Without a defined circle there is no crossing
  // to compare with, so the answer has to be false.
  EXPECT_FALSE(
      MatchesIntersection(*sketch, ToIndex(ConstraintRow::IntersectLineCircle1), circle, a, line));
}

// The intersection's parents are read in the sketch it is made in, whichever
// sketch is current.
TEST_F(PointDedupTest, AnIntersectionInASketchThatIsNotCurrentReusesItsPoint) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* a = Pt(*other, 0, 0);
  GObj* line = Build(*other, ConstraintRow::Line, {a, Pt(*other, 10, 0)});
  GObj* circle = Build(*other, ConstraintRow::CircleCenterPoint, {Pt(*other, 5, 0), a});
  uint16_t status = 0;
  // Block gets *other as well: the parent list has to live in the heap of the sketch that receives
  // the new object.
  GObj* first =
      CreateObjectWithDefaults(*other, ToIndex(ConstraintRow::IntersectLineCircle1),
                               Block(*other, {line, circle}), 0, nullptr, 0, true, false, &status);
  EXPECT_EQ(first, a);
  EXPECT_TRUE(status & kCreateReused);
  // The fixture knows nothing of this second sketch, so the test destroys it itself.
  DestroySketch(other);
}

TEST_F(PointDedupTest, ACircleCircleIntersectionAtAnExistingPointReusesIt) {
  // Two circles through P: P is one of their intersections.
  GObj* p = Pt(3, -4);
  GObj* a = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), p});
  GObj* b = Build(ConstraintRow::CircleCenterPoint, {Pt(6, 0), p});
  // The parents of the new point would be {a, b}, so b comes first here. Exchanging a and b would
  // reverse the centre line, and p at (3, -4) would then match the other row.
  EXPECT_TRUE(MatchesIntersection(*sketch, ToIndex(ConstraintRow::IntersectCircles1), b, p, a));
  EXPECT_FALSE(MatchesIntersection(*sketch, ToIndex(ConstraintRow::IntersectCircles2), b, p, a));
  GObj* upper =
      CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::IntersectCircles1),
                               Block(*sketch, {a, b}), 0, nullptr, 0, true, false, nullptr);
  EXPECT_EQ(upper, p);
  GObj* lower =
      CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::IntersectCircles2),
                               Block(*sketch, {a, b}), 0, nullptr, 0, true, false, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_NE(lower, p);
  // The new point has to be evaluated before its position is read. Its place is the mirror image
  // of p across the centre line, (3, 4).
  Eval(lower);
  EXPECT_NEAR(Pos(lower).y, 4, 1e-12);
}

// The point class confirms the reuse in the sketch being built, also when
// that is a second sketch (a document in the background).
TEST_F(PointDedupTest, AnIntersectionAtAnExistingPointIsReusedInASecondSketch) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* p = Pt(*other, 3, -4);
  GObj* a = Build(*other, ConstraintRow::CircleCenterPoint, {Pt(*other, 0, 0), p});
  GObj* b = Build(*other, ConstraintRow::CircleCenterPoint, {Pt(*other, 6, 0), p});
  uint16_t status = 0;
  // The figure is the one from the test above: both circles have radius 5 and pass through p, the
  // upper crossing.
  GObj* upper =
      CreateObjectWithDefaults(*other, ToIndex(ConstraintRow::IntersectCircles1),
                               Block(*other, {a, b}), 0, nullptr, 0, true, false, &status);
  EXPECT_EQ(upper, p);
  EXPECT_TRUE(status & kCreateReused);
  DestroySketch(other);
}

TEST_F(PointTest, TooFewParentsLeaveThePointUndefined) {
  GObj* p = Pt(0, 0);
  for (EvaluateFn fn : {&EvaluateMidpoint, &EvaluateIntersectStraights, &EvaluateIntersectCircles,
                        &EvaluateIntersectLineCircle, &EvaluatePointOnPath, &EvaluatePointAtValue,
                        &EvaluateUnitPoint, &EvaluateFirstBoundaryIntersection}) {
    // Set again on each pass, because the evaluator before it has left 0 here, and an evaluator
    // that does nothing would then pass.
    p->defined = 1;
    // The missing parent is a null entry, which each evaluator has to notice before it reads from
    // it.
    GObj* none[1] = {nullptr};
    p->row = ToIndex(ConstraintRow::IntersectCircles1);
    fn(*sketch, p, none);
    EXPECT_EQ(p->defined, 0);
  }
}

}  // namespace
}  // namespace vel::testing
