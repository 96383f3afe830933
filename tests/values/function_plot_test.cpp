// Function plots sampled from compiled programs on the pool: the mapping of
// the four forms and the parametric rows, the domain, the bounds, the
// breaks at poles and domain edges, and results that do not depend on how
// many workers the pool has.
#include "values/function_plot.h"

#include <algorithm>
#include <cstring>

#include "locus_test_support.h"
#include "values/plot_breaks.h"

namespace vel::testing {
namespace {

class FunctionPlotTest : public LocusFixture {
 protected:
  void SetUp() override {
    LocusFixture::SetUp();
    sketch->defaults.angleUnit = 0;  // radians unless a test says otherwise
  }
  static ShortRect BoundsOf(const Locus* l) {
    ShortRect r;
    for (int32_t i = 0; i < l->sampleCount; ++i) {
      const PlotSample* s = l->PointSample(i);
      if (s->state == kSampleNone) continue;
      const auto x = static_cast<int64_t>(std::floor(s->x));
      const auto y = static_cast<int64_t>(std::floor(s->y));
      ShortRect::Union(&r, ShortRect::FromEdges(x, y, x + 1, y + 1));
    }
    return r;
  }
};

TEST_F(FunctionPlotTest, SamplesMapTheFunctionThroughItsCoordinateSystem) {
  BuiltSystem s = System(30);
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {Function("x ^ 2"), s.system}, -2, 2, 41);
  ASSERT_NE(plot, nullptr);
  ASSERT_EQ(plot->defined, 1);
  EXPECT_EQ(plot->form, kFormYOfX);
  for (int32_t k = 0; k < plot->sampleCount; ++k) {
    const PlotSample* p = plot->PointSample(k);
    const double t = k == 40 ? 2.0 : -2.0 + k * 0.1;
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(p->t, t);
    EXPECT_NEAR(p->x, 400 + 30 * t, 1e-9);
    EXPECT_NEAR(p->y, 300 - 30 * t * t, 1e-9);
    // One smooth run: the first sample starts it, every other is joined.
    EXPECT_EQ(p->state == kSampleRunStart, k == 0);
  }
  // The last sample is the domain's end exactly, not an accumulated value.
  EXPECT_EQ(plot->PointSample(40)->t, 2.0);
}

TEST_F(FunctionPlotTest, BoundsGrowByFivePixelsOnEveryEdge) {
  BuiltSystem s = System(30);
  // Bounded at both ends: no end marks add to the bounds.
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {Function("x ^ 2"), s.system}, -2, 2, 41,
                         kDomainBounded);
  ASSERT_EQ(plot->defined, 1);
  const ShortRect samples = BoundsOf(plot);
  EXPECT_EQ(plot->screenRect, (ShortRect{static_cast<int16_t>(samples.left - 5),
                                         static_cast<int16_t>(samples.top - 5),
                                         static_cast<int16_t>(samples.right + 5),
                                         static_cast<int16_t>(samples.bottom + 5)}));
  EXPECT_EQ(plot->extentRect, plot->screenRect);
  EXPECT_EQ(plot->startEnd, kEndPlain);
  EXPECT_EQ(plot->endEnd, kEndPlain);
}

TEST_F(FunctionPlotTest, DomainEnteredBackwardsIsSwappedInThePlot) {
  BuiltSystem s = System(30);
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {Function("x"), s.system}, 10, -10, 21);
  ASSERT_EQ(plot->defined, 1);
  EXPECT_EQ(plot->domainMin, -10);
  EXPECT_EQ(plot->domainMax, 10);
  EXPECT_EQ(plot->PointSample(0)->t, -10);
  EXPECT_EQ(plot->PointSample(20)->t, 10);
}

TEST_F(FunctionPlotTest, PlotEntirelyOffTheScreenRangeIsUndefined) {
  BuiltSystem s = System(30);
  Locus* plot =
      MakePlot(ConstraintRow::FunctionPlot, {Function("x + 100000"), s.system}, -1, 1, 50);
  EXPECT_EQ(plot->defined, 0);
  EXPECT_EQ(CountState(plot, kSampleNone), 50);
}

