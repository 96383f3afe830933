// Axes: the three evaluators, the choice of tick spacing, class data in
// documents, the path rows and the readers other classes use.
#include "constructions/axis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "axis_fixture.h"
#include "constructions/axis_labels.h"
#include "constructions/tick_progression.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/transfer_context.h"
#include "test_numbers.h"

namespace vel::testing {
namespace {

void ExpectPoint(PointD p, PointD expected) {
  EXPECT_DOUBLE_EQ(p.x, expected.x);
  EXPECT_DOUBLE_EQ(p.y, expected.y);
}

// The line ends lie 100 px on either side of the origin for both axes, although their units are 40
// and 25: the unit length does not set the length of the line.
TEST_F(AxisTest, UnitPointRowPlacesTheAxisThroughItsOrigin) {
  GObj* x = HorizontalAxis(100, 300, 40);
  ASSERT_EQ(x->defined, 1);
  EXPECT_DOUBLE_EQ(A(x).unitLength, 40);
  ExpectPoint(A(x).origin, PointD{100, 300});
  EXPECT_DOUBLE_EQ(A(x).line.x0, 0);
  EXPECT_DOUBLE_EQ(A(x).line.x1, 200);
  EXPECT_DOUBLE_EQ(A(x).line.y0, 300);
  EXPECT_DOUBLE_EQ(A(x).line.y1, 300);
  EXPECT_EQ(StraightLineKind(x), kLineKindAxis);

  GObj* y = VerticalAxis(100, 300, 25);
  ASSERT_EQ(y->defined, 1);
  EXPECT_DOUBLE_EQ(A(y).unitLength, 25);
  EXPECT_DOUBLE_EQ(A(y).line.x0, 100);
  EXPECT_DOUBLE_EQ(A(y).line.y0, 200);
  EXPECT_DOUBLE_EQ(A(y).line.y1, 400);

  // The unit point on the wrong side, or on the origin: undefined.
  GObj* origin = Pt(100, 300);
  EXPECT_EQ(MakeAxis(ConstraintRow::Axis, {origin, Pt(60, 300)}, true)->defined, 0);
  EXPECT_EQ(MakeAxis(ConstraintRow::Axis, {origin, Pt(100, 300)}, true)->defined, 0);
  // A vertical axis needs its unit point above the origin; y 340 is below it on the screen.
  EXPECT_EQ(MakeAxis(ConstraintRow::Axis, {origin, Pt(100, 340)}, false)->defined, 0);
}

TEST_F(AxisTest, UnitLengthRowTakesASegmentOrADistanceValue) {
  GObj* origin = Pt(50, 60);
  // The sides 30 and 40 give a segment of length 50, which becomes the unit.
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(30, 40)});
  GObj* bySegment = MakeAxis(ConstraintRow::AxisUnitLength, {origin, segment}, true);
  ASSERT_EQ(bySegment->defined, 1);
  EXPECT_DOUBLE_EQ(A(bySegment).unitLength, 50);

  GObj* value = Value(12.5);
  GObj* byValue = MakeAxis(ConstraintRow::AxisUnitLength, {origin, value}, false);
  ASSERT_EQ(byValue->defined, 1);
  EXPECT_DOUBLE_EQ(A(byValue).unitLength, 12.5);
  ExpectPoint(A(byValue).origin, PointD{50, 60});

  // In centimetres the value is converted to pixels.
  sketch->defaults.lengthUnit = 1;
  // A change of the sketch's length unit reaches the axis only through an evaluation.
  Eval(byValue);
  EXPECT_DOUBLE_EQ(A(byValue).unitLength, 12.5 * PixelsPerLengthUnit(1));
  // Back to pixels, so that the cases below are judged on the plain value.
  sketch->defaults.lengthUnit = 0;

  struct Case {
    double v;
    int32_t defined;
  };
  // A unit must be finite and above zero, with no smallest size: even 1e-300 defines the axis.
  const Case cases[] = {{kInf, 0}, {-kInf, 0}, {kNaN, 0}, {0.0, 0}, {-3.0, 0}, {1e-300, 1}};
  for (const Case& c : cases) {
    SetValue(value, c.v);
    Eval(byValue);
    EXPECT_EQ(byValue->defined, c.defined) << c.v;
  }
  // An undefined value leaves the axis undefined.
  SetValue(value, 3.0);
  // The value 3 alone would give a good axis, so only the cleared flag can make it undefined.
  value->defined = 0;
  Eval(byValue);
  EXPECT_EQ(byValue->defined, 0);
}

