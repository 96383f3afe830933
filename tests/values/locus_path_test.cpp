// A locus of a point as a path: points on it, its parameter at both scales,
// nearest points, lengths, sampling, random points, segments and the
// crossings of two plots.
#include "values/locus_path.h"

#include <cmath>
#include <vector>

#include "engine/base/constants.h"
#include "engine/geometry/general_intersection.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "locus_test_support.h"

namespace vel::testing {
namespace {

constexpr double kWholeTurn = 6.2831853071796;

class LocusPathTest : public LocusFixture {
 protected:
  // The circle locus: the midpoint of a driver on a circle about (400, 300)
  // of radius 100 and (400, 100), round (400, 200) at radius 50, closed.
  Locus* CircleLocus(int32_t count = 100) {
    GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(400, 300), Pt(500, 300)});
    driver = Build(ConstraintRow::PointOnPath, {circle}, Params({1.0, 0.0}));
    GObj* segment = Build(ConstraintRow::Segment, {driver, Pt(400, 100)});
    GObj* traced = Build(ConstraintRow::Midpoint, {segment});
    LocusSetup setup;
    setup.min = 0;
    setup.max = kWholeTurn;
    setup.count = count;
    setup.mode = kDomainClosed;
    return MakeLocus(ConstraintRow::Locus, {traced, circle, driver, segment, traced}, setup);
  }
  // An open locus: from (150, 200) to (250, 200), the midpoint of a driver
  // on a segment and (200, 300).
  Locus* SegmentLocus(int32_t count = 21) {
    GObj* path = Build(ConstraintRow::Segment, {Pt(100, 100), Pt(300, 100)});
    driver = Build(ConstraintRow::PointOnPath, {path}, Params({0.5}));
    GObj* segment = Build(ConstraintRow::Segment, {driver, Pt(200, 300)});
    GObj* traced = Build(ConstraintRow::Midpoint, {segment});
    LocusSetup setup;
    setup.count = count;
    return MakeLocus(ConstraintRow::Locus, {traced, path, driver, segment, traced}, setup);
  }
  static const PathClass* Row() { return GetPathClass(kPathLocus); }
  static PointD OnCircle(double u) {
    return PointD{400 + 50 * std::cos(u * kWholeTurn), 200 - 50 * std::sin(u * kWholeTurn)};
  }

  GObj* driver = nullptr;
};

TEST_F(LocusPathTest, PointOnAClosedLocusWrapsItsParameter) {
  Locus* locus = CircleLocus();
  GObj* p = Build(ConstraintRow::PointOnPath, {locus}, Params({1.2}));
  ASSERT_EQ(p->defined, 1);
  EXPECT_NEAR(Pos(p).x, OnCircle(0.2).x, 1e-9);
  EXPECT_NEAR(Pos(p).y, OnCircle(0.2).y, 1e-9);
  EXPECT_DOUBLE_EQ(Pos(driver).x, 500);  // the locus' driver stays
}

TEST_F(LocusPathTest, PointAtNormalized) {
  Locus* closed = CircleLocus();
  Locus* open = SegmentLocus();
  BuiltSystem s = System(30);
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {Function("x ^ 2"), s.system}, -2, 2, 41);
  struct Case {
    const char* name;
    Locus* locus;
    double u;
    int32_t status;
    PointD point;
  };
  const Case cases[] = {
      {"closed wraps", closed, 1.25, kPathPointDefined, OnCircle(0.25)},
      {"closed wraps below 0", closed, -0.75, kPathPointDefined, OnCircle(0.25)},
      {"open inside", open, 0.25, kPathPointDefined, {175, 200}},
      {"open beyond the end", open, 1.25, kPathPointOutside, {}},
      {"open before the start", open, -0.01, kPathPointOutside, {}},
      // Plots take the driver value itself.
      {"plot by value", plot, 1.0, kPathPointDefined, {430, 270}},
      {"plot beyond its domain", plot, 3.0, kPathPointOutside, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t status = -1;
    PointD p{};
    Row()->PointAtNormalized(*sketch, c.locus, &c.u, &status, &p);
    EXPECT_EQ(status, c.status);
    if (status == kPathPointDefined) {
      EXPECT_NEAR(p.x, c.point.x, 1e-9);
      EXPECT_NEAR(p.y, c.point.y, 1e-9);
    }
  }
  // Without a parameter: the domain.
  int32_t status = -1;
  PointD domain{};
  Row()->PointAtNormalized(*sketch, plot, nullptr, &status, &domain);
  EXPECT_EQ(status, kPathPointDefined);
  EXPECT_EQ(domain.x, -2);
  EXPECT_EQ(domain.y, 2);
}

