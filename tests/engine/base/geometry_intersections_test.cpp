/*
 * Checks the crossings of lines, rays, segments, circles, arcs and polygons, in coordinates where
 * y grows down the screen. Small helpers build the shapes, and most tests walk a table of cases,
 * checking the found flag before any point is compared. The kinds 12, 13 and 14 make a line
 * unbounded, a ray or a segment, and a selector of +1 or -1 chooses between two crossings. Line
 * and circle roots may be kept from one call to the next, so one test depends on the exact order
 * of its calls.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "engine/base/constants.h"
#include "engine/geometry/intersections.h"

namespace vel {
namespace {

// Nothing is asserted about the result, because tests below also build zero-length, NaN and
// infinite lines through this helper.
LineGeometry Line(double x0, double y0, double x1, double y1) {
  LineGeometry line;
  LineGeometry::Set(PointD{x0, y0}, PointD{x1, y1}, &line);
  return line;
}

// Leaves isArc at its default, which the tests rely on to mean a full circle.
CircleRecord Circle(double cx, double cy, double r) {
  CircleRecord c;
  c.cx = cx;
  c.cy = cy;
  c.r = r;
  return c;
}

// start and end are pseudo-angles, with 8 to a full turn: 0 is right, 2 down, 4 left and 6 up. A
// range that passes the right-hand direction is written with an end above 8, such as 7 to 9.
CircleRecord Arc(double cx, double cy, double r, double start, double end, int32_t orientation) {
  CircleRecord c = Circle(cx, cy, r);
  c.isArc = 1;
  c.startPseudoAngle = start;
  c.endPseudoAngle = end;
  c.orientation = orientation;
  return c;
}

// 1 + 2^-52, the next double after 1.
constexpr double kOneUlpAboveOne = 1.0000000000000002;
const double kQuietNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(GeometryIntersections, LineLineTable) {
  struct Case {
    const char* name;
    LineGeometry a;
    int32_t kindA;
    LineGeometry b;
    int32_t kindB;
    int32_t found;
    PointD point;
    // Positions along a and b, with 0 at a line's first point and 1 at its second. A ray accepts
    // values from 0 up, a segment from 0 to 1, and a line accepts any value, including -1 for a
    // point behind its start.
    double ta, tb;
  };
  // The rows close to 0 and 1 pin a slack at the ends: 4.4e-16 beyond the end and 4e-16 before the
  // start are accepted, 6.7e-16 and 6e-16 are not. An accepted value is moved onto the end.
  // Parallel lines give no crossing even where they overlap, and a determinant of 5e-9 already
  // counts as parallel.
  const Case cases[] = {
      {"crossing segments", Line(0, 0, 4, 4), 14, Line(0, 4, 4, 0), 14, 1, {2, 2}, 0.5, 0.5},
      {"parallel lines", Line(0, 0, 4, 0), 12, Line(0, 1, 4, 1), 12, 0, {}, 0, 0},
      {"overlapping parallel segments", Line(0, 0, 2, 0), 14, Line(1, 0, 3, 0), 14, 0, {}, 0, 0},
      {"nearly parallel (det 5e-9)",
       Line(0, 0, 1, 0),
       12,
       Line(0, 1, 1, 1 + 5e-9),
       12,
       0,
       {},
       0,
       0},
      {"segment end on the other (t = 1)",
       Line(0, 0, 2, 0),
       14,
       Line(2, -1, 2, 1),
       14,
       1,
       {2, 0},
       1.0,
       0.5},
      {"t one ulp above 1 counts as 1",
       Line(0, 0, 1, 0),
       14,
       Line(kOneUlpAboveOne, -1, kOneUlpAboveOne, 1),
       12,
       1,
       {1, 0},
       1.0,
       0.5},
      {"t = 1.0000000000000004 counts as 1",
       Line(0, 0, 1, 0),
       14,
       Line(1.0000000000000004, -1, 1.0000000000000004, 1),
       12,
       1,
       {1, 0},
       1.0,
       0.5},
      {"t = 1.0000000000000007 is past the end",
       Line(0, 0, 1, 0),
       14,
       Line(1.0000000000000007, -1, 1.0000000000000007, 1),
       12,
       0,
       {},
       0,
       0},
      {"t = -4e-16 counts as 0",
       Line(0, 0, 1, 0),
       13,
       Line(-4e-16, -1, -4e-16, 1),
       12,
       1,
       {0, 0},
       0.0,
       0.5},
      {"t = -6e-16 is before the start",
       Line(0, 0, 1, 0),
       14,
       Line(-6e-16, -1, -6e-16, 1),
       12,
       0,
       {},
       0,
       0},
      {"ray behind its origin", Line(0, 0, 1, 0), 13, Line(-1, -1, -1, 1), 12, 0, {}, 0, 0},
      {"line behind its first point",
       Line(0, 0, 1, 0),
       12,
       Line(-1, -1, -1, 1),
       12,
       1,
       {-1, 0},
       -1.0,
       0.5},
      {"b's kind limits b", Line(0, 0, 1, 0), 12, Line(5, 1, 5, 2), 13, 0, {}, 0, 0},
      {"b as a line reaches back",
       Line(0, 0, 1, 0),
       12,
       Line(5, 1, 5, 2),
       12,
       1,
       {5, 0},
       5.0,
       -1.0},
      {"segment misses beyond its end", Line(0, 0, 1, 0), 14, Line(3, -1, 3, 1), 14, 0, {}, 0, 0},
      {"zero-length segment", Line(1, 1, 1, 1), 14, Line(0, 0, 2, 2), 12, 0, {}, 0, 0},
      {"NaN coordinates", Line(kQuietNaN, 0, 1, 0), 12, Line(0, -1, 0, 1), 12, 0, {}, 0, 0},
      {"infinite coordinates", Line(0, 0, kInf, 1), 12, Line(0, -1, 1, 1), 12, 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    PointD p{-99, -99};
    double ta = -99, tb = -99;
    // The routine takes the kind of b before the kind of a, the reverse of the order of the lines
    // and of the fields in the table.
    ASSERT_EQ(IntersectLines(c.a, c.b, c.kindB, c.kindA, &p, &ta, &tb), c.found) << c.name;
    // A miss has no point to compare; the zeros in such rows only fill the fields.
    if (!c.found) continue;
    EXPECT_DOUBLE_EQ(p.x, c.point.x) << c.name;
    EXPECT_DOUBLE_EQ(p.y, c.point.y) << c.name;
    // EXPECT_DOUBLE_EQ allows 4 units in the last place, which near 0 is practically nothing. The
    // row with t = -4e-16 therefore passes only if t is set to 0 itself.
    EXPECT_DOUBLE_EQ(ta, c.ta) << c.name;
    EXPECT_DOUBLE_EQ(tb, c.tb) << c.name;
  }
}

// Uses one pair of lines whose crossing lies at ta = 3 and tb = -1, so swapped kinds would change
// the answers.
TEST(GeometryIntersections, KindsFollowTheirLinesNotTheArgumentOrder) {
  // a is a long line, b a short segment the line crosses beyond b's end:
  // only b's kind can reject it.
  const LineGeometry a = Line(0, 0, 1, 0);
  const LineGeometry b = Line(3, 1, 3, 2);  // meets y = 0 at tb = -1
  // b is the segment here and a the unbounded line: tb = -1 lies before b's start, so there is no
  // crossing.
  EXPECT_EQ(IntersectLines(a, b, 14, 12, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(IntersectLines(a, b, 12, 14, nullptr, nullptr, nullptr), 0);  // ta = 3 > 1
  // With a as a ray, ta = 3 is allowed, and b as a line accepts tb = -1.
  EXPECT_EQ(IntersectLines(a, b, 12, 13, nullptr, nullptr, nullptr), 1);
}

// +1 selects the crossing met first when moving along the line and -1 the one met second, whatever
// the slope. The line runs from x = -10 to 10, so the crossing at -5 has t = 5 / 20 = 0.25 and the
// one at 5 has 0.75.
TEST(GeometryIntersections, LineCircleChoosesRootsAlongTheLine) {
  const CircleRecord circle = Circle(0, 0, 5);
  const LineGeometry rightward = Line(-10, 0, 10, 0);
  PointD p;
  double t = 0, angle = 0;
  ASSERT_EQ(IntersectLineWithCircle(rightward, circle, 12, +1, &p, &t, &angle), 1);
  EXPECT_DOUBLE_EQ(p.x, -5);
  EXPECT_DOUBLE_EQ(p.y, 0);
  EXPECT_DOUBLE_EQ(t, 0.25);
  EXPECT_NEAR(angle, kPi, 1e-12);
  ASSERT_EQ(IntersectLineWithCircle(rightward, circle, 12, -1, &p, &t, &angle), 1);
  EXPECT_DOUBLE_EQ(p.x, 5);
  EXPECT_DOUBLE_EQ(t, 0.75);
  EXPECT_EQ(angle, 0.0);
  // Turning the y axis over for the angle can yield -0.0, which EXPECT_EQ takes as equal to 0, so
  // the sign bit needs a check of its own.
  EXPECT_FALSE(std::signbit(angle));

  // Reversing the line reverses the choice.
  ASSERT_EQ(IntersectLineWithCircle(Line(10, 0, -10, 0), circle, 12, +1, &p, &t, &angle), 1);
  EXPECT_DOUBLE_EQ(p.x, 5);

  // A steep (here vertical) line; angles are counter-clockwise on screen.
  ASSERT_EQ(IntersectLineWithCircle(Line(3, -10, 3, 10), circle, 12, +1, &p, &t, &angle), 1);
  EXPECT_DOUBLE_EQ(p.x, 3);
  EXPECT_DOUBLE_EQ(p.y, -4);
  EXPECT_DOUBLE_EQ(t, 0.3);
  // The crossing (3, -4) is above the centre on screen, so its angle is positive. The other one,
  // (3, 4), is given as a full turn minus the same angle and not as a negative value, so angles
  // start at 0 and stay below a full turn.
  EXPECT_NEAR(angle, std::atan2(4.0, 3.0), 1e-12);
  ASSERT_EQ(IntersectLineWithCircle(Line(3, -10, 3, 10), circle, 12, -1, &p, &t, &angle), 1);
  EXPECT_DOUBLE_EQ(p.y, 4);
  EXPECT_NEAR(angle, kTwoPi - std::atan2(4.0, 3.0), 1e-12);

  // Off-centre circle, slanted line: the point lies on both.
  const CircleRecord off = Circle(100, 50, 30);
  ASSERT_EQ(IntersectLineWithCircle(Line(60, 20, 150, 75), off, 12, -1, &p, &t, nullptr), 1);
  EXPECT_NEAR(std::hypot(p.x - 100, p.y - 50), 30, 1e-9);
  // The cross product of the way from the line's start to p with the line's direction (90, 55); it
  // is 0 when p lies on the line. The check before it puts p on the circle.
  EXPECT_NEAR((p.x - 60) * 55 - (p.y - 20) * 90, 0, 1e-9);
}

// The roots of the last line and circle are reused for the next crossing
// asked of the same pair; a pair that differs in any one input, even only
// in the sign of a zero, must be solved afresh.
TEST(GeometryIntersections, LineCircleAnswerDoesNotHangOnThePreviousPair) {
  struct Answer {
    int32_t found = 0;
    PointD p{};
    double t = 0;
    double angle = 0;
  };
  auto ask = [](const LineGeometry& line, const CircleRecord& circle, int32_t which) {
    Answer a;
    a.found = IntersectLineWithCircle(line, circle, 12, which, &a.p, &a.t, &a.angle);
    return a;
  };
  // Compares exactly and without a tolerance, since a reused result that is slightly off is just
  // what should show. The sign bits are compared as well because 0.0 == -0.0. Two misses count as
  // equal whatever their other fields hold.
  auto same = [](const Answer& a, const Answer& b) {
    return a.found == b.found &&
           (!a.found || (std::signbit(a.p.x) == std::signbit(b.p.x) &&
                         std::signbit(a.p.y) == std::signbit(b.p.y) && a.p.x == b.p.x &&
                         a.p.y == b.p.y && a.t == b.t && a.angle == b.angle));
  };
  const LineGeometry line = Line(-7, 0, 9, 0);
  const CircleRecord circle = Circle(0, 0, 5);
  struct Case {
    const char* name;
    LineGeometry line;
    CircleRecord circle;
  };
  LineGeometry negativeZeroSlope = line;
  // Written straight into the field, so that dy is the only input that differs from the reference
  // line.
  negativeZeroSlope.dy = -0.0;
  CircleRecord negativeZeroCentre = circle;
  negativeZeroCentre.cy = -0.0;
  // Each row but one is named after the input that is changed from the reference. The remaining
  // one, beyond reach, moves the centre 9 away from the line with radius 5, so a miss follows a
  // hit and a hit follows a miss.
  const Case cases[] = {
      {"x0", Line(-6, 0, 9, 0), circle},    {"y0", Line(-7, 1, 9, 0), circle},
      {"x1", Line(-7, 0, 8, 0), circle},    {"y1", Line(-7, 0, 9, 2), circle},
      {"cx", line, Circle(1, 0, 5)},        {"cy", line, Circle(0, 2, 5)},
      {"r", line, Circle(0, 0, 6)},         {"r beyond reach", line, Circle(0, 9, 5)},
      {"dy -0", negativeZeroSlope, circle}, {"cy -0", line, negativeZeroCentre},
  };
  const LineGeometry unrelatedLine = Line(100, 100, 101, 140);
  const CircleRecord unrelatedCircle = Circle(90, 120, 30);
  // Asks about a far-away pair first, so that any kept roots belong to neither the variant nor the
  // reference when the real question comes.
  auto cold = [&](const LineGeometry& l, const CircleRecord& c, int32_t which) {
    ask(unrelatedLine, unrelatedCircle, which);
    return ask(l, c, which);
  };
  for (const Case& c : cases) {
    for (int32_t first : {+1, -1}) {
      for (int32_t second : {+1, -1}) {
        // Each pair right after the other, in both orders.
        const Answer variant = cold(c.line, c.circle, second);
        const Answer reference = cold(line, circle, second);
        // Its answer is not needed. The call only makes the reference the last pair solved, with
        // either selector, before the variant is asked.
        ask(line, circle, first);
        const Answer variantAfter = ask(c.line, c.circle, second);
        EXPECT_TRUE(same(variantAfter, variant))
            << c.name << " after the reference, " << first << " then " << second;
        // The same check the other way round: now the variant's roots are the ones that must not
        // be reused.
        ask(c.line, c.circle, first);
        const Answer referenceAfter = ask(line, circle, second);
        EXPECT_TRUE(same(referenceAfter, reference))
            << c.name << " before the reference, " << first << " then " << second;
      }
    }
  }
}

// The circle is centred on the origin and the lines are horizontal, so y is the distance from the
// centre. With radius 10, a distance of 10.00019 still touches and 10.0003 misses; on the inner
// side 9.9999 touches, while 9.9997 gives two separate crossings.
TEST(GeometryIntersections, LineCircleTangencyBand) {
  const CircleRecord circle = Circle(0, 0, 10);
  struct Case {
    double y;
    int32_t found;
    // True when both selectors have to return the same point.
    bool single;
  };
  const Case cases[] = {
      {10.0, 1, true},     {10.0001, 1, true}, {9.9999, 1, true}, {10.00019, 1, true},
      {10.0003, 0, false}, {9.9997, 1, false}, {0.0, 1, false},   {-10.0001, 1, true},
  };
  for (const Case& c : cases) {
    const LineGeometry line = Line(-20, c.y, 20, c.y);
    PointD first, second;
    ASSERT_EQ(IntersectLineWithCircle(line, circle, 12, +1, &first, nullptr, nullptr), c.found)
        << c.y;
    ASSERT_EQ(IntersectLineWithCircle(line, circle, 12, -1, &second, nullptr, nullptr), c.found)
        << c.y;
    if (!c.found) continue;
    EXPECT_EQ(first.x == second.x, c.single) << c.y;
    if (c.single) {
      EXPECT_EQ(first.x, 0.0) << c.y;  // the foot of the perpendicular
      // The touching point stays on the line and is not pulled onto the circle: at y = 10.0001 it
      // is (0, 10.0001), slightly outside the radius.
      EXPECT_EQ(first.y, c.y) << c.y;
    }
  }
}

TEST(GeometryIntersections, LineCircleHonoursRayAndSegmentExtents) {
  const CircleRecord circle = Circle(0, 0, 5);
  PointD p;
  // Segment from (-10, 0) to (0, 0): only the nearer crossing lies on it.
  EXPECT_EQ(IntersectLineWithCircle(Line(-10, 0, 0, 0), circle, 14, +1, &p, nullptr, nullptr), 1);
  // The second crossing, x = 5, has t = 1.5 on this segment, past its end. The selector does not
  // fall back to the other crossing.
  EXPECT_EQ(IntersectLineWithCircle(Line(-10, 0, 0, 0), circle, 14, -1, &p, nullptr, nullptr), 0);
  // Ray starting inside: the crossing behind is rejected, not the one ahead.
  EXPECT_EQ(IntersectLineWithCircle(Line(0, 0, 1, 0), circle, 13, +1, &p, nullptr, nullptr), 0);
  EXPECT_EQ(IntersectLineWithCircle(Line(0, 0, 1, 0), circle, 13, -1, &p, nullptr, nullptr), 1);
  EXPECT_EQ(IntersectLineWithCircle(Line(0, 0, 1, 0), circle, 12, +1, &p, nullptr, nullptr), 1);
  // The end slack is 0.00005 pixels.
  EXPECT_EQ(
      IntersectLineWithCircle(Line(-10, 0, -5.00004, 0), circle, 14, +1, &p, nullptr, nullptr), 1);
  // The segment ends 0.0001 short of the crossing at -5, more than the slack; the one before it
  // ends 0.00004 short and still counts.
  EXPECT_EQ(IntersectLineWithCircle(Line(-10, 0, -5.0001, 0), circle, 14, +1, &p, nullptr, nullptr),
            0);
}

// The crossing is chosen first and tested against the arc's range afterwards, so a selector that
// names a crossing off the arc yields nothing. (4, 3) has a pseudo-angle between 0 and 1 and lies
// on the arc; (-4, 3) lies between 3 and 4 and does not.
TEST(GeometryIntersections, LineArcRangeAndOrientation) {
  // Lower right quarter on screen: pseudo-angles 0 (right) to 2 (down).
  const CircleRecord arc = Arc(0, 0, 5, 0, 2, +1);
  const LineGeometry line = Line(-10, 3, 10, 3);  // crosses at (-4, 3) and (4, 3)
  PointD p;
  EXPECT_EQ(IntersectLineWithCircle(line, arc, 12, +1, &p, nullptr, nullptr), 0);
  ASSERT_EQ(IntersectLineWithCircle(line, arc, 12, -1, &p, nullptr, nullptr), 1);
  EXPECT_DOUBLE_EQ(p.x, 4);
  // A negative orientation reverses the selector.
  const CircleRecord reversed = Arc(0, 0, 5, 0, 2, -1);
  // With the negative orientation +1 stands for the second crossing along the line, (4, 3).
  ASSERT_EQ(IntersectLineWithCircle(line, reversed, 12, +1, &p, nullptr, nullptr), 1);
  EXPECT_DOUBLE_EQ(p.x, 4);
  EXPECT_EQ(IntersectLineWithCircle(line, reversed, 12, -1, &p, nullptr, nullptr), 0);
  // A full circle ignores the orientation field.
  CircleRecord circle = Circle(0, 0, 5);
  // Set with isArc left alone, so the field has a value but must not have any effect.
  circle.orientation = -1;
  ASSERT_EQ(IntersectLineWithCircle(line, circle, 12, +1, &p, nullptr, nullptr), 1);
  EXPECT_DOUBLE_EQ(p.x, -4);
  // A range across the right direction: end beyond 8.
  const CircleRecord wrapping = Arc(0, 0, 5, 7, 9, +1);
  // (4, 3) has a pseudo-angle below 1, outside 7 to 9 as it stands. Adding a turn of 8 brings it
  // between 8 and 9, inside the range.
  EXPECT_EQ(IntersectLineWithCircle(line, wrapping, 12, -1, &p, nullptr, nullptr), 1);
  EXPECT_EQ(IntersectLineWithCircle(Line(-10, -3, 10, -3), wrapping, 12, -1, &p, nullptr, nullptr),
            1);
  // (-4, 3) stays out either way: between 3 and 4, or between 11 and 12 after a full turn is
  // added.
  EXPECT_EQ(IntersectLineWithCircle(line, wrapping, 12, +1, &p, nullptr, nullptr), 0);
}

TEST(GeometryIntersections, LineCircleDegenerateInputs) {
  PointD p{7, 7};
  double t = 7, angle = 7;
  // A zero radius is met only by a line through the centre, at the centre.
  ASSERT_EQ(IntersectLineWithCircle(Line(-1, -1, 1, 1), Circle(0, 0, 0), 12, +1, &p, &t, &angle),
            1);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 0.0);
  // At zero radius the crossing is the centre itself and has no direction, yet the angle must
  // still be a number.
  EXPECT_FALSE(std::isnan(angle));
  // This line passes (0, 0.5) and not the centre, so a circle without extent is missed.
  EXPECT_EQ(IntersectLineWithCircle(Line(-1, 0, 1, 1), Circle(0, 0, 0), 12, +1, &p, &t, &angle), 0);
  const struct {
    LineGeometry line;
    CircleRecord circle;
  } bad[] = {
      {Line(2, 2, 2, 2), Circle(0, 0, 5)},  // no direction
      {Line(kQuietNaN, 0, 1, 0), Circle(0, 0, 5)},
      {Line(0, 0, kInf, 0), Circle(0, 0, 5)},
      {Line(-10, 0, 10, 0), Circle(kQuietNaN, 0, 5)},
      {Line(-10, 0, 10, 0), Circle(0, 0, kQuietNaN)},
      {Line(-10, 0, 10, 0), Circle(0, 0, kInf)},
      {Line(-10, 0, 10, 0), Circle(0, 0, -5)},
      {Line(-1e300, 0, 1e300, 1e300), Circle(0, 0, 1e300)},
  };
  // For these inputs either answer is accepted, but a reported crossing must have finite values
  // throughout. The last row uses coordinates around 1e300, whose squares overflow a double.
  for (const auto& c : bad) {
    p = PointD{7, 7};
    for (int32_t which : {+1, -1}) {
      if (IntersectLineWithCircle(c.line, c.circle, 12, which, &p, &t, &angle)) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(t) &&
                    std::isfinite(angle));
      }
    }
  }
  // A line without direction, and in the next check one with a NaN coordinate, must be a definite
  // miss, which the loop above does not demand.
  EXPECT_EQ(IntersectLineWithCircle(Line(2, 2, 2, 2), Circle(0, 0, 5), 12, +1, &p, &t, &angle), 0);
  EXPECT_EQ(
      IntersectLineWithCircle(Line(kQuietNaN, 0, 1, 0), Circle(0, 0, 5), 12, 1, &p, &t, &angle), 0);
}

// Both crossings from one solution are, bit for bit, what the one-crossing
// routine gives for +1 and -1: lines of every kind and direction, tangents,
// misses, segments that reach one crossing only, arcs of either orientation
// and degenerate inputs.
TEST(GeometryIntersections, LineCircleBothMatchesEachCrossingAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    LineGeometry line;
    CircleRecord circle;
  } cases[] = {
      {Line(-10, 0, 10, 0), Circle(0, 0, 5)},
      {Line(10, 0, -10, 0), Circle(0, 0, 5)},
      {Line(3, -10, 3, 10), Circle(0, 0, 5)},
      {Line(3, 10, 3, -10), Circle(0, 0, 5)},
      {Line(60, 20, 150, 75), Circle(100, 50, 30)},
      {Line(150.125, 75.5, 60.25, 20.75), Circle(100.5, 50.25, 30.0625)},
      {Line(-10, 5.0001, 10, 5.0001), Circle(0, 0, 5)},  // within the tangency band
      {Line(-10, 7, 10, 7), Circle(0, 0, 5)},            // misses
      {Line(0, 0, 10, 0), Circle(0, 0, 5)},              // starts at the centre
      {Line(-10, 0, 0, 0), Circle(0, 0, 5)},             // ends at the centre
      {Line(-4, 0, 4, 0), Circle(0, 0, 5)},              // inside
      {Line(-10, 1, 10, 3), Arc(0, 0, 5, 0, 4, 1)},
      {Line(-10, 1, 10, 3), Arc(0, 0, 5, 0, 4, -1)},
      {Line(-10, -1, 10, -3), Arc(0, 0, 5, 2, 6, 1)},
      {Line(0, 0, 0, 0), Circle(0, 0, 5)},
      {Line(-10, 0, 10, 0), Circle(0, 0, 0)},
      {Line(-10, 0, 10, 0), Circle(nan, 0, 5)},
      {Line(-10, 0, inf, 0), Circle(0, 0, 5)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (int32_t kind : {12, 13, 14}) {
      SCOPED_TRACE(testing::Message() << "case " << i << " kind " << kind);
      const LineGeometry& line = cases[i].line;
      const CircleRecord& circle = cases[i].circle;
      PointD both[2] = {PointD{-1, -1}, PointD{-1, -1}};
      // Starts at -1, which is neither answer, so a flag that the routine fails to write cannot
      // pass as a miss.
      int32_t found[2] = {-1, -1};
      IntersectLineWithCircleBoth(line, circle, kind, both, found);
      for (int32_t side = 0; side < 2; ++side) {
        PointD alone{-1, -1};
        // Slot 0 holds the crossing for +1 and slot 1 the one for -1.
        const int32_t which = side == 0 ? 1 : -1;
        // ASSERT, because the points are worth comparing only when both routines agree that there
        // is one.
        ASSERT_EQ(found[side],
                  IntersectLineWithCircle(line, circle, kind, which, &alone, nullptr, nullptr));
        if (found[side] == 0) continue;
        // bit_cast compares the raw bits, so even 0.0 against -0.0 counts as a difference, which
        // EXPECT_EQ on doubles would let through.
        EXPECT_EQ(std::bit_cast<uint64_t>(both[side].x), std::bit_cast<uint64_t>(alone.x));
        EXPECT_EQ(std::bit_cast<uint64_t>(both[side].y), std::bit_cast<uint64_t>(alone.y));
      }
    }
  }
}

// The selector names a side of the way from a's centre to b's: +1 is on the left as seen on
// screen. For radii 5 and centres 8 apart the crossings lie 4 along and sqrt(25 - 16) = 3 to the
// side, so going right +1 is (4, -3), the upper one. Swapping the circles turns the way round and
// with it the side.
TEST(GeometryIntersections, CircleCircleTable) {
  struct Case {
    const char* name;
    CircleRecord a, b;
    int32_t which;
    int32_t found;
    PointD point;
  };
  // In the arc rows the point is tested about each arc's own centre. Seen from (8, 0), the point
  // (4, -3) has a pseudo-angle between 4 and 5: outside 6 to 10 but inside 2 to 6. Orientation -1
  // on the second arc leaves the selector as it is. Circles with a common centre give no crossing,
  // even when they are identical.
  const Case cases[] = {
      {"two points, +1 is upper", Circle(0, 0, 5), Circle(8, 0, 5), +1, 1, {4, -3}},
      {"two points, -1 is lower", Circle(0, 0, 5), Circle(8, 0, 5), -1, 1, {4, 3}},
      {"swapping circles swaps sides", Circle(8, 0, 5), Circle(0, 0, 5), +1, 1, {4, 3}},
      {"vertical centres: +1 is left of downward", Circle(0, 0, 5), Circle(0, 8, 5), +1, 1, {3, 4}},
      {"apart", Circle(0, 0, 5), Circle(20, 0, 5), +1, 0, {}},
      {"one inside the other", Circle(0, 0, 10), Circle(1, 0, 2), +1, 0, {}},
      {"touching outside", Circle(0, 0, 5), Circle(10, 0, 5), +1, 1, {5, 0}},
      {"touching outside, other root", Circle(0, 0, 5), Circle(10, 0, 5), -1, 1, {5, 0}},
      {"touching inside", Circle(0, 0, 5), Circle(2, 0, 3), -1, 1, {5, 0}},
      {"concentric", Circle(0, 0, 5), Circle(0, 0, 3), +1, 0, {}},
      {"identical", Circle(1, 1, 5), Circle(1, 1, 5), -1, 0, {}},
      {"zero radius on the other", Circle(5, 0, 0), Circle(0, 0, 5), +1, 1, {5, 0}},
      {"two zero radii", Circle(5, 0, 0), Circle(0, 0, 0), +1, 0, {}},
      {"lower-half arc rejects the upper point",
       Arc(0, 0, 5, 0, 4, +1),
       Circle(8, 0, 5),
       +1,
       0,
       {}},
      {"lower-half arc keeps the lower point",
       Arc(0, 0, 5, 0, 4, +1),
       Circle(8, 0, 5),
       -1,
       1,
       {4, 3}},
      {"second arc checked too", Circle(0, 0, 5), Arc(8, 0, 5, 6, 10, -1), +1, 0, {}},
      {"second arc in range", Circle(0, 0, 5), Arc(8, 0, 5, 2, 6, -1), +1, 1, {4, -3}},
      {"NaN centre", Circle(kQuietNaN, 0, 5), Circle(8, 0, 5), +1, 0, {}},
      {"infinite radius", Circle(0, 0, kInf), Circle(8, 0, 5), +1, 0, {}},
      {"negative radius", Circle(0, 0, -5), Circle(8, 0, 5), +1, 0, {}},
      {"overflowing squares", Circle(0, 0, 1e200), Circle(1e200, 0, 1e200), +1, 0, {}},
  };
  for (const Case& c : cases) {
    PointD p{-99, -99};
    ASSERT_EQ(IntersectCircles(c.a, c.b, c.which, &p), c.found) << c.name;
    if (!c.found) {
      // On a miss the output must keep its old value, so a caller's point survives a failed call.
      EXPECT_EQ(p.x, -99) << c.name;  // untouched
      continue;
    }
    EXPECT_NEAR(p.x, c.point.x, 1e-12) << c.name;
    EXPECT_NEAR(p.y, c.point.y, 1e-12) << c.name;
  }
}

// Follows the line from its first point in its direction without an upper end and returns the
// nearest crossing with an edge. A crossing at the start itself does not count: from (0, 5) going
// right the answer is (10, 5).
TEST(GeometryIntersections, LineWithPolygonFindsTheFirstCrossingAhead) {
  const PointD square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The corners are not repeated at the end; the edge from (0, 10) back to (0, 0) is implied by
  // the count. The rectangle is the extent of the same square.
  const PolygonView polygon{square, 4, ShortRect{0, 0, 10, 10}};
  struct Case {
    const char* name;
    LineGeometry line;
    int32_t found;
    PointD point;
  };
  const Case cases[] = {
      {"from inside", Line(5, 5, 6, 5), 1, {10, 5}},
      {"from outside: the near side", Line(-5, 5, 0, 5), 1, {0, 5}},
      {"a line is taken as a ray; closing edge", Line(5, 5, 4, 5), 1, {0, 5}},
      {"starting on the boundary skips it", Line(0, 5, 1, 5), 1, {10, 5}},
      {"downward", Line(5, 5, 5, 20), 1, {5, 10}},
      {"steep: measured on y", Line(5, 5, 5.5, 0), 1, {5.5, 0}},
      {"through a corner", Line(5, 5, 6, 6), 1, {10, 10}},
      {"pointing away", Line(-5, 5, -6, 5), 0, {}},
      {"passing by", Line(-5, 20, 20, 20), 0, {}},
      {"no direction", Line(5, 5, 5, 5), 0, {}},
      {"NaN", Line(kQuietNaN, 5, 6, 5), 0, {}},
  };
  for (const Case& c : cases) {
    PointD p{-99, -99};
    ASSERT_EQ(IntersectLineWithPolygon(c.line, polygon, &p), c.found) << c.name;
    if (!c.found) continue;
    EXPECT_NEAR(p.x, c.point.x, 1e-12) << c.name;
    EXPECT_NEAR(p.y, c.point.y, 1e-12) << c.name;
  }
  // The screen rectangle is consulted first.
  const PolygonView undefined{square, 4, ShortRect::Empty()};
  // The corners are valid here, so only the empty rectangle can cause the miss.
  EXPECT_EQ(IntersectLineWithPolygon(Line(5, 5, 6, 5), undefined, nullptr), 0);
  const PolygonView none{nullptr, 4, ShortRect{0, 0, 10, 10}};
  // Null corners are refused even though the count says 4 and the rectangle is filled; one corner
  // alone, checked next, has no edge to cross.
  EXPECT_EQ(IntersectLineWithPolygon(Line(5, 5, 6, 5), none, nullptr), 0);
  const PolygonView single{square, 1, ShortRect{0, 0, 10, 10}};
  EXPECT_EQ(IntersectLineWithPolygon(Line(5, 5, 6, 5), single, nullptr), 0);
  // Repeated corners make edges of zero length, which have no direction to intersect. They must be
  // passed over without hiding the real edges beside them; the closing edge at x = 0 is still
  // found.
  const PointD repeated[] = {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}};
  const PolygonView withRepeats{repeated, 6, ShortRect{0, 0, 10, 10}};
  PointD p;
  ASSERT_EQ(IntersectLineWithPolygon(Line(5, 5, 4, 5), withRepeats, &p), 1);
  EXPECT_EQ(p.x, 0.0);
}

}  // namespace
}  // namespace vel