// The circle's point is 30 across and 40 down from its centre, hence the radius and unit of 50.
TEST_F(AxisTest, UnitCircleRowTakesCentreAndRadius) {
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(200, 150), Pt(230, 190)});
  ASSERT_EQ(circle->defined, 1);
  GObj* axis = MakeAxis(ConstraintRow::UnitCircleAxis, {circle}, true);
  ASSERT_EQ(axis->defined, 1);
  ExpectPoint(A(axis).origin, PointD{200, 150});
  EXPECT_DOUBLE_EQ(A(axis).unitLength, 50);

  // A radius of 0, or one beyond the doubles (as a file may hold), leaves
  // the axis undefined.
  for (double r : {0.0, kInf, kNaN}) {
    // Only the axis is evaluated after this; evaluating the circle would work out its radius from
    // the two points again.
    AsCircle(circle)->radius = r;
    Eval(axis);
    EXPECT_EQ(axis->defined, 0) << r;
  }
}

TEST_F(AxisTest, TickSpacingFollowsTheProgressions) {
  struct Case {
    bool horizontal;
    bool trig;
    double unit;
    double minor;
    int32_t tickPeriod;
    int32_t labelPeriod;
  };
  // Periods count minor steps. At 40 px per unit a step is 8 px, so 5 steps make the 40 px between
  // ticks, and 10 or 25 steps make the 80 or 200 px between labels. Horizontal axes space their
  // labels wider in the plain cases, while both directions agree in the trig ones.
  const Case cases[] = {
      // 40 px per unit: minor step 0.2, ticks every unit, labels every 2
      // (vertical) or 5 (horizontal) units.
      {false, false, 40, 8, 5, 10},
      {true, false, 40, 8, 5, 25},
      // Already in range: the first row.
      {false, false, 5, 5, 5, 10},
      // Stepped up: 1 px per unit reaches 5 px at 5 units per step.
      {false, false, 1, 5, 2, 10},
      {true, false, 1, 5, 2, 20},
      // 100 px per unit in pi: pi / 36 per minor step, ticks at pi / 6,
      // labels at pi / 3.
      {false, true, 100, kPi * 100 / 36, 6, 12},
      {true, true, 100, kPi * 100 / 36, 6, 12},
  };
  for (const Case& c : cases) {
    GObj* axis = c.horizontal ? HorizontalAxis(100, 300, c.unit) : VerticalAxis(100, 300, c.unit);
    axis::EnsureTicksCurrent(axis);
    // Switching the scale needs the ticks chosen again. The plain choice was made just before, so
    // these rows also cover the change from one progression to the other.
    if (c.trig) axis::SetTrigScale(*sketch, 1, axis), axis::EnsureTicksCurrent(axis);
    const Axis& a = A(axis);
    EXPECT_NEAR(a.minorSpacing, c.minor, 1e-9) << c.unit;
    EXPECT_EQ(a.tickPeriod, c.tickPeriod) << c.unit;
    EXPECT_EQ(a.labelPeriod, c.labelPeriod) << c.unit;
    // Label spacing is in pixels: 10 steps of 8 px give 80.
    EXPECT_DOUBLE_EQ(a.labelSpacing, c.labelPeriod * a.minorSpacing);
    EXPECT_DOUBLE_EQ(a.tickBase, c.trig ? kPi : 1.0);
    // The minor spacing lies in its range.
    const double s = CurrentAxisMetrics().minMinorSpacing;
    // Both ends of the trig range are the plain ones times 1.25, as 2.5 x 1.25 = 3.125.
    EXPECT_GE(a.minorSpacing, c.trig ? 1.25 * s : s);
    EXPECT_LE(a.minorSpacing, c.trig ? 3.125 * s : 2.5 * s);
  }
}