TEST_F(LocusPathTest, NearestPointIsRefinedBetweenTheSamples) {
  Locus* locus = CircleLocus(24);
  const auto distance = [](PointD a, PointD b) { return std::hypot(a.x - b.x, a.y - b.y); };
  // Two pixels out at 1 radian, between the samples at 0.785 and 1.047:
  // the circle is nearest on the same ray.
  const PointD target{400 + 52 * std::cos(1.0), 200 - 52 * std::sin(1.0)};
  PointD nearest{};
  double u = 0.0;
  uint32_t stored[2] = {};
  Row()->NearestPoint(*sketch, locus, target, &nearest, &u, stored);
  EXPECT_LT(distance(nearest, OnCircle(1.0 / kWholeTurn)), 0.3);
  EXPECT_LT(distance(nearest, target), distance(OnCircle(4 / 24.0), target) - 0.5);
  EXPECT_NEAR(u, 1.0 / kWholeTurn, 1e-3);
  EXPECT_EQ(LoadParameterDouble(stored), u);
  EXPECT_DOUBLE_EQ(Pos(driver).x, 500);
  // Across the closing seam: just below the start, near u = 1.
  const PointD below{400 + 51 * std::cos(-0.1), 200 - 51 * std::sin(-0.1)};
  Row()->NearestPoint(*sketch, locus, below, &nearest, &u, nullptr);
  EXPECT_LT(distance(nearest, OnCircle(-0.1 / kWholeTurn)), 0.3);
  EXPECT_NEAR(u, 1 - 0.1 / kWholeTurn, 1e-3);
}

TEST_F(LocusPathTest, NormalizedParameterOfAPlotIsItsDriverValue) {
  BuiltSystem s = System(30);
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {Function("x"), s.system}, -2, 2, 41);
  double value = 0.0;
  PointD nearest{};
  // (1, 2) in units: the line y = x is nearest at x = 1.5.
  Row()->NormalizedParameterOf(*sketch, plot, PointD{430, 240}, &nearest, &value);
  EXPECT_NEAR(value, 1.5, 1e-9);
  EXPECT_NEAR(nearest.x, 445, 1e-9);
  Locus* locus = SegmentLocus();
  Row()->NormalizedParameterOf(*sketch, locus, PointD{175, 150}, &nearest, &value);
  EXPECT_NEAR(value, 0.25, 1e-9);
}

