// Circles and circle interiors: evaluators, screen geometry, hit tests,
// state transfer and the circular row of the path table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "construction_fixture.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/sketch/transfer_context.h"
#include "test_numbers.h"

namespace vel::testing {
namespace {

// Each test builds its objects through constraint rows, then reads the evaluated fields back or
// calls the static circle functions on them. Evaluation yields a centre, a real radius and a
// defined flag, from which come the rounded screen radius and 16-bit rectangle that the tests
// check by hand-worked numbers. A test that moves a parent or changes a value must evaluate the
// dependent object before reading it, so the calls run change, evaluate, check. The path tests
// reuse the same helpers and reach the circle through its path table row.
class CircleTest : public ConstructionFixture {
 protected:
  GObj* CircleAt(double cx, double cy, double r) {
    // The second point lies r to the right of the centre, so the evaluated radius is r. The
    // parents are new points on each call, so circles made here share none.
    return Build(ConstraintRow::CircleCenterPoint, {Pt(cx, cy), Pt(cx + r, cy)});
  }
  static const Circle& C(const GObj* obj) { return *AsCircle(obj); }
};

// The offset (3, 4) gives radius 5, and the rectangle is the centre plus and minus 5: 10 - 5 = 5
// up to 20 + 5 = 25.
TEST_F(CircleTest, CentreAndPoint) {
  GObj* c = Pt(10, 20);
  GObj* p = Pt(13, 24);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {c, p});
  ASSERT_EQ(circle->defined, 1);
  EXPECT_DOUBLE_EQ(C(circle).radius, 5);
  EXPECT_EQ(circle->screenRect, (ShortRect{5, 15, 15, 25}));
  // A radius of 0 leaves the circle undefined, not a defined dot. The next drag shows that this is
  // not permanent: one pixel of distance defines it again.
  Drag(p, 10, 20, {circle});  // onto the centre
  EXPECT_EQ(circle->defined, 0);
  Drag(p, 11, 20, {circle});
  EXPECT_EQ(circle->defined, 1);
  EXPECT_DOUBLE_EQ(C(circle).radius, 1);
}

TEST_F(CircleTest, CentreAndRadiusFromASegmentOrAValue) {
  GObj* seg = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(30, 40)});
  GObj* bySegment = Build(ConstraintRow::CircleCenterRadius, {Pt(100, 100), seg});
  ASSERT_EQ(bySegment->defined, 1);
  EXPECT_DOUBLE_EQ(C(bySegment).radius, 50);

  GObj* v = Value(2);
  GObj* byValue = Build(ConstraintRow::CircleCenterRadius, {Pt(100, 100), v});
  ASSERT_EQ(byValue->defined, 1);
  EXPECT_DOUBLE_EQ(C(byValue).radius, 2);  // pixels: no factor
  // The unit is applied when the circle is evaluated, so the change shows after Eval without
  // touching the value. Two centimetres at 100 pixels per inch are 2 * 100 / 2.54, about 78.74
  // pixels.
  sketch->defaults.lengthUnit = 1;         // centimetres
  Eval(byValue);
  EXPECT_DOUBLE_EQ(C(byValue).radius, 2 * 100 / 2.54);
  // Zero, negative, NaN and infinite radii each end in an undefined circle. The tests go through
  // the same value object, so every round needs its own Eval.
  for (double bad : {0.0, -2.0, kNaN, kInf}) {
    SetValue(v, bad);
    Eval(byValue);
    EXPECT_EQ(byValue->defined, 0) << bad;
  }
}

// The disc keeps the exact radius 7.6 but is drawn with 8, and the rectangle follows the rounded
// one: 50 - 8 = 42 and 60 + 8 = 68.
TEST_F(CircleTest, InteriorCopiesItsCircle) {
  GObj* circle = CircleAt(50, 60, 7.6);
  GObj* disc = Build(ConstraintRow::CircleInterior, {circle});
  ASSERT_EQ(disc->defined, 1);
  EXPECT_EQ(ClassOf(disc), ObjectClass::CircleInterior);
  EXPECT_DOUBLE_EQ(C(disc).radius, 7.6);
  EXPECT_EQ(C(disc).screenRadius, 8);
  EXPECT_EQ(disc->screenRect, (ShortRect{42, 52, 58, 68}));
}