TEST_F(AxisTest, TickSpacingScalesWithTheMinimumSpacingMetric) {
  GObj* axis = VerticalAxis(100, 300, 40);
  AxisMetrics scaled;
  scaled.minMinorSpacing = 7;
  SetAxisMetrics(scaled);
  // An axis keeps its chosen spacing until it is recomputed, so new metrics take effect only after
  // this call and the next.
  axis::Recompute(axis);
  axis::EnsureTicksCurrent(axis);
  EXPECT_DOUBLE_EQ(A(axis).minorSpacing, 8);  // 8 lies in [7, 17.5]
  scaled.minMinorSpacing = 10;
  SetAxisMetrics(scaled);
  axis::Recompute(axis);
  axis::EnsureTicksCurrent(axis);
  // The range is now [10, 25], so 8 px is too small; 20 px is a step of half a unit.
  EXPECT_DOUBLE_EQ(A(axis).minorSpacing, 20);
}

TEST_F(AxisTest, TicksAreChosenAgainAfterEveryRecompute) {
  GObj* origin = Pt(100, 300);
  GObj* unit = Pt(140, 300);
  GObj* axis = MakeAxis(ConstraintRow::Axis, {origin, unit}, true);
  axis::EnsureTicksCurrent(axis);
  EXPECT_DOUBLE_EQ(A(axis).minorSpacing, 8);
  // The unit point moves from 40 to 200 px away from the origin. The new step of 4 px is 0.02 of a
  // unit, where 8 px was 0.2 before.
  Drag(unit, 300, 300, {axis});  // 200 px per unit
  axis::EnsureTicksCurrent(axis);
  EXPECT_DOUBLE_EQ(A(axis).minorSpacing, 4);
  // Until the next recompute the spacing stays as chosen.
  A(axis).minorSpacing = 123;
  // The spacing of 123 was planted by hand; finding it unchanged shows that this call does nothing
  // while the ticks are current.
  axis::EnsureTicksCurrent(axis);
  EXPECT_DOUBLE_EQ(A(axis).minorSpacing, 123);
}

// A unit of zero, beyond the doubles or NaN (a broken file, an infinite
// radius) must not make the spacing loops run forever; nor must the
// tiniest and largest finite units.
TEST_F(AxisTest, TickSpacingEndsForEveryUnit) {
  GObj* axis = HorizontalAxis(100, 300, 40);
  for (const bool trig : {false, true}) {
    axis::SetTrigScale(*sketch, trig ? 1 : 0, axis);
    for (double u : {0.0, -5.0, kInf, -kInf, kNaN}) {
      // Written past the evaluators, which would leave the axis undefined for such units.
      A(axis).unitLength = u;
      // Called directly, because EnsureTicksCurrent would keep a choice already made.
      axis::ChooseTickSpacing(axis);
      // A spacing of zero means that there are no ticks, and the hit test below must then report a
      // miss for any point.
      EXPECT_EQ(A(axis).minorSpacing, 0.0) << u;
      EXPECT_EQ(A(axis).labelSpacing, 0.0) << u;
      double value = 0;
      EXPECT_FALSE(axis::HitTestTickLabel(*sketch, &value, axis, PointD{300, 310})) << u;
    }
    // The largest unit is a quarter of the maximum so that its product with pi is still finite: pi
    // / 4 is below 1.
    for (double u : {std::numeric_limits<double>::denorm_min(), 1e-300, 1e300,
                     std::numeric_limits<double>::max() / 4}) {
      A(axis).unitLength = u;
      axis::ChooseTickSpacing(axis);
      EXPECT_GT(A(axis).minorSpacing, 0.0) << u;
      // The trig limit serves both passes, since the plain limit of 2.5 is lower.
      EXPECT_LE(A(axis).minorSpacing, 3.125 * CurrentAxisMetrics().minMinorSpacing) << u;
    }
  }
}

TEST_F(AxisTest, LabelMarginsWidenTheScreenRectangle) {
  GObj* x = HorizontalAxis(100, 300, 40);
  GObj* y = VerticalAxis(100, 300, 40);
  // No label text here: only the tick half-length.
  EXPECT_EQ(A(x).labelMargins[0], -5);
  EXPECT_EQ(A(x).labelMargins[1], -5);
  EXPECT_EQ(A(x).labelMargins[2], 5);
  // Margins are signed offsets in the order left, top, right, bottom. The label side adds the
  // label extent, 0 here, and 2 px to the half tick of 5, so the bottom edge is 300 + 7 = 307.
  EXPECT_EQ(A(x).labelMargins[3], 5 + 0 + 2);
  EXPECT_EQ(A(y).labelMargins[0], -5 - 0 - 2);
  EXPECT_EQ(A(y).labelMargins[3], 5);
  // The horizontal line reaches the clip square; the margins widen it.
  EXPECT_EQ(x->screenRect.top, 295);
  EXPECT_EQ(x->screenRect.bottom, 307);
  // The labels of a vertical axis are on its left: 100 - 7 = 93, against 100 + 5 on the right.
  EXPECT_EQ(y->screenRect.left, 93);
  EXPECT_EQ(y->screenRect.right, 105);
}