TEST_F(LocusPathTest, LengthsAndSpans) {
  Locus* open = SegmentLocus();
  double length = 0.0;
  // Whole segments: those whose end sample lies between the parameters.
  Row()->LengthBetween(*sketch, open, 0.76, 0.26, &length);
  EXPECT_NEAR(length, 50, 1e-9);
  double range[2] = {};
  int32_t reversed = -1;
  EXPECT_EQ(Row()->SpanBetween(*sketch, open, 0.81, 0.21, range, &length, &reversed), 1);
  EXPECT_NEAR(length, 60, 1e-9);
  EXPECT_EQ(reversed, 1);  // the first parameter is the larger
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(range[1], 1);
  // A segment holding both ends gets its share: 0.01 of 100 pixels.
  Row()->LengthBetween(*sketch, open, 0.51, 0.52, &length);
  EXPECT_NEAR(length, 1, 1e-9);

  Locus* closed = CircleLocus(100);
  const double loop = 100 * 2 * 50 * std::sin(kWholeTurn / 200);  // the polygon's perimeter
  Row()->LengthBetween(*sketch, closed, 0, 1, &length);
  EXPECT_NEAR(length, loop, 1e-6);
  // The shorter way round: 0.905 to 0.105 through the end is 0.2 of the
  // loop.
  Row()->SpanBetween(*sketch, closed, 0.105, 0.905, range, &length, &reversed);
  EXPECT_NEAR(length, 0.2 * loop, 1e-6);
  EXPECT_EQ(reversed, 0);  // going up from 0.105 to 0.905 is the longer way
  Row()->SpanBetween(*sketch, closed, 0.905, 0.105, range, &length, &reversed);
  EXPECT_NEAR(length, 0.2 * loop, 1e-6);
  EXPECT_EQ(reversed, 1);
}

struct Recorded {
  std::vector<double> parameters;
  std::vector<PointD> points;
  std::vector<int32_t> defined;
};

void RecordPoint(void* user, double parameter, const PointD* pt, int32_t defined) {
  auto* r = static_cast<Recorded*>(user);
  r->parameters.push_back(parameter);
  r->points.push_back(pt[0]);
  r->defined.push_back(defined);
}

TEST_F(LocusPathTest, SamplingRunsInBatchesOverTheWholeParameter) {
  Locus* closed = CircleLocus();
  Recorded r;
  Row()->Sample(*sketch, closed, 130, 0, 1, &RecordPoint, &r);
  ASSERT_EQ(r.parameters.size(), 130u);
  for (size_t k = 0; k < 130; ++k) {
    // A closed locus does not repeat its first point.
    EXPECT_DOUBLE_EQ(r.parameters[k], k / 130.0);
    EXPECT_NEAR(r.points[k].x, OnCircle(k / 130.0).x, 1e-9);
    EXPECT_EQ(r.defined[k], 1);
  }
  EXPECT_DOUBLE_EQ(Pos(driver).x, 500);
  Locus* open = SegmentLocus();
  Recorded s;
  Row()->Sample(*sketch, open, 70, 0, 1, &RecordPoint, &s);
  ASSERT_EQ(s.parameters.size(), 70u);
  EXPECT_EQ(s.parameters.back(), 1.0);
  EXPECT_NEAR(s.points.back().x, 250, 1e-9);
}

TEST_F(LocusPathTest, RandomPointsPreferTheVisibleRectangle) {
  Locus* locus = CircleLocus();
  const ShortRect visible{420, 150, 460, 200};  // the upper right of the circle
  double u = 0.0;
  PointD p{};
  uint32_t stored[2] = {};
  SetInteriorColorSeed(12345);
  Row()->RandomPoints(*sketch, locus, 1, &visible, stored, &u, &p);
  EXPECT_TRUE(ShortRect::ContainsPoint(visible, static_cast<int32_t>(std::floor(p.x + 0.5)),
                                       static_cast<int32_t>(std::floor(p.y + 0.5))));
  EXPECT_EQ(LoadParameterDouble(stored), u);
  // An undefined locus draws once and never tests the rectangle.
  locus->defined = 0;
  SetInteriorColorSeed(777);
  const double first = NextRandom15() / 32767.0;
  const int32_t second = NextRandom15();
  SetInteriorColorSeed(777);
  Row()->RandomPoints(*sketch, locus, 1, &visible, nullptr, &u, &p);
  EXPECT_EQ(u, first);
  EXPECT_EQ(NextRandom15(), second);
}