// Two limits act in turn. The screen radius stops at 30000, then each rectangle edge saturates to
// 16 bits: -29000 - 10000 = -39000 becomes -32768, while -29000 + 10000 = -19000 fits and stays
// exact.
TEST_F(CircleTest, ScreenGeometryClampsAndSaturates) {
  GObj* big = CircleAt(0, 0, 40000);
  EXPECT_EQ(C(big).screenRadius, 30000);
  EXPECT_EQ(big->screenRect, (ShortRect{-30000, -30000, 30000, 30000}));
  GObj* far = CircleAt(-29000, 29000, 10000);
  EXPECT_EQ(far->screenRect, (ShortRect{-32768, 19000, -19000, 32767}));
  // Writing the field directly bypasses the evaluator, so it is the screen geometry step itself
  // that has to notice the NaN and clear the defined flag.
  AsCircle(far)->radius = kNaN;
  Circle::UpdateScreenGeometry(far);
  EXPECT_EQ(far->defined, 0);
}

TEST_F(CircleTest, OutlineHitAtAndBeyondThePickRadius) {
  GObj* circle = CircleAt(100, 100, 50);
  circle->lineWidth = 1;  // pen 1: a = 1, pick 4: hit for 45 <= d <= 55
  struct Case {
    int16_t x, y;
    int32_t hit;
  };
  // Both ends of the band count as hits: x = 145 is 45 from the centre and hits, 144 is 44 away
  // and misses. The vertical probes check the outer end the same way, with y = 45 at distance 55.
  for (Case c : {Case{145, 100, 1}, Case{144, 100, 0}, Case{155, 100, 1}, Case{156, 100, 0},
                 Case{100, 44, 0}, Case{100, 45, 1}, Case{100, 100, 0}}) {
    EXPECT_EQ(Circle::HitTest(*sketch, ScreenPoint{c.x, c.y}, circle), c.hit) << c.x << "," << c.y;
  }
  circle->lineWidth = 3;  // pen 5: a = 3, band 43..57
  EXPECT_EQ(Circle::HitTest(*sketch, ScreenPoint{157, 100}, circle), 1);
  EXPECT_EQ(Circle::HitTest(*sketch, ScreenPoint{158, 100}, circle), 0);
  // A circle smaller than the band is hit up to its centre.
  GObj* tiny = CircleAt(10, 10, 2);
  tiny->lineWidth = 1;
  // The reach of 5 exceeds the radius 2, so the band has no inner edge left and distance 0 is a
  // hit, unlike the centre of the large circle above.
  EXPECT_EQ(Circle::HitTest(*sketch, ScreenPoint{10, 10}, tiny), 1);
  EXPECT_EQ(HitTestCircleOutline(1, ScreenPoint{0, 0}, ScreenPoint{0, 0}, 10), 0);
}

// The comparison with the radius is strict: distance 49 hits and 50 does not. The centre hits
// here, though it misses on the outline.
TEST_F(CircleTest, InteriorHitIsStrictlyInside) {
  GObj* disc = Build(ConstraintRow::CircleInterior, {CircleAt(100, 100, 50)});
  EXPECT_EQ(CircleInterior::HitTest(*sketch, ScreenPoint{149, 100}, disc), 1);
  EXPECT_EQ(CircleInterior::HitTest(*sketch, ScreenPoint{150, 100}, disc), 0);
  EXPECT_EQ(CircleInterior::HitTest(*sketch, ScreenPoint{100, 100}, disc), 1);
}

