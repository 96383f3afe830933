// Measurements of real arcs, sectors and arc segments through the arc
// class's readers.
#include <gtest/gtest.h>

#include <cmath>

#include "constructions/arc.h"
#include "engine/base/constants.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

class ArcMeasurementTest : public ValueFixture {
 protected:
  // The quarter arc of radius 50 about (100, 100), counter-clockwise from
  // (150, 100) to (100, 50).
  GObj* Quarter() { return Build(kRowArcCenterPoints, {Pt(100, 100), Pt(150, 100), Pt(100, 20)}); }
};

TEST_F(ArcMeasurementTest, KindsOfArcsAndInteriors) {
  sketch->defaults.angleUnit = 0;   // radians
  sketch->defaults.lengthUnit = 0;  // pixels
  GObj* arc = Quarter();
  GObj* sector = Build(kRowSector, {arc});
  GObj* segment = Build(kRowArcSegment, {arc});
  GObj* straight = Build(kRowArcThreePoints, {Pt(0, 0), Pt(50, 0), Pt(100, 0)});
  const double quarter = 25 * kPi;
  struct Case {
    int32_t row;
    GObj* parent;
    bool defined;
    double value;
  };
  const Case cases[] = {
      {kRowMeasureArcAngle, arc, true, kHalfPi},
      {kRowMeasureArcLength, arc, true, quarter},
      {kRowMeasureArcLength, segment, true, quarter},
      {kRowMeasureRadius, sector, true, 50},
      {kRowMeasurePerimeter, sector, true, quarter + 100},
      {kRowMeasurePerimeter, segment, true, quarter + 50 * std::sqrt(2.0)},
      {kRowMeasurePerimeter, arc, false, 0},
      {kRowMeasureArea, sector, true, kHalfPi * 2500 / 2},
      {kRowMeasureArea, segment, true, (kHalfPi * 2500 - 2500) / 2},
      {kRowMeasureArcLength, straight, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " genus " << c.parent->genus);
    GObj* m = Measure(c.row, {c.parent});
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(Defined(m), c.defined);
    if (c.defined) {
      EXPECT_NEAR(ValueOf(m), c.value, 1e-9);
    }
  }
  GObj* radius = Measure(kRowMeasureRadius, {straight});
  ASSERT_TRUE(Defined(radius));
  EXPECT_TRUE(std::isinf(ValueOf(radius)));
}

}  // namespace
}  // namespace vel::testing