TEST_F(AxisTest, DocumentRecordRoundTrip) {
  struct Case {
    uint32_t version;  // 0 current, else an older format
    int32_t horizontal;
    int32_t trig;
    int32_t bytes;
    Status status;
  };
  const Case cases[] = {
      {0, 1, 0, 4, kStatusOk},
      {0, 0, 1, 4, kStatusOk},
      {0, 1, 1, 4, kStatusOk},
      {4, 0, 0, 2, kStatusOk},
      {4, 1, 0, 2, kStatusOk},
      // The older record has no room for the trig flag.
      {4, 0, 1, 2, 5},
  };
  for (const Case& c : cases) {
    GObj* axis = c.horizontal ? HorizontalAxis(100, 300, 40) : VerticalAxis(100, 300, 40);
    axis::SetTrigScale(*sketch, c.trig, axis);
    // The filler makes a write past the end of a short record visible.
    uint8_t record[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    TransferContext size(*sketch);
    // A transfer takes two passes: the first reports the record size for the version, the second
    // copies with the same endpoints.
    size.op = kTransferSize;
    size.source.kind = kEndpointObject;
    size.source.object = axis->self;
    size.destination.kind = kEndpointFile;
    size.destination.callerWord = c.version;
    ASSERT_EQ(axis::TransferClassData(&size), kStatusOk);
    ASSERT_EQ(size.destination.size, c.bytes);
    TransferContext write = size;
    write.op = kTransferCopy;
    write.destination.position = record;
    write.destination.size = c.bytes;
    // A trig axis in the older format passes the sizing and fails only here, yet its horizontal
    // flag is still written.
    EXPECT_EQ(axis::TransferClassData(&write), c.status);
    EXPECT_EQ(le::Get16(record), c.horizontal);
    if (c.bytes == 4) {
      EXPECT_EQ(le::Get16(record + 2), c.trig);
    } else {
      EXPECT_EQ(record[2], 0xEE);  // nothing past the record
    }

    // Starting from -1 shows that the reader sets both fields, also the trig flag that a 2-byte
    // record lacks.
    AxisSettings read{-1, -1};
    TransferContext in(*sketch);
    in.source.kind = kEndpointFile;
    in.source.position = record;
    in.source.size = c.bytes;
    in.source.callerWord = c.version;
    in.destination.kind = kEndpointCreation;
    in.destination.position = reinterpret_cast<uint8_t*>(&read);
    in.destination.size = sizeof read;
    EXPECT_EQ(axis::TransferClassData(&in), kStatusOk);
    EXPECT_EQ(read.horizontal, c.horizontal);
    // The trig flag does not survive the older format: it reads back as 0.
    EXPECT_EQ(read.trig, c.bytes == 4 ? c.trig : 0);
  }
}

TEST_F(AxisTest, DocumentRecordTooShortFails) {
  AxisSettings read;
  // Two little-endian 16-bit words, horizontal = 1 and trig = 1.
  uint8_t record[4] = {1, 0, 1, 0};
  // Both sizes are below the 2 bytes of the horizontal word, the shortest record that can be read.
  for (int32_t size : {0, 1}) {
    TransferContext in(*sketch);
    in.source.kind = kEndpointFile;
    in.source.position = record;
    in.source.size = size;
    in.destination.kind = kEndpointCreation;
    in.destination.position = reinterpret_cast<uint8_t*>(&read);
    EXPECT_EQ(axis::TransferClassData(&in), kStatusMalformed) << size;
  }
  // A record read into a live axis sets its flags.
  GObj* axis = HorizontalAxis(100, 300, 40);
  TransferContext in(*sketch);
  in.source.kind = kEndpointFile;
  in.source.position = record;
  in.source.size = 4;
  in.destination.kind = kEndpointObject;
  in.destination.object = axis->self;
  EXPECT_EQ(axis::TransferClassData(&in), kStatusOk);
  // The axis was made with trig 0, so this flag proves that the record was applied; horizontal was
  // 1 already.
  EXPECT_EQ(A(axis).trig, 1);
  EXPECT_EQ(A(axis).horizontal, 1);
}

TEST_F(AxisTest, CreationSettingsSetTheFlagsAndDefaultToHorizontal) {
  GObj* origin = Pt(100, 300);
  // Null settings are allowed and mean a horizontal axis with the plain scale.
  GObj* plain = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Axis),
                                         Block(*sketch, {origin, Pt(140, 300)}), 0, nullptr, 0,
                                         true, false, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(A(plain).horizontal, 1);
  EXPECT_EQ(A(plain).trig, 0);
  EXPECT_EQ(A(plain).cacheBase, kTickLabelCacheStart);
  EXPECT_DOUBLE_EQ(A(plain).tickBase, 1.0);
  // The label style is the text style one size step smaller.
  EXPECT_EQ(A(plain).labelStyle.sizeSteps, plain->textStyle.sizeSteps + 1);

  // Vertical and trig; the unit point 100 px above the origin gives the unit length checked below.
  AxisSettings axisSettings{0, 1};
  GObj* trig = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Axis),
                                        Block(*sketch, {origin, Pt(100, 200)}), 0, &axisSettings, 0,
                                        true, false, nullptr);
  ASSERT_NE(trig, nullptr);
  Eval(trig);
  EXPECT_EQ(A(trig).horizontal, 0);
  EXPECT_EQ(A(trig).trig, 1);
  EXPECT_DOUBLE_EQ(A(trig).unitLength, 100);
}