// One function serves both objects and must tell them apart: a rectangle wholly inside touches the
// disc but not the outline. For a rectangle off to one side, its nearest point to the centre
// decides, as in 35^2 + 35^2 = 2450 against 50^2 = 2500.
TEST_F(CircleTest, MarqueeTests) {
  GObj* circle = CircleAt(100, 100, 50);
  GObj* disc = Build(ConstraintRow::CircleInterior, {circle});
  struct Case {
    ShortRect rect;
    int32_t circleHit, discHit;
  };
  const Case cases[] = {
      {{90, 90, 110, 110}, 0, 1},    // inside: the disc only
      {{140, 90, 200, 110}, 1, 1},   // across the outline
      {{149, 0, 300, 300}, 1, 1},    // beside the edge, within the radius
      {{150, 0, 300, 300}, 0, 0},    // at the radius: the open disc misses
      {{135, 135, 200, 200}, 1, 1},  // corner region: 35^2 * 2 < 2500
      {{135, 136, 200, 200}, 0, 0},  // 35^2 + 36^2 > 2500
      {{0, 0, 300, 300}, 1, 1},      // around it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Circle::HitTestRect(*sketch, &c.rect, circle), c.circleHit)
        << c.rect.left << "," << c.rect.top;
    EXPECT_EQ(Circle::HitTestRect(*sketch, &c.rect, disc), c.discHit)
        << c.rect.left << "," << c.rect.top;
  }
  const ShortRect empty;
  EXPECT_EQ(Circle::HitTestRect(*sketch, &empty, disc), 0);
}

TEST_F(CircleTest, TransferStateAndPointMap) {
  GObj* circle = CircleAt(10, 20, 30);
  std::vector<uint8_t> record(24);
  TransferEndpoint object;
  object.kind = kEndpointObject;
  object.object = circle->self;
  TransferEndpoint file;
  file.kind = kEndpointFile;
  file.position = record.data();
  file.size = 24;
  TransferContext write(*sketch);
  write.source = object;
  write.destination = file;
  ASSERT_EQ(Circle::TransferState(&write), kStatusOk);

  GObj* other = CircleAt(0, 0, 1);
  TransferContext read(*sketch);
  read.source = file;
  read.destination = object;
  // The endpoint is copied from the source object, so its object handle has to be redirected, or
  // the read would write back into the first circle.
  read.destination.object = other->self;
  EXPECT_EQ(Circle::TransferState(&read), kStatusOk);
  // Centre (10, 20) and radius 30 arrive from the record, and the rectangle matches without an
  // Eval, so the read refreshes the screen geometry itself.
  EXPECT_EQ(other->screenRect, (ShortRect{-20, -10, 40, 50}));
  // The size is checked in both directions with different answers: one byte short of 24 is
  // malformed, while 30 bytes get the long record status.
  read.source.size = 23;
  EXPECT_EQ(Circle::TransferState(&read), kStatusMalformed);
  std::vector<uint8_t> longer = record;
  longer.resize(30);
  read.source.position = longer.data();
  read.source.size = 30;
  EXPECT_EQ(Circle::TransferState(&read), kStatusLongRecord);

  // A map that mirrors and halves: the radius stays positive.
  auto mirror = [](const double* from, double* to, int32_t count, void*) {
    // With a count of 0 the map handles a single number instead of a coordinate pair. A radius of
    // 30 comes out as -15, and the test expects 15, so the sign must be dropped after mapping.
    if (count == 0) {
      to[0] = -from[0] / 2;
      return 1;
    }
    to[0] = -from[0] / 2;
    to[1] = from[1] / 2;
    return 1;
  };
  EXPECT_EQ(Circle::ApplyPointMap(*sketch, circle, other, nullptr, mirror), 1);
  EXPECT_DOUBLE_EQ(AsCircle(other)->cx, -5);
  EXPECT_DOUBLE_EQ(AsCircle(other)->radius, 15);
  EXPECT_EQ(other->screenRect, (ShortRect{-20, -5, 10, 25}));
}