TEST_F(FunctionPlotTest, UndefinedFunctionLeavesThePlotUndefined) {
  BuiltSystem s = System(30);
  // A reference to an undefined value compiles into a program that
  // answers undefined everywhere.
  GObj* angle = Measure(ConstraintRow::MeasureAngle, {Pt(10, 10), Pt(10, 10), Pt(20, 20)});
  GObj* f = Function("x + $0", kExprYOfX, {angle});
  ASSERT_NE(f, nullptr);
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {f, s.system}, -1, 1, 50);
  EXPECT_EQ(plot->defined, 0);
}

TEST_F(FunctionPlotTest, NoWorkerBatchLeavesThePlotUndefined) {
  BuiltSystem s = System(30);
  GObj* f = Function("x");
  WorkerPool::Shutdown();  // the pool cannot start again: no batch
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {f, s.system}, -1, 1, 50);
  EXPECT_EQ(plot->defined, 0);
}

TEST_F(FunctionPlotTest, FormsAndParametricRowsMapTheirValues) {
  BuiltSystem s = System(30);
  struct Case {
    const char* name;
    int32_t angleUnit;
    ConstraintRow row;
    std::vector<GObj*> functions;
    double t;  // a domain end, sampled exactly
    PointD expected;
  };
  const double pi = 3.1415926535898;
  const Case cases[] = {
      // x = f(y) = 2y at y = 1.
      {"x of y", 0, ConstraintRow::FunctionPlot, {Function("2 * x", kExprXOfY)}, 1, {460, 270}},
      // r = 2 at theta = pi: left of the origin.
      {"r of theta",
       0,
       ConstraintRow::FunctionPlot,
       {Function("2", kExprROfTheta)},
       pi,
       {340, 300}},
      // In degrees the program reads theta in degrees: r = theta / 90 is
      // 2 at theta = pi.
      {"r of theta in degrees",
       1,
       ConstraintRow::FunctionPlot,
       {Function("x / 90", kExprROfTheta)},
       pi,
       {340, 300}},
      // theta = f(r) = 90 degrees: straight up at r = 1; directed degrees
      // convert the same way.
      {"theta of r",
       1,
       ConstraintRow::FunctionPlot,
       {Function("90", kExprThetaOfR)},
       1,
       {400, 270}},
      {"theta of r, directed degrees",
       2,
       ConstraintRow::FunctionPlot,
       {Function("90", kExprThetaOfR)},
       1,
       {400, 270}},
      // Parametric (x(t), y(t)) = (t, 2t); polar parametric (r, theta) =
      // (t, pi/2 radians whatever the unit).
      {"parametric",
       1,
       ConstraintRow::ParametricPlot,
       {Function("x"), Function("2 * x")},
       1,
       {430, 240}},
      {"polar parametric",
       1,
       ConstraintRow::PolarParametricPlot,
       {Function("x"), Function("pi / 2")},
       1,
       {400, 270}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sketch->defaults.angleUnit = c.angleUnit;
    for (GObj* f : c.functions) Eval(f);  // recompiled in the current unit
    std::vector<GObj*> parents = c.functions;
    parents.push_back(s.system);
    Locus* plot = c.functions.size() == 1
                      ? MakePlot(c.row, {parents[0], parents[1]}, 0, c.t, 11)
                      : MakePlot(c.row, {parents[0], parents[1], parents[2]}, 0, c.t, 11);
    ASSERT_EQ(plot->defined, 1);
    const PlotSample* end = plot->PointSample(10);
    EXPECT_NEAR(end->x, c.expected.x, 1e-9);
    EXPECT_NEAR(end->y, c.expected.y, 1e-9);
    PointD p{};
    ASSERT_TRUE(FunctionPlot::PointAtValue(*sketch, plot, c.t, &p));
    EXPECT_NEAR(p.x, c.expected.x, 1e-9);
    EXPECT_NEAR(p.y, c.expected.y, 1e-9);
  }
}

TEST_F(FunctionPlotTest, PolarSamplesFollowTheRotationWithinRounding) {
  BuiltSystem s = System(30);
  Locus* rose =
      MakePlot(ConstraintRow::FunctionPlot, {Function("3 * cos(4 * x)", kExprROfTheta), s.system},
               0, 6.2831853071796, 3000);
  ASSERT_EQ(rose->defined, 1);
  for (int32_t k = 0; k < rose->sampleCount; k += 7) {
    const PlotSample* p = rose->PointSample(k);
    const double r = 3 * std::cos(4 * p->t);
    EXPECT_NEAR(p->x, 400 + std::cos(p->t) * 30 * r, 1e-7) << k;
    EXPECT_NEAR(p->y, 300 - std::sin(p->t) * 30 * r, 1e-7) << k;
  }
}

TEST_F(FunctionPlotTest, SquareRootEndsAtARefinedBoundaryAndIsNotJoinedAcrossTheGap) {
  BuiltSystem s = System(30);
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {Function("sqrt(x)"), s.system}, -4, 4, 80);
  ASSERT_EQ(plot->defined, 1);
  int32_t first = -1;
  for (int32_t k = 0; k < plot->sampleCount; ++k) {
    if (plot->PointSample(k)->state != kSampleNone) {
      first = k;
      break;
    }
  }
  ASSERT_GT(first, 0);
  for (int32_t k = 0; k < first; ++k) EXPECT_LT(plot->PointSample(k)->t, 0.0);
  const PlotSample* edge = plot->PointSample(first);
  // Moved from its grid parameter to the edge of the domain of sqrt.
  EXPECT_GE(edge->t, 0.0);
  EXPECT_LT(edge->t, 1e-6);
  EXPECT_NEAR(edge->x, 400, 1e-3);
  EXPECT_NEAR(edge->y, 300 - 30 * std::sqrt(edge->t), 1e-9);
  EXPECT_EQ(edge->state, kSampleRunStart);
  // The start end is undefined: no mark there; the far end is marked.
  EXPECT_EQ(plot->startEnd, kEndNone);
  EXPECT_EQ(plot->endEnd, kEndMarked);
}

