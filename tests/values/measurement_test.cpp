#include <cmath>
#include <limits>

#include "class_access_stand_in.h"
#include "engine/base/object_class.h"
#include "test_numbers.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

class MeasurementTest : public ValueFixture {
 protected:
  GObj* Segment(GObj* a, GObj* b) { return Build(ConstraintRow::Segment, {a, b}); }
};

// The points are 300 across and 400 down apart, so both length and distance are 500 pixels. The
// line runs along y = 0, which makes the distance of b from it its y of 500.
TEST_F(MeasurementTest, LengthsAndDistancesInEachLengthUnit) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(400, 500);
  GObj* c = Pt(0, 0);
  GObj* s = Segment(a, b);
  GObj* line = Build(ConstraintRow::Line, {c, Pt(100, 0)});
  GObj* length = Measure(ConstraintRow::MeasureLength, {s});
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {a, b});
  GObj* toLine = Measure(ConstraintRow::MeasurePointLineDistance, {b, line});
  GObj* toSlanted = Measure(ConstraintRow::MeasurePointLineDistance, {c, s});
  EXPECT_DOUBLE_EQ(ValueOf(length), 500.0);
  EXPECT_DOUBLE_EQ(ValueOf(distance), 500.0);
  EXPECT_DOUBLE_EQ(ValueOf(toLine), 500.0);
  // |(0 - 100) * 4/3 + (100 - 0)| / sqrt(16/9 + 1) = 33.33 / (5/3) = 20.
  EXPECT_NEAR(ValueOf(toSlanted), 20.0, 1e-12);

  sketch->defaults.lengthUnit = 1;  // centimetres: 100 / 2.54 pixels each
  Eval(length);
  EXPECT_NEAR(ValueOf(length), 500.0 / (100.0 / 2.54), 1e-12);
  // With 100 pixels to the inch, 500 pixels read 5. The centimetre factor above is the same scale
  // divided by 2.54.
  sketch->defaults.lengthUnit = 2;  // inches
  Eval(length);
  EXPECT_DOUBLE_EQ(ValueOf(length), 5.0);
}

// A measured segment can be undefined for two reasons that must be told apart: endpoints that
// coincide still give a valid length of 0, while an undefined endpoint makes the length undefined
// too.
TEST_F(MeasurementTest, CoincidentEndpointsMeasureZeroOtherUndefinedSegmentsDoNot) {
  GObj* a = Pt(10, 10);
  GObj* b = Pt(10, 10);
  GObj* s = Segment(a, b);
  ASSERT_EQ(s->defined, 0);  // the segment of coincident endpoints is undefined
  GObj* length = Measure(ConstraintRow::MeasureLength, {s});
  EXPECT_EQ(length->defined, 1);
  EXPECT_EQ(ValueOf(length), 0.0);

  // A segment made undefined by an undefined endpoint takes its length along.
  GObj* c = Pt(0, 0);
  GObj* other = Segment(c, Pt(50, 50));
  GObj* broken = Measure(ConstraintRow::MeasureLength, {other});
  ASSERT_TRUE(Defined(broken));
  // The flags are cleared by hand and the coordinates stay 50 apart on both axes, so the undefined
  // result comes from the flags and not from a zero length.
  c->defined = 0;
  other->defined = 0;
  Eval(broken);
  EXPECT_EQ(broken->defined, 0);
}

struct AngleCase {
  double cx, cy;  // C relative to B
  // Index of the sketch's angle unit. The cases show 0 as signed radians, 1 as degrees without a
  // sign and 2 as signed degrees: C straight below B gives -1.5708, 90 and -90.
  int32_t unit;
  double expected;
};

class MeasurementAngleTest : public MeasurementTest,
                             public ::testing::WithParamInterface<AngleCase> {};