TEST_F(AxisTest, PathRowsMapValuesAlongTheAxis) {
  GObj* x = HorizontalAxis(100, 300, 40);
  GObj* y = VerticalAxis(100, 300, 25);
  const PathClass* row = PathClassOf(x);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row, GetPathClass(kPathAxis));
  PointD p{};
  double v = 0;
  // The point is first projected on the line, which drops its y of 123; the value is then (180 -
  // 100) / 40 = 2.
  row->NormalizedParameterOf(*sketch, x, PointD{180, 123}, &p, &v);
  ExpectPoint(p, PointD{180, 300});
  EXPECT_DOUBLE_EQ(v, 2);
  // Values on a vertical axis grow upward, against screen y: 50 px below the origin at 25 px per
  // unit is -2.
  row->NormalizedParameterOf(*sketch, y, PointD{7, 350}, &p, &v);
  ExpectPoint(p, PointD{100, 350});
  EXPECT_DOUBLE_EQ(v, -2);

  int32_t status = -1;
  const double value = 1.5;
  row->PointAtNormalized(*sketch, x, &value, &status, &p);
  EXPECT_EQ(status, kPathPointDefined);
  ExpectPoint(p, PointD{160, 300});
  // The reverse mapping: 300 - 1.5 x 25 = 262.5.
  row->PointAtNormalized(*sketch, y, &value, &status, &p);
  ExpectPoint(p, PointD{100, 262.5});
  // With no value the row returns a point at infinity and still reports it as defined, so the
  // status alone does not promise finite coordinates.
  row->PointAtNormalized(*sketch, x, nullptr, &status, &p);
  EXPECT_EQ(status, kPathPointDefined);
  EXPECT_EQ(p.x, -kInf);
  EXPECT_EQ(p.y, kInf);
}

TEST_F(AxisTest, ReadersOfOtherClasses) {
  GObj* y = VerticalAxis(100, 300, 25);
  PointD origin{};
  double unit = 0;
  int32_t horizontal = -1;
  ASSERT_NE(Access(*sketch).axisFrame, nullptr);
  ASSERT_TRUE(Access(*sketch).axisFrame(y, &origin, &unit, &horizontal));
  ExpectPoint(origin, PointD{100, 300});
  EXPECT_DOUBLE_EQ(unit, 25);
  EXPECT_EQ(horizontal, 0);
  // The reader checks the class of the object and refuses a point.
  EXPECT_FALSE(Access(*sketch).axisFrame(Pt(0, 0), &origin, &unit, &horizontal));
  int16_t margins[4] = {};
  ASSERT_TRUE(Access(*sketch).axisLabelMargins(y, margins));
  EXPECT_EQ(margins[2], A(y).labelMargins[2]);
  EXPECT_EQ(GetClass(ObjectClass::Axis)->GetDefaultColorSlot(*sketch, nullptr), 12);
}