TEST_F(LocusPathTest, SegmentWalkSkipsStraightSamplesAndClosesTheLoop) {
  Locus* locus = CircleLocus(8);
  // Hand-made states: a run of 0..3 with 2 skippable, a gap at 4, a run
  // 5..7 that the first sample continues.
  const int32_t states[] = {kSampleJoined, kSampleJoined,   kSampleStraight, kSampleJoined,
                            kSampleNone,   kSampleRunStart, kSampleJoined,   kSampleJoined};
  for (int32_t k = 0; k < 8; ++k) locus->PointSample(k)->state = states[k];
  std::vector<std::pair<int32_t, int32_t>> segments;
  LocusPath::SegmentWalk(
      locus,
      [](void* user, const LocusSegment& s) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(user)->emplace_back(s.first,
                                                                                   s.second);
      },
      &segments);
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {0, 1}, {1, 3}, {5, 6}, {6, 7}, {7, 0}};
  EXPECT_EQ(segments, expected);
  // Halfway along 1 -> 3 (2 is skipped), and along the closing segment.
  EXPECT_NEAR(LocusPath::ValueToNormalized(locus, 1, 0.5), 2 / 8.0, 1e-12);
  EXPECT_NEAR(LocusPath::ValueToNormalized(locus, 7, 0.5), 7.5 / 8.0, 1e-12);
}

TEST_F(LocusPathTest, TwoPlotsOfOneSystemCrossWhereTheirFunctionsMeet) {
  BuiltSystem s = System(30);
  Locus* square = MakePlot(ConstraintRow::FunctionPlot, {Function("x ^ 2"), s.system}, -3, 3, 200);
  Locus* line = MakePlot(ConstraintRow::FunctionPlot, {Function("x + 2"), s.system}, -3, 3, 150);
  ASSERT_TRUE(SameSampledFunction(*sketch, square, line));
  ASSERT_EQ(CountGeneralIntersections(*sketch, square, line), 2);
  PointD p{};
  ASSERT_TRUE(SolveGeneralIntersection(*sketch, square, line, 0, &p));
  EXPECT_NEAR(p.x, 370, 1e-6);  // x = -1
  EXPECT_NEAR(p.y, 270, 1e-6);
  ASSERT_TRUE(SolveGeneralIntersection(*sketch, square, line, 1, &p));
  EXPECT_NEAR(p.x, 460, 1e-6);  // x = 2
  EXPECT_NEAR(p.y, 180, 1e-6);
  // Plots of another system, or of another form, are not crossed this way.
  BuiltSystem other = BuildUnitPointSystem(*sketch, 100, 100, 30, 30, kGridSquare);
  Locus* elsewhere =
      MakePlot(ConstraintRow::FunctionPlot, {Function("x + 2"), other.system}, -3, 3, 150);
  EXPECT_FALSE(SameSampledFunction(*sketch, square, elsewhere));
}

// A crossing with a locus is refined by evaluating the locus in its own
// sketch, not in another open one.
TEST_F(LocusPathTest, ALocusBesideAnotherSketchIsCrossedInItsOwn) {
  Locus* locus = CircleLocus();
  GObj* line = Build(ConstraintRow::Line, {Pt(300, 210), Pt(500, 210)});
  GObj* first = line;
  GObj* second = locus;
  ASSERT_TRUE(OrderGeneralIntersectionPair(*sketch, &first, &second));
  ASSERT_EQ(second, locus);
  ASSERT_EQ(CountGeneralIntersections(*sketch, first, second), 2);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  PointD p[2] = {};
  const bool solved = SolveGeneralIntersection(*sketch, first, second, 0, &p[0]) &&
                      SolveGeneralIntersection(*sketch, first, second, 1, &p[1]);
  DestroySketch(other);
  ASSERT_TRUE(solved);
  for (const PointD& q : p) {
    EXPECT_NEAR(q.y, 210, 1e-6);
    EXPECT_NEAR(std::hypot(q.x - 400, q.y - 200), 50, 1e-6);
  }
  EXPECT_GT(std::fabs(p[0].x - p[1].x), 1);
}