// A lies 100 pixels to the right of B, so the expected angle is the direction of C seen from B.
// The case (-100, -1e-9) puts C a hair above the leftward ray: it misses a half turn by about
// 6e-10 degrees, within the tolerance, and must come out as +180, not -180.
TEST_P(MeasurementAngleTest, RightAngleBySideAndUnit) {
  const AngleCase& c = GetParam();
  sketch->defaults.angleUnit = c.unit;
  GObj* b = Pt(200, 200);
  GObj* angle = Measure(ConstraintRow::MeasureAngle, {Pt(300, 200), b, Pt(200 + c.cx, 200 + c.cy)});
  EXPECT_TRUE(Defined(angle));
  EXPECT_NEAR(ValueOf(angle), c.expected, 1e-9);
}

// C straight above B on the screen is counter-clockwise from A: positive.
INSTANTIATE_TEST_SUITE_P(Units, MeasurementAngleTest,
                         ::testing::Values(AngleCase{0, -100, 0, 1.5707963267949},
                                           AngleCase{0, -100, 1, 90.0}, AngleCase{0, -100, 2, 90.0},
                                           AngleCase{0, 100, 0, -1.5707963267949},
                                           AngleCase{0, 100, 1, 90.0}, AngleCase{0, 100, 2, -90.0},
                                           AngleCase{-100, -1e-9, 2, 180.0},
                                           AngleCase{100, 100, 2, -45.0}));

TEST_F(MeasurementTest, AnglesAndSlopesNeverStoreNegativeZero) {
  sketch->defaults.angleUnit = 2;
  GObj* b = Pt(0, 0);
  GObj* angle = Measure(ConstraintRow::MeasureAngle, {Pt(10, 0), b, Pt(20, 0)});
  EXPECT_EQ(ValueOf(angle), 0.0);
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit needs its own check. Negating a zero y
  // difference to turn screen y upwards is an easy way to get -0.0.
  EXPECT_FALSE(std::signbit(ValueOf(angle)));
  GObj* slope = Measure(ConstraintRow::MeasureSlope, {Segment(Pt(0, 5), Pt(10, 5))});
  EXPECT_FALSE(std::signbit(ValueOf(slope)));
  // A vertical segment has no slope and is undefined, unlike a ratio with a zero divisor, which is
  // stored as infinity.
  GObj* vertical = Measure(ConstraintRow::MeasureSlope, {Segment(Pt(3, 0), Pt(3, 10))});
  EXPECT_FALSE(Defined(vertical));
  GObj* up = Measure(ConstraintRow::MeasureSlope, {Segment(Pt(0, 0), Pt(10, -20))});
  EXPECT_DOUBLE_EQ(ValueOf(up), 2.0);  // rising on the screen is positive
  // A vertex angle with its first arm too short is undefined.
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasureAngle, {Pt(0, 0.01), b, Pt(5, 5)})));
}

TEST_F(MeasurementTest, RatiosOfSegmentsAndPoints) {
  GObj* s0 = Segment(Pt(0, 0), Pt(30, 40));
  GObj* s1 = Segment(Pt(0, 0), Pt(0, 10));
  GObj* zero0 = Segment(Pt(5, 5), Pt(5, 5));
  GObj* zero1 = Segment(Pt(6, 6), Pt(6, 6));
  // Segments with coincident endpoints are undefined when built. Setting the flags lets the ratio
  // get as far as the zero lengths: 50 / 0 is infinite, 0 / 0 is undefined.
  zero0->defined = zero1->defined = 1;  // measured by their direction vectors
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureRatio, {s0, s1})), 5.0);
  EXPECT_EQ(ValueOf(Measure(ConstraintRow::MeasureRatio, {s0, zero0})), kInf);
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasureRatio, {zero0, zero1})));

  GObj* p0 = Pt(0, 0);
  GObj* p1 = Pt(10, 0);
  // Three points compare first to third with first to second, measured along the line of the first
  // two: 25 / 10 = 2.5, and the 7 pixels off that line do not count.
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureRatio, {p0, p1, Pt(25, 7)})), 2.5);
  // When the first two points coincide exactly, the ratio is infinite if the third lies elsewhere
  // and undefined if it coincides as well. A second point only 0.01 away is too close to give a
  // direction but is not coincident, so that ratio is undefined.
  GObj* same = Pt(4, 4);
  GObj* twin = Pt(4, 4);
  GObj* ratio = Measure(ConstraintRow::MeasureRatio, {same, twin, Pt(9, 9)});
  EXPECT_TRUE(Defined(ratio));
  EXPECT_EQ(ValueOf(ratio), kInf);
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasureRatio, {same, twin, Pt(4, 4)})));
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasureRatio, {same, Pt(4, 4.01), Pt(9, 9)})));
}

