// Measurements of real arcs, sectors and arc segments through the arc
// class's readers.
#include <gtest/gtest.h>

#include <cmath>

#include "constructions/arc.h"
#include "engine/base/constants.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

// Builds arcs and their interiors from points in pixels, measures them, and compares the results
// with values worked out from radius 50 and a quarter turn.
class ArcMeasurementTest : public ValueFixture {
 protected:
  // The quarter arc of radius 50 about (100, 100), counter-clockwise from
  // (150, 100) to (100, 50).
  GObj* Quarter() {
    // The third point is 80 pixels from the centre and only gives the direction; the arc ends at
    // radius 50.
    return Build(ConstraintRow::ArcCenterPoints, {Pt(100, 100), Pt(150, 100), Pt(100, 20)});
  }
};

TEST_F(ArcMeasurementTest, KindsOfArcsAndInteriors) {
  sketch->defaults.angleUnit = 0;   // radians
  sketch->defaults.lengthUnit = 0;  // pixels
  GObj* arc = Quarter();
  GObj* sector = Build(ConstraintRow::Sector, {arc});
  GObj* segment = Build(ConstraintRow::ArcSegment, {arc});
  // Three points in a row make an arc with no curvature: its length is the distance 100 and its
  // radius infinite.
  GObj* straight = Build(ConstraintRow::ArcThreePoints, {Pt(0, 0), Pt(50, 0), Pt(100, 0)});
  const double quarter = 25 * kPi;
  struct Case {
    ConstraintRow row;
    GObj* parent;
    bool defined;
    double value;
  };
  // The arc is 50 * π/2 = 78.54 long. A sector's perimeter adds two radii, a segment's the chord
  // 50√2. The segment's area is the sector's 1963.5 less the triangle's 1250. An open arc has no
  // perimeter, so that measurement is undefined and its value is not compared.
  const Case cases[] = {
      {ConstraintRow::MeasureArcAngle, arc, true, kHalfPi},
      {ConstraintRow::MeasureArcLength, arc, true, quarter},
      {ConstraintRow::MeasureArcLength, segment, true, quarter},
      {ConstraintRow::MeasureRadius, sector, true, 50},
      {ConstraintRow::MeasurePerimeter, sector, true, quarter + 100},
      {ConstraintRow::MeasurePerimeter, segment, true, quarter + 50 * std::sqrt(2.0)},
      {ConstraintRow::MeasurePerimeter, arc, false, 0},
      {ConstraintRow::MeasureArea, sector, true, kHalfPi * 2500 / 2},
      {ConstraintRow::MeasureArea, segment, true, (kHalfPi * 2500 - 2500) / 2},
      {ConstraintRow::MeasureArcLength, straight, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << ToIndex(c.row) << " genus " << c.parent->genus);
    GObj* m = Measure(c.row, {c.parent});
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(Defined(m), c.defined);
    if (c.defined) {
      EXPECT_NEAR(ValueOf(m), c.value, 1e-9);
    }
  }
  GObj* radius = Measure(ConstraintRow::MeasureRadius, {straight});
  ASSERT_TRUE(Defined(radius));
  EXPECT_TRUE(std::isinf(ValueOf(radius)));
}

}  // namespace
}  // namespace vel::testing