TEST_F(CircleTest, ArcsReachTheIntersectionsThroughTheirReaders) {
  ObjectBasics basics;
  basics.classIndex = ToIndex(ObjectClass::Arc);
  basics.genus = ToIndex(Genus::Arc);
  GObj* arc =
      CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  ASSERT_NE(arc, nullptr);
  arc->defined = 1;
  CircleRecord record;
  EXPECT_FALSE(GetCircleRecord(*sketch, arc, &record));  // a straight arc has no circle

  // A degenerate arc whose chord runs from (0, -10) to (0, 10).
  ProgramModules().Hooks<LineGeometrySources>().Replace(
      &LineGeometrySources::arc,
      +[](const GObj*, LineGeometry* out, int32_t* kind, int32_t* chord) {
        // This reader ignores the object it is given and answers with a fixed vertical chord,
        // marked as a segment. The horizontal line y = 3 therefore crosses it at (0, 3), between
        // its ends.
        LineGeometry::Set(PointD{0, -10}, PointD{0, 10}, out);
        *kind = kLineKindSegment;
        *chord = 1;
        return true;
      });
  GObj* line = Build(ConstraintRow::Line, {Pt(-5, 3), Pt(5, 3)});
  GObj* p = Build(ConstraintRow::IntersectLineCircle1, {line, arc});
  ASSERT_EQ(p->defined, 1);
  EXPECT_DOUBLE_EQ(Pos(p).x, 0);
  EXPECT_DOUBLE_EQ(Pos(p).y, 3);
  // With a circle: the chord meets it at (0, -5) and (0, 5).
  GObj* circle = CircleAt(0, 0, 5);
  // On the chord x is 0, so a radius of 5 leaves y = -5 or 5. The first row takes the crossing
  // nearer the chord's start at (0, -10), the second the other.
  GObj* q13 = Build(ConstraintRow::IntersectCircles1, {arc, circle});
  GObj* q14 = Build(ConstraintRow::IntersectCircles2, {arc, circle});
  ASSERT_EQ(q13->defined, 1);
  ASSERT_EQ(q14->defined, 1);
  EXPECT_NEAR(Pos(q13).y, -5, 1e-12);
  EXPECT_NEAR(Pos(q14).y, 5, 1e-12);
  // The line crosses the chord at a single point, so p, built by the first row, also matches when
  // asked for the second row with the arc named before the line.
  EXPECT_TRUE(
      MatchesIntersection(*sketch, ToIndex(ConstraintRow::IntersectLineCircle2), arc, p, line));
}

class CirclePathTest : public CircleTest {
 protected:
  const PathClass& Row() { return *GetPathClass(kPathCircle); }
};

// Screen y grows downwards, so a quarter turn subtracts the radius: 100 - 10 = 90. Normalized
// values count whole turns, which are dropped: 1.25 and -0.75 both land on 0.25.
TEST_F(CirclePathTest, PointsByAngleAndNormalizedValue) {
  GObj* circle = CircleAt(100, 100, 10);
  PointD p{};
  int32_t defined = 0;
  Row().PointAtParameter(*sketch, circle, kHalfPi, &p, &defined);
  EXPECT_EQ(defined, 1);
  EXPECT_NEAR(p.x, 100, 1e-9);
  EXPECT_NEAR(p.y, 90, 1e-9);  // above the centre on screen

  PointD quarter{};
  PointD wrapped{};
  int32_t status = -1;
  const double v1 = 0.25;
  const double v2 = 1.25;
  const double v3 = -0.75;
  Row().PointAtNormalized(*sketch, circle, &v1, &status, &quarter);
  EXPECT_EQ(status, kPathPointDefined);
  Row().PointAtNormalized(*sketch, circle, &v2, &status, &wrapped);
  EXPECT_EQ(wrapped.x, quarter.x);
  EXPECT_EQ(wrapped.y, quarter.y);
  Row().PointAtNormalized(*sketch, circle, &v3, &status, &wrapped);
  EXPECT_NEAR(wrapped.y, quarter.y, 1e-9);
  const double nan = kNaN;
  Row().PointAtNormalized(*sketch, circle, &nan, &status, &wrapped);
  EXPECT_EQ(status, kPathPointUndefined);
  Row().PointAtNormalized(*sketch, circle, nullptr, &status, &wrapped);
  // A null value gives the fixed pair (0, 1), which does not lie on this circle.
  EXPECT_EQ(wrapped.x, 0);
  EXPECT_EQ(wrapped.y, 1);
}

