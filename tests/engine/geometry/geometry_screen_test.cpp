/*
 * Checks the screen geometry helpers against small tables of hand-worked cases: rounding to 16-bit
 * coordinates, segment crossings, segments against rectangles, points in polygons and clipping a
 * line to a rectangle. The rounding is also compared with a plain reference formula over many
 * values. Borders, degenerate shapes and the ends of the 16-bit range get most of the attention,
 * since rounding and overflow go wrong there first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/geometry/screen_tests.h"

namespace vel {
namespace {

ScreenPoint S(int16_t x, int16_t y) {
  return ScreenPoint{x, y};
}

// Halves go up, not away from zero: -2.5 + 0.5 is -2, while -0.5001 + 0.5 lies just below zero and
// gives -1. The limit is 30000, inside the int16_t range, and NaN gives 0.
TEST(GeometryScreen, ToScreenCoordinateRoundsHalfUpAndClamps) {
  const struct {
    double in;
    int16_t out;
  } cases[] = {
      {0.0, 0},
      {2.5, 3},
      {-2.5, -2},
      {2.4999, 2},
      {-0.5, 0},
      {-0.5001, -1},
      {29999.6, 30000},
      {40000, 30000},
      {-1e300, -30000},
      {1e300, 30000},
      {std::numeric_limits<double>::infinity(), 30000},
      {-std::numeric_limits<double>::infinity(), -30000},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ToScreenCoordinate(c.in), c.out) << c.in;
}

// The inline rounding must give exactly what floor(v + 0.5) and the clamp
// give, around every half-integer and at the limits.
TEST(GeometryScreen, ToScreenCoordinateMatchesFloorAndClamp) {
  auto reference = [](double v) -> int16_t {
    // NaN passes through floor and clamp unchanged, and converting it to an integer is undefined,
    // so it is answered first.
    if (std::isnan(v)) return 0;
    return static_cast<int16_t>(std::clamp(std::floor(v + 0.5), -30000.0, 30000.0));
  };
  std::vector<double> values = {0.0,
                                -0.0,
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                1e300,
                                -1e300};
  // Three steps beyond 30000 on both sides take in the clamp. The neighbours of a half matter
  // because the sum itself rounds: the double just below 0.5 plus 0.5 gives 1.0, so the reference
  // answers 1, not 0.
  for (int32_t k = -30003; k <= 30003; ++k) {
    const double half = k + 0.5;
    for (double v : {half, std::nextafter(half, -1e9), std::nextafter(half, 1e9),
                     static_cast<double>(k), k + 0.25, k - 0.25}) {
      values.push_back(v);
    }
  }
  // The fixed seed makes a failing value come up again on the next run.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(-40000.0, 40000.0);
  for (int i = 0; i < 100000; ++i) values.push_back(spread(random));
  for (double v : values) ASSERT_EQ(ToScreenCoordinate(v), reference(v)) << v;
}

// Touching counts as a hit, also for a segment of zero length. In the extreme case the differences
// reach 65535 and their products exceed 32 bits, so narrower arithmetic would give a wrong sign.
TEST(GeometryScreen, ShortSegmentsIntersectCountsEndPoints) {
  const struct {
    const char* name;
    ScreenPoint a0, a1, b0, b1;
    int32_t hit;
  } cases[] = {
      {"crossing", S(0, 0), S(10, 10), S(0, 10), S(10, 0), 1},
      {"T junction", S(0, 0), S(10, 0), S(5, 0), S(5, 10), 1},
      {"ends touch", S(0, 0), S(10, 0), S(10, 0), S(20, 5), 1},
      {"collinear overlap", S(0, 0), S(10, 0), S(5, 0), S(15, 0), 1},
      {"collinear apart", S(0, 0), S(10, 0), S(11, 0), S(15, 0), 0},
      {"parallel", S(0, 0), S(10, 0), S(0, 1), S(10, 1), 0},
      {"near miss", S(0, 0), S(10, 0), S(5, 1), S(6, 10), 0},
      {"point segment on the other", S(3, 3), S(3, 3), S(0, 0), S(6, 6), 1},
      {"extreme coordinates", S(-32768, -32768), S(32767, 32767), S(-32768, 32767),
       S(32767, -32768), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortSegmentsIntersect(c.a0, c.a1, c.b0, c.b1), c.hit) << c.name;
    // Also reverses the direction of the second segment, so neither the order of the pair nor that
    // of the ends may matter.
    EXPECT_EQ(ShortSegmentsIntersect(c.b1, c.b0, c.a0, c.a1), c.hit) << c.name << " swapped";
  }
}

TEST(GeometryScreen, SegmentHitsShortRect) {
  const ShortRect rect{0, 0, 10, 10};
  EXPECT_TRUE(SegmentHitsShortRect(rect, S(5, 5), S(50, 50)));  // an end inside
  EXPECT_TRUE(SegmentHitsShortRect(rect, S(-5, 5), S(15, 5)));  // straight through
  // This segment meets the rectangle in the single point (0, 0).
  EXPECT_TRUE(SegmentHitsShortRect(rect, S(-5, 5), S(5, -5)));  // grazes the corner
  // Stops one pixel above the border; the next case goes one pixel further and hits.
  EXPECT_TRUE(SegmentHitsShortRect(rect, S(10, -5), S(10, -1)) == 0);
  EXPECT_TRUE(SegmentHitsShortRect(rect, S(10, -5), S(10, 0)));  // ends on the border
  // At x = 0 the segment is at y = 11, one pixel below the corner at 10.
  EXPECT_FALSE(SegmentHitsShortRect(rect, S(-5, 6), S(5, 16)));  // passes the corner by
  EXPECT_FALSE(SegmentHitsShortRect(rect, S(20, 20), S(30, 0)));
  EXPECT_FALSE(SegmentHitsShortRect(ShortRect::Empty(), S(-5, 5), S(15, 5)));
}

TEST(GeometryScreen, PointInShortPolygonUsesHalfOpenEdges) {
  // Left and top edges belong to the square, right and bottom edges do not, so squares sharing an
  // edge would not both claim a point on it.
  const ScreenPoint square[] = {S(0, 0), S(10, 0), S(10, 10), S(0, 10)};
  const struct {
    ScreenPoint p;
    int32_t inside;
  } squareCases[] = {
      {S(5, 5), 1}, {S(15, 5), 0}, {S(-1, 5), 0}, {S(0, 5), 1},   {S(10, 5), 0},
      {S(5, 0), 1}, {S(5, 10), 0}, {S(0, 0), 1},  {S(10, 10), 0},
  };
  for (const auto& c : squareCases) {
    EXPECT_EQ(PointInShortPolygon(c.p, square, 4), c.inside) << c.p.x << "," << c.p.y;
  }
  // A scan row through a vertex counts it once.
  const ScreenPoint triangle[] = {S(0, 0), S(10, 5), S(0, 10)};
  EXPECT_TRUE(PointInShortPolygon(S(5, 5), triangle, 3));
  EXPECT_FALSE(PointInShortPolygon(S(-5, 5), triangle, 3));
  EXPECT_FALSE(PointInShortPolygon(S(15, 5), triangle, 3));
  // A notch whose tip lies on the scan row.
  const ScreenPoint notched[] = {S(0, 0), S(10, 0), S(10, 10), S(5, 5), S(0, 10)};
  EXPECT_TRUE(PointInShortPolygon(S(2, 5), notched, 5));
  EXPECT_TRUE(PointInShortPolygon(S(7, 5), notched, 5));
  EXPECT_FALSE(PointInShortPolygon(S(5, 8), notched, 5));
  EXPECT_FALSE(PointInShortPolygon(S(-2, 5), notched, 5));
  EXPECT_FALSE(PointInShortPolygon(S(12, 5), notched, 5));
  // Self-crossing bow tie: even-odd.
  const ScreenPoint bow[] = {S(0, 0), S(10, 10), S(10, 0), S(0, 10)};
  // To the right of (2, 5) lie three crossings, an odd number, so it is inside. To the right of
  // (5, 1) lie two, so it is outside.
  EXPECT_TRUE(PointInShortPolygon(S(2, 5), bow, 4));
  EXPECT_FALSE(PointInShortPolygon(S(5, 1), bow, 4));
  // Extreme coordinates do not overflow.
  const ScreenPoint huge[] = {S(-32768, -32768), S(32767, -32768), S(32767, 32767),
                              S(-32768, 32767)};
  EXPECT_TRUE(PointInShortPolygon(S(0, 0), huge, 4));
  EXPECT_TRUE(PointInShortPolygon(S(32766, 32766), huge, 4));
  // Too few vertices.
  EXPECT_FALSE(PointInShortPolygon(S(5, 5), square, 2));
  EXPECT_FALSE(PointInShortPolygon(S(5, 5), nullptr, 4));
  EXPECT_FALSE(PointInShortPolygon(S(5, 5), square, -3));
}

TEST(GeometryScreen, ClipLineToRectFindsTheExitPoint) {
  const ShortRect clip{-20000, -20000, 20000, 20000};
  const struct {
    const char* name;
    double slope;
    PointD start, end;
    int32_t onRect;
    ScreenPoint point;
  } cases[] = {
      {"diagonal to the corner", 1.0, {0, 0}, {1, 1}, 1, S(20000, 20000)},
      {"shallow: right edge", 0.5, {0, 0}, {2, 1}, 1, S(20000, 10000)},
      {"steep: bottom edge", 2.0, {0, 0}, {1, 2}, 1, S(10000, 20000)},
      {"leftward", 0.0, {0, 0}, {-1, 0}, 1, S(-20000, 0)},
      {"upward vertical ignores the slope", 123.0, {7, 0}, {7, -5}, 1, S(7, -20000)},
      {"rounded", 0.25, {0.4, 0.4}, {4.4, 1.4}, 1, S(20000, 5000)},
      {"from outside, the far side", 5.0, {30000, 30000}, {30001, 30005}, 1, S(20000, -20000)},
      {"missing", 30.0, {30000, 0}, {30001, 30}, 0, S(30000, 20000)},
  };
  // The slope and the two points are given separately. For a vertical line the points decide and
  // the slope of 123 is ignored. In the missing case the point is written all the same: at y =
  // 20000 the line is at x = 30666.7, which the coordinate clamp turns into 30000.
  for (const auto& c : cases) {
    ScreenPoint p{-1, -1};
    EXPECT_EQ(ClipLineToRect(c.slope, clip, c.start, c.end, &p), c.onRect) << c.name;
    EXPECT_EQ(p.x, c.point.x) << c.name;
    EXPECT_EQ(p.y, c.point.y) << c.name;
  }
  ScreenPoint p;
  // Equal start and end points give no side to leave by, so the result is 0 even though the start
  // lies inside the rectangle.
  EXPECT_EQ(ClipLineToRect(0.0, clip, PointD{3, 3}, PointD{3, 3}, &p), 0);  // no direction
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ClipLineToRect(nan, clip, PointD{nan, 0}, PointD{1, 1}, &p), 0);
  EXPECT_EQ(ClipLineToRect(1.0, ShortRect::Empty(), PointD{0, 0}, PointD{1, 1}, &p), 0);
}

}  // namespace
}  // namespace vel