// The path slots work on the sketch they are given. Two sketches hold the
// same kinds of path at the same handles, in other places and with other
// stored parameters; with the fixture's sketch current, points on the
// other sketch's paths land on that sketch's paths.
TEST_F(LocusPathTest, PointsOnPathsOfAnotherSketchUseThatSketchsPaths) {
  struct Shapes {
    GObj* segment = nullptr;
    GObj* onSegment = nullptr;
    GObj* circle = nullptr;
    GObj* onCircle = nullptr;
    GObj* plot = nullptr;
    GObj* onPlot = nullptr;
  };
  // k scales the geometry and picks the stored parameters.
  const auto build = [](Sketch& in, double k, double t, double angle, double u) {
    Shapes s;
    s.segment = Build(in, ConstraintRow::Segment, {Pt(in, 0, 100 * k), Pt(in, 200 * k, 100 * k)});
    s.onSegment = Build(in, ConstraintRow::PointOnPath, {s.segment}, Params(in, {t}));
    s.circle = Build(in, ConstraintRow::CircleCenterPoint,
                     {Pt(in, 300 * k, 200), Pt(in, 300 * k + 50 * k, 200)});
    s.onCircle = Build(in, ConstraintRow::PointOnPath, {s.circle},
                       Params(in, {std::cos(angle), std::sin(angle)}));
    BuiltSystem system = System(in, 30 * k);
    s.plot = MakePlot(in, ConstraintRow::FunctionPlot, {Function(in, "x ^ 2"), system.system}, -2,
                      2, 41);
    s.onPlot = Build(in, ConstraintRow::PointOnPath, {s.plot}, Params(in, {u}));
    return s;
  };
  const Shapes here = build(*sketch, 1.0, 0.25, 0.0, 0.25);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = sketch->canvas;
  other->visibleRect = sketch->visibleRect;
  other->defaults = sketch->defaults;
  const Shapes there = build(*other, 2.0, 0.75, kHalfPi, 0.75);
  ASSERT_EQ(there.onPlot->self, here.onPlot->self);
  ASSERT_EQ(there.onPlot->params, here.onPlot->params);

  struct Case {
    const char* name;
    GObj* path;
    GObj* point;
    PointD expected;
  };
  const Case cases[] = {
      {"segment", there.segment, there.onSegment, {300, 200}},
      {"circle", there.circle, there.onCircle, {600, 100}},
      // u = 0.75 of [-2, 2] is x = 1: one unit right and up of (400, 300).
      {"function plot", there.plot, there.onPlot, {460, 240}},
  };
  for (const Case& c : cases) {
    const PathClass* row = PathClassOf(c.path);
    ASSERT_NE(row, nullptr) << c.name;
    WritePointPosition(c.point, PointD{-1, -1});
    c.point->defined = 1;
    row->PlacePointOnPath(*other, c.path, c.point);
    EXPECT_EQ(c.point->defined, 1) << c.name;
    EXPECT_NEAR(Pos(c.point).x, c.expected.x, 1e-9) << c.name;
    EXPECT_NEAR(Pos(c.point).y, c.expected.y, 1e-9) << c.name;
  }
  // Sampled at a parameter, the plot is the other sketch's too.
  PointD p{};
  int32_t defined = 0;
  PathClassOf(there.plot)->PointAtParameter(*other, there.plot, 0.25, &p, &defined);
  ASSERT_EQ(defined, 1);
  EXPECT_NEAR(p.x, 340, 1e-9);
  EXPECT_NEAR(p.y, 240, 1e-9);
  // The current sketch's points stay where they were.
  EXPECT_NEAR(Pos(here.onSegment).x, 50, 1e-9);
  EXPECT_NEAR(Pos(here.onPlot).x, 370, 1e-9);
  DestroySketch(other);
}

}  // namespace
}  // namespace vel::testing
