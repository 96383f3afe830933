/*
 * Checks pseudo-angles, snapping to 15 degree steps, two small number helpers and the conversion
 * of angles and distances into the units of a sketch. The first tests call plain functions with
 * literal input. The unit tests share a fixture that owns a sketch and fake services: the angle
 * and length unit are set on the sketch, while the pixel factors come from the preferences of the
 * fake document. Both have to be set before a conversion is called, because the result depends on
 * their values at that moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/base/constants.h"
#include "engine/geometry/angles.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "fakes/fake_services.h"

namespace vel {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A full turn measures 8, and each 45 degrees adds exactly 1 at the axes and diagonals. With y
// pointing down the screen, 2 is straight down and 6 straight up. The comparisons are exact on
// purpose.
TEST(GeometryAngles, PseudoAngleOfTheAxes) {
  const PointD origin{0, 0};
  EXPECT_EQ(PseudoAngle(PointD{1, 0}, origin), 0.0);
  EXPECT_EQ(PseudoAngle(PointD{0, 1}, origin), 2.0);
  EXPECT_EQ(PseudoAngle(PointD{-1, 0}, origin), 4.0);
  EXPECT_EQ(PseudoAngle(PointD{0, -1}, origin), 6.0);
  EXPECT_EQ(PseudoAngle(PointD{1, 1}, origin), 1.0);
  EXPECT_EQ(PseudoAngle(PointD{-1, 1}, origin), 3.0);
  EXPECT_EQ(PseudoAngle(PointD{-1, -1}, origin), 5.0);
  EXPECT_EQ(PseudoAngle(PointD{1, -1}, origin), 7.0);
  // About another centre, at any distance.
  EXPECT_EQ(PseudoAngle(PointD{100, 57}, PointD{100, 50}), 2.0);
  EXPECT_EQ(PseudoAngle(PointD{-1e9, 50}, PointD{100, 50}), 4.0);
}

// Order is what a pseudo-angle must keep, so neighbours 0.05 degrees apart have to differ and
// increase. The loop stops one step before the full turn, where the value would drop back to 0.
TEST(GeometryAngles, PseudoAngleIsMonotoneOverAFullTurn) {
  // Starts below the range so that the first value, 0, passes the strict comparison.
  double previous = -1.0;
  const int steps = 7200;
  for (int i = 0; i < steps; ++i) {
    const double theta = kTwoPi * i / steps;
    // Screen sense: theta grows toward +y (downward).
    const double a =
        PseudoAngle(PointD{3 + 10 * std::cos(theta), -2 + 10 * std::sin(theta)}, PointD{3, -2});
    ASSERT_GE(a, 0.0) << theta;
    ASSERT_LT(a, 8.0) << theta;
    ASSERT_GT(a, previous) << theta;
    previous = a;
  }
}

TEST(GeometryAngles, PseudoAngleDegenerateInputs) {
  EXPECT_EQ(PseudoAngle(PointD{4, 4}, PointD{4, 4}), 0.0);  // the centre itself
  EXPECT_TRUE(std::isnan(PseudoAngle(PointD{kNaN, 0}, PointD{0, 0})));
  EXPECT_TRUE(std::isnan(PseudoAngle(PointD{0, 0}, PointD{0, kNaN})));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(PseudoAngle(PointD{inf, 0}, PointD{0, 0}), 0.0);
  // Two infinite offsets are taken as a diagonal instead of producing NaN from inf / inf.
  EXPECT_EQ(PseudoAngle(PointD{inf, inf}, PointD{0, 0}), 1.0);
  EXPECT_EQ(PseudoAngle(PointD{-inf, -inf}, PointD{0, 0}), 5.0);
}

// The return value is 1 when the point has a direction to snap and 0 when it is left alone.
// Slanted results keep their distance from the centre. Results on an axis copy the centre's
// coordinate exactly and keep the point's other one, so the distance can shrink a little: at 88
// degrees and radius 10 it becomes about 9.994.
TEST(GeometryAngles, SnapAngle15) {
  const PointD c{3, 4};
  const double degree = kPi / 180;
  // 44 degrees snaps to 45 at the same distance.
  PointD p{c.x + 10 * std::cos(44 * degree), c.y + 10 * std::sin(44 * degree)};
  ASSERT_EQ(SnapAngle15(&p, c), 1);
  EXPECT_NEAR(std::atan2(p.y - c.y, p.x - c.x), 45 * degree, 1e-12);
  EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y), 10.0, 1e-12);
  // 88 degrees becomes exactly vertical; so does -91.
  p = PointD{c.x + 10 * std::cos(88 * degree), c.y + 10 * std::sin(88 * degree)};
  const double y = p.y;
  ASSERT_EQ(SnapAngle15(&p, c), 1);
  EXPECT_EQ(p.x, c.x);
  EXPECT_EQ(p.y, y);
  p = PointD{c.x + 10 * std::cos(-91 * degree), c.y + 10 * std::sin(-91 * degree)};
  SnapAngle15(&p, c);
  EXPECT_EQ(p.x, c.x);
  // Near 0 and near 180 degrees: exactly horizontal.
  p = PointD{c.x + 10, c.y + 0.5};
  SnapAngle15(&p, c);
  EXPECT_EQ(p.y, c.y);
  EXPECT_EQ(p.x, c.x + 10);
  // This point and the next lie just on either side of 180 degrees, where atan2 jumps from -pi to
  // pi. Both must end on the same horizontal.
  p = PointD{c.x - 10, c.y - 0.5};
  SnapAngle15(&p, c);
  EXPECT_EQ(p.y, c.y);
  p = PointD{c.x - 10, c.y + 0.5};
  SnapAngle15(&p, c);
  EXPECT_EQ(p.y, c.y);
  // -136 degrees goes to -135.
  p = PointD{c.x + 5 * std::cos(-136 * degree), c.y + 5 * std::sin(-136 * degree)};
  SnapAngle15(&p, c);
  EXPECT_NEAR(std::atan2(p.y - c.y, p.x - c.x), -135 * degree, 1e-12);
  // Nothing to snap.
  p = c;
  EXPECT_EQ(SnapAngle15(&p, c), 0);
  EXPECT_EQ(p.x, c.x);
  p = PointD{kNaN, 1};
  EXPECT_EQ(SnapAngle15(&p, c), 0);
  EXPECT_EQ(SnapAngle15(nullptr, c), 0);
}

TEST(GeometryAngles, AngleToRadians) {
  EXPECT_EQ(AngleToRadians(0, 1.5), 1.5);
  // The factor is written out because it differs from kPi / 180 in its last digits, and the
  // comparison is exact. Units 1 and 2 both scale by it; an unknown unit gives 0.
  EXPECT_EQ(AngleToRadians(1, 180.0), 180.0 * 0.017453292519943334);
  EXPECT_EQ(AngleToRadians(2, -90.0), -90.0 * 0.017453292519943334);
  EXPECT_EQ(AngleToRadians(3, 180.0), 0.0);
  EXPECT_EQ(AngleToRadians(-1, 180.0), 0.0);
}

TEST(GeometryAngles, FractionalPartAndDivisor) {
  EXPECT_EQ(FractionalPart(2.75), 0.75);
  EXPECT_EQ(FractionalPart(-0.25), 0.75);
  EXPECT_EQ(FractionalPart(3.0), 0.0);
  const double tiny = FractionalPart(-1e-20);  // would round to 1
  EXPECT_GE(tiny, 0.0);
  EXPECT_LT(tiny, 1.0);

  EXPECT_EQ(GreatestCommonDivisor(12, 18), 6);
  EXPECT_EQ(GreatestCommonDivisor(-12, 18), 6);
  EXPECT_EQ(GreatestCommonDivisor(12, -18), 6);
  EXPECT_EQ(GreatestCommonDivisor(7, 13), 1);
  // A zero on either side gives 0 here, not the other number as in the usual definition.
  EXPECT_EQ(GreatestCommonDivisor(0, 5), 0);
  EXPECT_EQ(GreatestCommonDivisor(5, 0), 0);
  // The magnitude of INT32_MIN, 2147483648, does not fit in int32_t but still has to be reduced
  // correctly. In the next check it would itself be the divisor, and the answer is 0.
  EXPECT_EQ(GreatestCommonDivisor(INT32_MIN, 6), 2);
  EXPECT_EQ(GreatestCommonDivisor(INT32_MIN, INT32_MIN), 0);
}

class GeometryUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    sketch = CreateSketch(nullptr, ProgramModules());
    ASSERT_NE(sketch, nullptr);
  }
  void TearDown() override { DestroySketch(sketch); }
  // As a member this exists before SetUp makes the sketch and is destroyed after TearDown has
  // released it.
  fakes::FakeServices services;
  Sketch* sketch = nullptr;
};

// Unit 1 drops the sign unless the last argument is 1, so -1 radian reads as about 57.3 degrees or
// as -57.3. Units 0 and 2 keep the sign even when that argument is 0.
TEST_F(GeometryUnits, AngleFromRadiansFollowsTheSketchUnit) {
  const double toDegrees = 57.295779513082195;
  sketch->defaults.angleUnit = 0;
  EXPECT_EQ(AngleFromRadians(*sketch, -1.25, 0), -1.25);
  sketch->defaults.angleUnit = 1;
  EXPECT_EQ(AngleFromRadians(*sketch, -1.0, 0), toDegrees);
  EXPECT_EQ(AngleFromRadians(*sketch, -1.0, 1), -toDegrees);
  sketch->defaults.angleUnit = 2;
  EXPECT_EQ(AngleFromRadians(*sketch, -1.0, 0), -toDegrees);
  EXPECT_FALSE(std::signbit(AngleFromRadians(*sketch, -0.0, 1)));  // no negative zero
  sketch->defaults.angleUnit = 7;
  EXPECT_EQ(AngleFromRadians(*sketch, 1.0, 1), 0.0);
}

// The factor is the number of pixels per unit, so 200 pixels at 40 per unit are 5.
TEST_F(GeometryUnits, DistanceToSketchUnitsUsesTheApplicationFactors) {
  services.document.preferences.unitFactors = {1.0, 40.0, 96.0};
  sketch->defaults.lengthUnit = 0;
  EXPECT_EQ(DistanceToSketchUnits(*sketch, 200.0), 200.0);
  sketch->defaults.lengthUnit = 1;
  EXPECT_EQ(DistanceToSketchUnits(*sketch, 200.0), 5.0);
  sketch->defaults.lengthUnit = 2;
  EXPECT_EQ(DistanceToSketchUnits(*sketch, 192.0), 2.0);
  sketch->defaults.lengthUnit = 3;  // unknown: unchanged
  EXPECT_EQ(DistanceToSketchUnits(*sketch, 192.0), 192.0);
  sketch->defaults.lengthUnit = 2;
  services.document.preferences.unitFactors[2] = 0.0;  // broken: unchanged, not infinite
  EXPECT_EQ(DistanceToSketchUnits(*sketch, 192.0), 192.0);
}

// The units are those of the sketch asked about, not of another one.
TEST_F(GeometryUnits, UnitsComeFromTheSketchGivenBesideAnother) {
  services.document.preferences.unitFactors = {1.0, 40.0, 96.0};
  sketch->defaults.angleUnit = 1;
  sketch->defaults.lengthUnit = 2;
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->defaults.angleUnit = 0;
  other->defaults.lengthUnit = 1;
  EXPECT_EQ(AngleFromRadians(*other, -1.25, 0), -1.25);
  EXPECT_EQ(DistanceToSketchUnits(*other, 200.0), 5.0);
  // The opposite direction multiplies by the same factor: 5 * 40 = 200.
  EXPECT_EQ(DistanceToPixels(*other, 5.0), 200.0);
  EXPECT_EQ(DistanceToPixels(*sketch, 2.0), 192.0);
  DestroySketch(other);
}

TEST(GeometryAngles, DefaultUnitFactorsFollowAHundredPixelsPerInch) {
  const EnginePreferences preferences;
  EXPECT_EQ(preferences.unitFactors[0], 1.0);
  EXPECT_DOUBLE_EQ(preferences.unitFactors[1], 100.0 / 2.54);
  EXPECT_EQ(preferences.unitFactors[2], 100.0);
}

}  // namespace
}  // namespace vel