TEST_F(AxisTest, UnitPointOnlyForUnitPointRows) {
  GObj* origin = Pt(100, 300);
  GObj* free = MakeAxis(ConstraintRow::Axis, {origin, Pt(140, 300)}, true);
  // Set to a real object first, so that the null below shows that a failed call clears its output.
  GObj* found = origin;
  EXPECT_FALSE(axis::UnitPoint(*sketch, free, &found));
  EXPECT_EQ(found, nullptr);

  // The second parent must itself be built by a unit point row; the free point above placed the
  // axis just as well but does not count.
  GObj* unit = Build(ConstraintRow::UnitPointX, {origin}, Params({40}));
  ASSERT_NE(unit, nullptr);
  GObj* axis = MakeAxis(ConstraintRow::Axis, {origin, unit}, true);
  EXPECT_TRUE(axis::UnitPoint(*sketch, axis, &found));
  EXPECT_EQ(found, unit);
  GObj* byLength = MakeAxis(ConstraintRow::AxisUnitLength, {origin, Value(3)}, true);
  EXPECT_FALSE(axis::UnitPoint(*sketch, byLength, &found));
}

TEST_F(AxisTest, PolarOnlyWhenEveryCoordinateSystemIsPolar) {
  GObj* x = HorizontalAxis(100, 300, 40);
  GObj* y = VerticalAxis(100, 300, 40);
  // An axis in no coordinate system is not polar only, although the rule "every system is polar"
  // would hold trivially.
  EXPECT_FALSE(axis::IsPolarOnly(*sketch, x));  // none at all
  GObj* polar = System(x, y, kGridPolar);
  EXPECT_TRUE(axis::IsPolarOnly(*sketch, x));
  EXPECT_TRUE(axis::IsPolarOnly(*sketch, y));
  GObj* y2 = VerticalAxis(100, 300, 30);
  // The first axis now belongs to a polar and a square system, and one that is not polar is enough
  // to refuse it. The other vertical axis is still in the polar system alone.
  System(x, y2, kGridSquare);
  EXPECT_FALSE(axis::IsPolarOnly(*sketch, x));
  EXPECT_TRUE(axis::IsPolarOnly(*sketch, y));
  // The form is read at each call, so the answer changes with no recompute.
  AsCoordSystem(polar)->gridForm = kGridRectangular;
  EXPECT_FALSE(axis::IsPolarOnly(*sketch, y));
}

TEST_F(AxisTest, TrigScaleChangesOnlyOnAChange) {
  GObj* axis = HorizontalAxis(100, 300, 40);
  // Emptied first, so that an area found later comes from SetTrigScale and not from building the
  // axis.
  sketch->dirty = ShortRect{};
  EXPECT_FALSE(axis::SetTrigScale(*sketch, 0, axis));
  EXPECT_TRUE(sketch->dirty.IsEmpty());
  services.log.clear();
  // The flag is stored as 1 whatever nonzero number is passed, and the log was cleared so that the
  // entry checked below belongs to this call.
  EXPECT_TRUE(axis::SetTrigScale(*sketch, 5, axis));  // any nonzero flag
  EXPECT_EQ(A(axis).trig, 1);
  EXPECT_FALSE(sketch->dirty.IsEmpty());
  EXPECT_NE(std::find(services.log.begin(), services.log.end(), "MarkCommandClassDirty(11)"),
            services.log.end());
  axis::EnsureTicksCurrent(axis);
  EXPECT_DOUBLE_EQ(A(axis).tickBase, kPi);
  // Going back counts as a change too, and the base returns to 1 once the ticks are chosen again.
  EXPECT_TRUE(axis::SetTrigScale(*sketch, 0, axis));
  axis::EnsureTicksCurrent(axis);
  EXPECT_DOUBLE_EQ(A(axis).tickBase, 1.0);
}

}  // namespace
}  // namespace vel::testing