TEST_F(CirclePathTest, NearestPointAndItsStoredPair) {
  GObj* circle = CircleAt(100, 100, 10);
  struct Case {
    PointD p;
    double theta;
    PointD nearest;
  };
  // Angles are brought into the non-negative turn, so straight below is 3/4 of a turn and not
  // -1/4. The centre has no direction and falls back to angle 0, the rightmost point (110, 100).
  const Case cases[] = {
      {{130, 100}, 0, {110, 100}},           {{100, 40}, kHalfPi, {100, 90}},
      {{100, 130}, 3 * kHalfPi, {100, 110}},  // below: reported in [0, 2 pi)
      {{90, 100}, kPi, {90, 100}},           {{100, 100}, 0, {110, 100}},  // at the centre
  };
  for (const Case& c : cases) {
    PointD nearest{};
    double theta = -1;
    uint32_t stored[4] = {};
    Row().NearestPoint(*sketch, circle, c.p, &nearest, &theta, stored);
    EXPECT_NEAR(theta, c.theta, 1e-12) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(nearest.x, c.nearest.x, 1e-9);
    EXPECT_NEAR(nearest.y, c.nearest.y, 1e-9);
    // The stored pair is the cosine and sine, each a double spread over two 32-bit words. It holds
    // no radius or centre, so it stays valid when the circle moves or grows.
    EXPECT_NEAR(LoadParameterDouble(stored), std::cos(c.theta), 1e-12);
    EXPECT_NEAR(LoadParameterDouble(stored + 2), std::sin(c.theta), 1e-12);
    double normalized = -1;
    Row().NormalizedParameterOf(*sketch, circle, c.p, &nearest, &normalized);
    EXPECT_NEAR(normalized, c.theta / kTwoPi, 1e-12);
  }
}