TEST_F(FunctionPlotTest, TangentIsBrokenAtEveryPoleAndJoinedElsewhere) {
  BuiltSystem s = System(30);
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {Function("tan(x)"), s.system}, -5, 5, 1001);
  ASSERT_EQ(plot->defined, 1);
  const double poles[] = {-4.71238898038469, -1.5707963267949, 1.5707963267949, 4.71238898038469};
  for (int32_t k = 1; k < plot->sampleCount; ++k) {
    const PlotSample* before = plot->PointSample(k - 1);
    const PlotSample* sample = plot->PointSample(k);
    SCOPED_TRACE(k);
    bool acrossPole = false;
    for (double pole : poles) acrossPole |= before->t < pole && sample->t > pole;
    if (acrossPole) {
      // Never a segment from one branch to the next.
      EXPECT_TRUE(sample->state == kSampleNone || sample->state == kSampleRunStart);
    } else if (std::fabs(before->y - 300) < 1000 && std::fabs(sample->y - 300) < 1000) {
      // Away from the poles every sample is joined to the one before.
      EXPECT_TRUE(sample->state == kSampleJoined || sample->state == kSampleStraight);
    }
  }
}

TEST_F(FunctionPlotTest, SamplesAndStatesAreTheSameForOneTwoAndManyWorkers) {
  BuiltSystem s = System(30);
  GObj* tangent = Function("tan(x) * x");
  GObj* rose = Function("3 * cos(5 * x)", kExprROfTheta);
  struct Plot {
    GObj* function;
    double min;
    double max;
  };
  const Plot plots[] = {{tangent, -9, 9}, {rose, 0, 6.2831853071796}};
  // Enough samples for several slots of sampling and of the break scan.
  constexpr int32_t kSamples = std::max(5 * kPlotSamplesPerSlot, 3 * kBreakSamplesPerSlot);
  static_assert(kSamples >= 3 * kBreakSamplesPerSlot);
  for (const Plot& p : plots) {
    std::vector<std::vector<uint8_t>> results;
    std::vector<ShortRect> bounds;
    for (int processors : {1, 2, 7}) {
      UsePoolOf(processors);
      Locus* plot =
          MakePlot(ConstraintRow::FunctionPlot, {p.function, s.system}, p.min, p.max, kSamples);
      ASSERT_EQ(plot->defined, 1);
      results.emplace_back(plot->samples, plot->samples + kSamples * sizeof(PlotSample));
      bounds.push_back(plot->screenRect);
    }
    EXPECT_TRUE(results[0] == results[1]);
    EXPECT_TRUE(results[0] == results[2]);
    EXPECT_EQ(bounds[0], bounds[1]);
    EXPECT_EQ(bounds[0], bounds[2]);
  }
}