TEST_F(MeasurementTest, CirclesRadiusCircumferenceAreaAndArcsByPoints) {
  sketch->defaults.angleUnit = 2;
  GObj* o = Pt(0, 0);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {o, Pt(10, 0)});
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureRadius, {circle})), 10.0);
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureCircumference, {circle})),
                   62.831853071796);
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureArea, {circle})), 314.15926535898);
  GObj* disc = Build(ConstraintRow::CircleInterior, {circle});
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureArea, {disc})), 314.15926535898);

  GObj* p1 = Pt(10, 0);
  // Smaller y is higher on the screen, so this point is a quarter turn counter-clockwise from p1.
  GObj* top = Pt(0, -10);
  GObj* left = Pt(-10, 0);
  GObj* bottom = Pt(0, 10);
  // Counter-clockwise from P1 through the top to the left: +180.
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasureArcAngle, {circle, p1, top, left})), 180.0,
              1e-9);
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasureArcAngle, {circle, p1, bottom, left})), -180.0,
              1e-9);
  // Without a middle point the arc runs straight from p1 to the end point, here a quarter turn.
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasureArcAngle, {circle, p1, top})), 90.0, 1e-9);
  // The long way round: from P1 through the bottom to the top is 270 clockwise.
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasureArcAngle, {circle, p1, bottom, top})), -270.0,
              1e-9);
  // The same arc measured -180 degrees above, but a length carries no sign: half the
  // circumference, 10 times pi.
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasureArcLength, {circle, p1, bottom, left})),
              10 * 3.1415926535898, 1e-9);
  // The centre as an arc point gives no direction from the centre, so no angle can be formed.
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasureArcAngle, {circle, o, top})));
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasureArea, {o})));
}

// The point at the top of the circle is a quarter turn counter-clockwise from the right: 90 / 360
// = 0.25.
TEST_F(MeasurementTest, PointValueOnCircleIsTheAngleOverTwoPi) {
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  GObj* value = Measure(ConstraintRow::MeasurePointValue, {Pt(0, -10), circle});
  EXPECT_NEAR(ValueOf(value), 0.25, 1e-9);
}

// Classes that arrive later answer through the class readers.
class MeasurementReaderTest : public MeasurementTest {
 protected:
  // The base SetUp must run first, because the current readers are fetched through its sketch.
  // They are copied, four of them are replaced, and the changed set is then installed as a whole.
  void SetUp() override {
    MeasurementTest::SetUp();
    ClassAccess access = Access(*sketch);
    access.polygonView = [](Sketch&, const GObj*, PolygonView* out) {
      // The view points into the static vector instead of owning a copy, so the vertices must not
      // be reassigned while a view is in use.
      out->vertices = Vertices().data();
      out->count = static_cast<int32_t>(Vertices().size());
      return true;
    };
    access.arcMeasures = [](const GObj*, ArcMeasures* out) {
      *out = Arc();
      return true;
    };
    // A frame with 20 pixels per x unit and 10 per y unit. The unequal scales expose a measurement
    // that works in pixels or mixes up the axes.
    access.coordSystemFrame = [](const GObj*, PointD* origin, double* ux, double* uy) {
      *origin = PointD{100, 100};
      *ux = 20;
      *uy = 10;
      return true;
    };
    access.markerAngle = [](const GObj*, double* angle) {
      *angle = -1.5707963267949;
      return true;
    };
    ReplaceClassAccess(access);
  }
  // Shared by the capture-free reader and the test body. The contents outlive a test, so a test
  // that measures a polygon has to fill them first.
  static std::vector<PointD>& Vertices() {
    static std::vector<PointD> v;
    return v;
  }
  // Static like the vertices: a test assigns a fresh ArcMeasures before setting fields, or values
  // from an earlier test would remain.
  static ArcMeasures& Arc() {
    static ArcMeasures a;
    return a;
  }
  // Makes an object with just a class and a genus, no row and no parents. That is enough because
  // the readers above ignore the object they are given; defined is set by hand so that
  // measurements accept it as a parent.
  GObj* Stand(ObjectClass objectClass, int32_t genus = 0) {
    ObjectBasics basics;
    basics.classIndex = ToIndex(objectClass);
    basics.genus = genus;
    GObj* obj = CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false,
                                        nullptr, true);
    obj->defined = 1;
    return obj;
  }
};