TEST_F(CirclePathTest, SamplingLengthsAndSpans) {
  GObj* circle = CircleAt(50, 50, 10);
  std::vector<std::pair<double, std::pair<PointD, PointD>>> seen;
  // The vector travels through the user pointer, and both entries of pt are copied out: the
  // position first, then the tangent.
  auto record = [](void* user, double t, const PointD* pt, int32_t) {
    static_cast<decltype(seen)*>(user)->push_back({t, {pt[0], pt[1]}});
  };
  Row().Sample(*sketch, circle, 4, 0, 0, record, &seen);
  ASSERT_EQ(seen.size(), 4u);
  // Four samples step by a quarter turn from 0, and the closing angle 2 pi is not sampled, since
  // it would repeat the first point.
  const PointD expected[4] = {{60, 50}, {50, 40}, {40, 50}, {50, 60}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(seen[i].first, i * kTwoPi / 4, 1e-12);
    EXPECT_NEAR(seen[i].second.first.x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(seen[i].second.first.y, expected[i].y, 1e-9) << i;
  }
  // Tangent at theta 0 is (0, -r): counter-clockwise on the screen.
  EXPECT_NEAR(seen[0].second.second.x, 0, 1e-12);
  EXPECT_NEAR(seen[0].second.second.y, -10, 1e-12);
  seen.clear();
  Row().Sample(*sketch, circle, 0, 0, 0, record, &seen);
  EXPECT_TRUE(seen.empty());

  double length = 0;
  // The length is radius times the angle difference: 10 * (1 - 2) = -10.
  Row().LengthBetween(*sketch, circle, 2, 1, &length);
  EXPECT_DOUBLE_EQ(length, -10);  // signed
  double range[2] = {};
  int32_t reversed = -1;
  // Going directly from 0.1 to 6.2 covers 6.1 radians, more than half a turn, so the span runs the
  // other way through angle 0 and measures about 0.183 * 10 = 1.83.
  EXPECT_EQ(Row().SpanBetween(*sketch, circle, 0.1, 6.2, range, &length, &reversed), 1);
  EXPECT_NEAR(length, (kTwoPi - 6.1) * 10, 1e-9);
  EXPECT_EQ(reversed, 0);  // 0.1 < 6.2 gives 1, inverted for the shorter way
  EXPECT_DOUBLE_EQ(range[1], kTwoPi);
  double low = -1;
  double high = -1;
  Row().ParameterRange(*sketch, circle, nullptr, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, kTwoPi);
}

TEST_F(CirclePathTest, PointOnACircleFollowsItAndMovesAlongIt) {
  GObj* centre = Pt(100, 100);
  GObj* rim = Pt(110, 100);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {centre, rim});
  uint32_t pair[4] = {};
  Row().EncodeParameter(*sketch, circle, kHalfPi, pair);
  GObj* p = Build(ConstraintRow::PointOnPath, {circle},
                  Params({LoadParameterDouble(pair), LoadParameterDouble(pair + 2)}));
  ASSERT_EQ(p->defined, 1);
  EXPECT_NEAR(Pos(p).y, 90, 1e-9);
  Drag(centre, 200, 100, {});
  // The circle is listed with the second drag, when both points are in place and the radius is 10
  // again. The point on it is evaluated after that, because it reads the circle's new state.
  Drag(rim, 210, 100, {circle});
  Eval(p);
  EXPECT_NEAR(Pos(p).x, 200, 1e-9);
  EXPECT_NEAR(Pos(p).y, 90, 1e-9);
  // Moving the point projects it back onto the circle.
  Point::MoveTo(*sketch, p, 1, nullptr, false, 250, 100);
  EXPECT_NEAR(Pos(p).x, 210, 1e-9);
  EXPECT_NEAR(Pos(p).y, 100, 1e-9);
  uint32_t count = 0;
  // Projecting (250, 100) gives angle 0, whose cosine is 1. The move has to rewrite the stored
  // parameters too, or the next evaluation would put the point back at the top.
  EXPECT_NEAR(LoadParameterDouble(sketch->heap.GetBlockData(p->params, &count)), 1, 1e-12);
}

TEST_F(CirclePathTest, RandomPointsPreferTheView) {
  // Only a third of the circle is inside the view.
  GObj* circle = CircleAt(-50, 300, 100);
  const ShortRect view{0, 0, 800, 600};
  // A fixed seed makes the draws repeatable. The circle spans x from -150 to 50, so a single
  // unchecked draw would often fall left of the view.
  SetInteriorColorSeed(11);
  for (int i = 0; i < 10; ++i) {
    double theta = -1;
    uint32_t stored[4] = {};
    PointD p{};
    Row().RandomPoints(*sketch, circle, 1, &view, stored, &theta, &p);
    EXPECT_GE(theta, 0);
    EXPECT_LE(theta, kTwoPi);
    EXPECT_DOUBLE_EQ(LoadParameterDouble(stored), std::cos(theta));
    EXPECT_GE(p.x, -0.5);  // found inside within 26 draws
  }
  // Off screen: exactly one draw.
  GObj* away = CircleAt(5000, 5000, 10);
  SetInteriorColorSeed(42);
  double theta = -1;
  Row().RandomPoints(*sketch, away, 1, &view, nullptr, &theta, nullptr);
  uint32_t seed = 42;
  // This repeats one generator step in 32-bit arithmetic that wraps, then scales 15 bits to a full
  // turn. Any further draw would advance the seed and give another angle, so equality proves there
  // was one.
  seed = seed * 1103515245u + 12345u;
  EXPECT_DOUBLE_EQ(theta, ((seed >> 16) & 0x7fff) * kTwoPi / 32767);
}

}  // namespace
}  // namespace vel::testing