// The samples' bytes, as the plots of earlier releases made them: however
// the sampling is split among workers, a document's plots stay exactly as
// they were drawn (points on them, traces and saved pictures rely on it).
TEST_F(FunctionPlotTest, SampledBytesStayAsEarlierReleasesMadeThem) {
  BuiltSystem s = System(30);
  GObj* tangent = Function("tan(x) * x");
  GObj* rose = Function("3 * cos(5 * x)", kExprROfTheta);
  GObj* xs = Function("sin(3 * x) * 4");
  GObj* ys = Function("cos(2 * x) * 3 + x / 7");
  struct Case {
    ConstraintRow row;
    GObj* first;
    GObj* second;
    double min;
    double max;
    int32_t samples;
    uint64_t hash;
  };
  const Case cases[] = {
      {ConstraintRow::FunctionPlot, tangent, nullptr, -9, 9, 10000, 14707151617771405041ull},
      {ConstraintRow::FunctionPlot, rose, nullptr, 0, 6.2831853071796, 10000,
       8495407177688779176ull},
      {ConstraintRow::FunctionPlot, tangent, nullptr, -3, 5, 1537, 10382262008994622379ull},
      {ConstraintRow::ParametricPlot, xs, ys, -20, 20, 10000, 12852079870160621750ull},
  };
  for (int processors : {1, 3}) {
    UsePoolOf(processors);
    for (const Case& c : cases) {
      Locus* plot = c.second != nullptr
                        ? MakePlot(c.row, {c.first, c.second, s.system}, c.min, c.max, c.samples)
                        : MakePlot(c.row, {c.first, s.system}, c.min, c.max, c.samples);
      ASSERT_NE(plot, nullptr);
      // FNV-1a over the samples' bytes.
      uint64_t hash = 14695981039346656037ull;
      const auto* bytes = plot->samples;
      for (size_t i = 0; i < static_cast<size_t>(c.samples) * sizeof(PlotSample); ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
      }
      EXPECT_EQ(hash, c.hash) << c.samples << " samples from " << c.min << " on " << processors
                              << " processors";
    }
  }
}

TEST_F(FunctionPlotTest, PlotFollowsItsFunctionWhenRecomputed) {
  BuiltSystem s = System(30);
  GObj* a = Calc("1", {});
  GObj* f = Function("x + $0", kExprYOfX, {a});
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {f, s.system}, 0, 1, 11);
  EXPECT_NEAR(plot->PointSample(0)->y, 270, 1e-9);
  Parameter::SetValue(*sketch, a, false, 2);
  Eval(f);
  Eval(plot);
  EXPECT_NEAR(plot->PointSample(0)->y, 240, 1e-9);
}

}  // namespace
}  // namespace vel::testing