TEST_F(MeasurementReaderTest, PolygonAreaAndPerimeterAnyVertexOrder) {
  GObj* polygon = Stand(ObjectClass::Polygon, 15);
  Vertices() = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  GObj* area = Measure(ConstraintRow::MeasureArea, {polygon});
  GObj* perimeter = Measure(ConstraintRow::MeasurePerimeter, {polygon});
  EXPECT_DOUBLE_EQ(ValueOf(area), 1200.0);
  EXPECT_DOUBLE_EQ(ValueOf(perimeter), 140.0);
  // The same rectangle walked the other way round, which flips the sign of a signed area sum. The
  // result must stay 40 * 30 = 1200.
  Vertices() = {{0, 30}, {40, 30}, {40, 0}, {0, 0}};
  Eval(area);
  EXPECT_DOUBLE_EQ(ValueOf(area), 1200.0);
}

// The two interiors differ only in genus, and that decides the area. With radius 10 and a quarter
// turn the sector has 100 * 1.5708 / 2 = 78.54; the segment loses the triangle of 100 * sin / 2 =
// 50. The sector's perimeter is the arc plus two radii, 15.708 + 20.
TEST_F(MeasurementReaderTest, ArcKindsThroughTheArcReader) {
  sketch->defaults.angleUnit = 0;
  Arc() = ArcMeasures{};
  Arc().radius = 10;
  Arc().startAngle = 0;
  Arc().endAngle = 1.5707963267949;
  Arc().centralAngle = 1.5707963267949;
  Arc().arcLength = 15.707963267949;
  Arc().boundaryLength = 35.707963267949;
  GObj* sector = Stand(ObjectClass::ArcInterior, 26);
  GObj* segment = Stand(ObjectClass::ArcInterior, 27);
  GObj* arc = Stand(ObjectClass::Arc, 24);
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasureArea, {sector})), 78.539816339745, 1e-9);
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasureArea, {segment})), 78.539816339745 - 50.0,
              1e-9);
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasurePerimeter, {sector})), 35.707963267949, 1e-12);
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasureArcAngle, {arc})), 1.5707963267949, 1e-12);
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasureArcLength, {arc})), 15.707963267949, 1e-12);
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureRadius, {arc})), 10.0);
  Arc().isArc = 0;  // three collinear points
  // Collinear points lie on no finite circle, so the radius reads as infinity.
  EXPECT_EQ(ValueOf(Measure(ConstraintRow::MeasureRadius, {arc})), kInf);
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasurePerimeter, {arc})));
}

