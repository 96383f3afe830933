/*
 * Checks line arithmetic on plain points and lines: building a line, projecting onto it, measuring
 * signed angles, hit testing, finding shared ends, and looking up an object's line by its class.
 * Larger cases run from tables, with outputs preset to values no row expects so that a missing
 * write shows up. Hit testing needs the fixture because the pick radius and touch state come from
 * services, not arguments. The lookup test installs a hook, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/geometry/line_geometry.h"
#include "engine/services/modules.h"
#include "fakes/fake_services.h"

namespace vel {
namespace {

// Set leaves the slope alone when dx is 0, so a vertical line built here keeps whatever slope the
// fresh LineGeometry started with.
LineGeometry LineThrough(double x0, double y0, double x1, double y1) {
  LineGeometry line;
  LineGeometry::Set(PointD{x0, y0}, PointD{x1, y1}, &line);
  return line;
}

TEST(GeometryLines, SetFillsDifferencesAndKeepsSlopeOfVerticalLines) {
  LineGeometry line = LineThrough(1, 2, 5, 10);
  EXPECT_EQ(line.dx, 4.0);
  EXPECT_EQ(line.dy, 8.0);
  EXPECT_EQ(line.slope, 2.0);
  // 7 differs from the 2 computed above, so finding it after the vertical Set proves the slope was
  // not written, rather than recomputed or reset.
  line.slope = 7.0;
  LineGeometry::Set(PointD{3, 0}, PointD{3, 9}, &line);
  EXPECT_EQ(line.dx, 0.0);
  EXPECT_EQ(line.slope, 7.0);
}

TEST(GeometryLines, ProjectionClampsOnlyTheRequestedEnds) {
  struct Case {
    PointD p;
    // Each flag limits one end on its own: clampStart holds t at 0 or more, clampEnd at 1 or less.
    // For (15, -2), t is 150 / 100 = 1.5, which survives clampStart alone but becomes 1.0 under
    // clampEnd.
    int32_t clampStart, clampEnd;
    // Measured in lengths of the direction vector, not in units: (4, 3) gives (4 * 10 + 3 * 0) /
    // 100 = 0.4.
    double t;
    PointD foot;
  };
  // Line from (0, 0) along (10, 0).
  const Case cases[] = {
      {{4, 3}, 1, 1, 0.4, {4, 0}},    {{-5, 2}, 0, 0, -0.5, {-5, 0}}, {{-5, 2}, 1, 0, 0.0, {0, 0}},
      {{15, -2}, 1, 0, 1.5, {15, 0}}, {{15, -2}, 0, 1, 1.0, {10, 0}}, {{10, 7}, 1, 1, 1.0, {10, 0}},
  };
  for (const Case& c : cases) {
    PointD foot{99, 99};
    EXPECT_DOUBLE_EQ(ProjectPointOnLine(c.p, PointD{0, 0}, 10, 0, c.clampStart, c.clampEnd, &foot),
                     c.t);
    EXPECT_DOUBLE_EQ(foot.x, c.foot.x);
    EXPECT_DOUBLE_EQ(foot.y, c.foot.y);
  }
  // A zero direction has no line: the start, parameter 0, never NaN.
  PointD foot{99, 99};
  // Both clamps are off, so the 0 comes from the handling of a zero direction and not from
  // limiting t.
  EXPECT_EQ(ProjectPointOnLine(PointD{3, 4}, PointD{1, 1}, 0, 0, 0, 0, &foot), 0.0);
  EXPECT_EQ(foot.x, 1.0);
  EXPECT_EQ(foot.y, 1.0);
}

TEST(GeometryLines, VectorAngleAndProjectionTable) {
  struct Case {
    PointD b;
    // Sign of the cross product, with u = a - vertex and v = b - vertex. For b = (0, 1) it is 0 *
    // 0 - 1 * 1 = -1.
    int32_t orientation;
    // The angle takes the sign of the cross product, and so does the sine. For b = (-1, -1) the
    // cross product is 1 and the dot product -1, which gives 3/4 pi rather than -3/4 pi.
    double angle, cosine, sine;
  };
  // a = (1, 0) about the origin; the cross product is v.x * u.y - v.y * u.x.
  const Case cases[] = {
      {{0, 1}, -1, -kHalfPi, 0, -1},
      {{0, -1}, 1, kHalfPi, 0, 1},
      {{-1, 0}, 0, kPi, -1, 0},
      {{2, 0}, 0, 0, 1, 0},
      {{1, 1}, -1, -kPi / 4, std::sqrt(0.5), -std::sqrt(0.5)},
      {{-1, -1}, 1, kPi - kPi / 4, -std::sqrt(0.5), std::sqrt(0.5)},
      {{-1, 1}, -1, -kPi + kPi / 4, -std::sqrt(0.5), -std::sqrt(0.5)},
  };
  for (const Case& c : cases) {
    double cosine = 9, sine = 9, parameter = 9, angle = 9;
    int32_t orientation = 9;
    // ASSERT ends the test at the first failing row, since the outputs mean nothing unless the
    // call returns 1.
    ASSERT_EQ(VectorAngleAndProjection(PointD{1, 0}, PointD{0, 0}, c.b, &cosine, &sine,
                                       &orientation, &parameter, &angle),
              1)
        << c.b.x << "," << c.b.y;
    EXPECT_EQ(orientation, c.orientation);
    EXPECT_NEAR(angle, c.angle, 1e-12);
    EXPECT_NEAR(cosine, c.cosine, 1e-12);
    EXPECT_NEAR(sine, c.sine, 1e-12);
  }
  // Straight back is the engine's pi exactly.
  double angle = 0;
  // Outputs that are not wanted may be null. The comparison below is exact, unlike the 1e-12
  // tolerance in the table.
  VectorAngleAndProjection(PointD{1, 0}, PointD{0, 0}, PointD{-3, 0}, nullptr, nullptr, nullptr,
                           nullptr, &angle);
  EXPECT_EQ(angle, kPi);
  // The parameter projects u onto v.
  double parameter = 0;
  // Dot product over the squared length of v: 3 * 10 / 100 = 0.3.
  VectorAngleAndProjection(PointD{3, 4}, PointD{0, 0}, PointD{10, 0}, nullptr, nullptr, nullptr,
                           &parameter, nullptr);
  EXPECT_DOUBLE_EQ(parameter, 0.3);
}

// The first call puts b 0.01 from the vertex on both axes and still fails, so closeness to the
// vertex is judged with a tolerance, not by equality.
TEST(GeometryLines, VectorAngleFailsOnDegenerateInput) {
  int32_t orientation = 9;
  double angle = 42;
  // b on the vertex.
  EXPECT_EQ(VectorAngleAndProjection(PointD{1, 0}, PointD{5, 5}, PointD{5.01, 5.01}, nullptr,
                                     nullptr, &orientation, nullptr, &angle),
            0);
  // A failed call leaves the angle as it was, so callers must look at the return value before
  // using it.
  EXPECT_EQ(angle, 42);
  // a on the vertex.
  EXPECT_EQ(VectorAngleAndProjection(PointD{5, 5}, PointD{5, 5}, PointD{9, 1}, nullptr, nullptr,
                                     &orientation, nullptr, &angle),
            0);
  EXPECT_EQ(orientation, 0);
  EXPECT_EQ(angle, 42);
  // NaN never reports success.
  EXPECT_EQ(VectorAngleAndProjection(PointD{NAN, 0}, PointD{0, 0}, PointD{1, 1}, nullptr, nullptr,
                                     nullptr, nullptr, &angle),
            0);
  EXPECT_EQ(VectorAngleAndProjection(PointD{1, 0}, PointD{0, 0}, PointD{INFINITY, 1}, nullptr,
                                     nullptr, nullptr, nullptr, &angle),
            0);
  EXPECT_EQ(angle, 42);
  // A nearly collinear turn has orientation 0 but an angle.
  EXPECT_EQ(VectorAngleAndProjection(PointD{100, 0.000001}, PointD{0, 0}, PointD{1, 0}, nullptr,
                                     nullptr, &orientation, nullptr, &angle),
            1);
  EXPECT_EQ(orientation, 0);
  // The cross product is only 0.000001, so the angle is snapped to exactly 0 instead of about
  // 1e-8.
  EXPECT_EQ(angle, 0.0);
}

class GeometryLinesHit : public ::testing::Test {
 protected:
  // PointNearLine receives no services argument; it picks up the radius and touch flag set on this
  // member, which therefore has to exist before the call.
  fakes::FakeServices services;
};

TEST_F(GeometryLinesHit, PointNearLineUsesPickRadiusWidthAndTouch) {
  services.document.preferences.basePickRadius = 4;
  // On a horizontal line through the origin the distance is just |y|, so the y values below can be
  // read directly against the tolerance.
  const LineGeometry line = LineThrough(0, 0, 10, 0);
  // Width 1: tolerance 4 + 1, strictly inside.
  EXPECT_TRUE(PointNearLine(1, line, ScreenPoint{5, 4}));
  EXPECT_FALSE(PointNearLine(1, line, ScreenPoint{5, -5}));
  EXPECT_TRUE(PointNearLine(1, line, ScreenPoint{200, 4}));  // the infinite line
  // Width 3: (3 + 1) / 2 = 2.
  EXPECT_TRUE(PointNearLine(3, line, ScreenPoint{5, 5}));
  // The tolerance is 4 + 2 = 6, so distance 5 hits and distance 6 misses.
  EXPECT_FALSE(PointNearLine(3, line, ScreenPoint{5, 6}));
  // Touch input adds 4 once.
  services.pointer.touch = 1;
  // Width 1 with touch gives 4 + 1 + 4 = 9: 8 is inside, 9 is on the limit and misses.
  EXPECT_TRUE(PointNearLine(1, line, ScreenPoint{5, 8}));
  EXPECT_FALSE(PointNearLine(1, line, ScreenPoint{5, 9}));
  // A line without length is never near.
  EXPECT_FALSE(PointNearLine(1, LineThrough(3, 3, 3, 3), ScreenPoint{3, 3}));
}

TEST(GeometryLines, FindSharedEndpointTable) {
  struct Case {
    LineGeometry a;
    // The kind decides which points can be shared: both points of a segment, but only the first
    // point of a ray.
    int32_t kindA;
    LineGeometry b;
    int32_t kindB;
    int32_t found;
    // The far end of b comes before the far end of a, in the same order as the output arguments.
    PointD shared, otherOfB, otherOfA;
  };
  const Case cases[] = {
      // Two rays from one point.
      {LineThrough(0, 0, 5, 0),
       kLineKindRay,
       LineThrough(0, 0, 0, 5),
       kLineKindRay,
       1,
       {0, 0},
       {0, 5},
       {5, 0}},
      // A ray's second point is no end point.
      {LineThrough(0, 0, 5, 0), kLineKindRay, LineThrough(3, 3, 5, 0), kLineKindRay, 0, {}, {}, {}},
      {LineThrough(0, 0, 5, 0), kLineKindRay, LineThrough(5, 0, 9, 9), kLineKindRay, 0, {}, {}, {}},
      // A segment's end meets a ray's start.
      {LineThrough(1, 1, 5, 0),
       kLineKindSegment,
       LineThrough(5, 0, 9, 9),
       kLineKindRay,
       1,
       {5, 0},
       {9, 9},
       {1, 1}},
      // A ray's start meets a segment's end.
      {LineThrough(5, 0, 9, 9),
       kLineKindRay,
       LineThrough(1, 1, 5, 0),
       kLineKindSegment,
       1,
       {5, 0},
       {1, 1},
       {9, 9}},
      // Segments end to end.
      {LineThrough(1, 1, 5, 0),
       kLineKindSegment,
       LineThrough(7, 7, 5, 0),
       kLineKindSegment,
       1,
       {5, 0},
       {7, 7},
       {1, 1}},
      // A segment's end and a ray's second point: not shared.
      {LineThrough(1, 1, 5, 0),
       kLineKindSegment,
       LineThrough(7, 7, 5, 0),
       kLineKindRay,
       0,
       {},
       {},
       {}},
      // Exact comparison: a hair apart is apart.
      {LineThrough(0, 0, 5, 0),
       kLineKindSegment,
       LineThrough(1e-12, 0, 0, 5),
       kLineKindSegment,
       0,
       {},
       {},
       {}},
  };
  int index = 0;
  for (const Case& c : cases) {
    PointD shared{-1, -1}, otherOfB{-1, -1}, otherOfA{-1, -1};
    EXPECT_EQ(FindSharedEndpoint(c.a, c.kindA, c.b, c.kindB, &shared, &otherOfB, &otherOfA),
              c.found)
        << index;
    // Rows without a shared point leave these fields blank, and nothing is required of the outputs
    // then.
    if (c.found) {
      EXPECT_TRUE(PointsEqual(shared, c.shared)) << index;
      EXPECT_TRUE(PointsEqual(otherOfB, c.otherOfB)) << index;
      EXPECT_TRUE(PointsEqual(otherOfA, c.otherOfA)) << index;
    }
    ++index;
  }
}

// Gives fixed results, so the test can tell that the lookup reached this function; an undefined
// object is refused before any output is written.
bool FakeStraightSource(const GObj* obj, LineGeometry* out, int32_t* kind, int32_t* isChord) {
  if (obj->defined == 0) return false;
  LineGeometry::Set(PointD{1, 2}, PointD{3, 4}, out);
  *kind = kLineKindRay;
  *isChord = 0;
  return true;
}

TEST(GeometryLines, GetLineGeometryDispatchesByClass) {
  GObj obj;
  obj.classIndex = ToIndex(ObjectClass::Straight);
  obj.defined = 1;
  LineGeometry line;
  int32_t kind = 0, chord = 7;
  // Must run before the hook is set below, because it relies on the slot for straight objects
  // being empty.
  EXPECT_EQ(GObj::GetLineGeometry(&obj, &line, &kind, &chord), 0);  // no source yet

  ProgramModules().Hooks<LineGeometrySources>().Set(&LineGeometrySources::straight,
                                                    &FakeStraightSource);
  ASSERT_EQ(GObj::GetLineGeometry(&obj, &line, &kind, &chord), 1);
  EXPECT_EQ(line.x0, 1.0);
  EXPECT_EQ(line.dy, 2.0);
  EXPECT_EQ(kind, kLineKindRay);
  EXPECT_EQ(chord, 0);
  obj.defined = 0;
  EXPECT_EQ(GObj::GetLineGeometry(&obj, &line, &kind, &chord), 0);
  // Restored so that the zeros that follow come from the class index and not from the defined
  // flag.
  obj.defined = 1;

  obj.classIndex = ToIndex(ObjectClass::Circle);
  EXPECT_EQ(GObj::GetLineGeometry(&obj, &line, &kind, &chord), 0);
  // -1 and kClassCount lie just outside the two ends of the index range, so the bounds check has
  // to come before any use of the index.
  for (int32_t bad : {-1, kClassCount, 1000}) {
    obj.classIndex = bad;
    EXPECT_EQ(GObj::GetLineGeometry(&obj, &line, &kind, &chord), 0);
  }
  EXPECT_EQ(GObj::GetLineGeometry(nullptr, &line, &kind, &chord), 0);
}

}  // namespace
}  // namespace vel