TEST_F(MeasurementReaderTest, CoordinateKindsUseTheSystemFrame) {
  sketch->defaults.angleUnit = 1;
  sketch->defaults.lengthUnit = 1;  // coordinates are plain numbers: no factor
  GObj* system = Stand(ObjectClass::CoordSystem);
  // (160 - 100) / 20 = 3 and (100 - 60) / 10 = 4, with y turned upwards; the polar distance is
  // then 5.
  GObj* p = Pt(160, 60);  // x = 3, y = 4 grid units
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureAbscissa, {p, system})), 3.0);
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureOrdinate, {p, system})), 4.0);
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasurePolarDistance, {p, system})), 5.0);
  // The angle is taken in grid units: one right and one up is 45 degrees, although on the screen
  // the direction rises by only about 27.
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasurePolarAngle, {Pt(120, 90), system})), 45.0,
              1e-9);
  // Polar angles keep their sign in angle unit 1, where the vertex angles above lose it.
  EXPECT_NEAR(ValueOf(Measure(ConstraintRow::MeasurePolarAngle, {Pt(120, 110), system})), -45.0,
              1e-9);
  EXPECT_DOUBLE_EQ(
      ValueOf(Measure(ConstraintRow::MeasureCoordinateDistance, {p, Pt(100, 100), system})), 5.0);
  GObj* s = Segment(Pt(100, 100), Pt(120, 90));  // one unit right, one up
  EXPECT_DOUBLE_EQ(ValueOf(Measure(ConstraintRow::MeasureCoordinateSlope, {s, system})), 1.0);
  GObj* onAxis = Pt(100, 100);
  EXPECT_FALSE(std::signbit(ValueOf(Measure(ConstraintRow::MeasureOrdinate, {onAxis, system}))));
}

TEST_F(MeasurementReaderTest, MarkedAngleIsTheNegatedMarkerAngle) {
  sketch->defaults.angleUnit = 2;
  EXPECT_NEAR(
      ValueOf(Measure(ConstraintRow::MeasureMarkedAngle, {Stand(ObjectClass::AngleMarker)})), 90.0,
      1e-9);
}

TEST_F(MeasurementTest, WithoutReadersTheLaterClassesAreUndefinedNotCrashing) {
  ObjectBasics basics;
  basics.classIndex = ToIndex(ObjectClass::Polygon);
  GObj* polygon =
      CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  polygon->defined = 1;
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasureArea, {polygon})));
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasurePerimeter, {polygon})));
  EXPECT_FALSE(Defined(Measure(ConstraintRow::MeasureAbscissa, {Pt(1, 1), polygon})));
}

// One row serves several parent lists, and the number of parents selects the template. The last
// check confirms that building a measurement stores the same choice: a circle and two points make
// 3 parents, hence 9.
TEST_F(MeasurementTest, TemplatesChosenByParentCount) {
  EXPECT_EQ(ChooseMeasurementTemplate(ToIndex(ConstraintRow::MeasureArcAngle), 3), 9);
  EXPECT_EQ(ChooseMeasurementTemplate(ToIndex(ConstraintRow::MeasureArcLength), 4), 13);
  EXPECT_EQ(ChooseMeasurementTemplate(ToIndex(ConstraintRow::MeasureRatio), 2), 16);
  EXPECT_EQ(ChooseMeasurementTemplate(ToIndex(ConstraintRow::MeasureRatio), 4), 34);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  GObj* arcAngle = Measure(ConstraintRow::MeasureArcAngle, {circle, Pt(10, 0), Pt(0, -10)});
  EXPECT_EQ(AsValueObject(arcAngle)->templateIndex, 9);
}

// Measured values act as parents of further objects. The distance of 50 becomes the radius, the
// calculation turns it into 50 / 100 = 0.5, and that value places a point half a turn round, at x
// = 200 - 50.
TEST_F(MeasurementTest, ValuesFeedCirclesAndPointsPlacedByValue) {
  GObj* a = Pt(0, 0);
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {a, Pt(30, 40)});
  GObj* circle = Build(ConstraintRow::CircleCenterRadius, {Pt(200, 200), distance});
  ASSERT_TRUE(circle->defined);
  EXPECT_DOUBLE_EQ(AsCircle(circle)->radius, 50.0);
  GObj* half = Calc("$0 / 100", {distance});
  ASSERT_NE(half, nullptr);
  GObj* onCircle = Build(ConstraintRow::PointAtValue, {half, circle});
  ASSERT_TRUE(onCircle->defined);
  EXPECT_NEAR(AsPoint(onCircle)->x, 150.0, 1e-9);  // half way round
}

}  // namespace
}  // namespace vel::testing
