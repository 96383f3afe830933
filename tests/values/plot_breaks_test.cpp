// The break pass on hand-made samples: the step tests, the joins of runs,
// the refinement of a boundary by bisection (also across the closing seam
// of a closed curve), and the end marks of each domain mode.
#include "values/plot_breaks.h"

#include <cmath>
#include <vector>

#include "locus_test_support.h"

namespace vel::testing {
namespace {

TEST(PlotBreakTests, TurnTest) {
  struct Case {
    int32_t px, py, cx, cy;
    bool breaks;
  };
  const Case cases[] = {
      {10, 0, 10, 0, false},   // straight on
      {10, 0, 101, 0, true},   // more than ten times longer in x
      {0, 10, 0, 100, false},  // ten times is still a continuation
      {0, 0, 5, 5, true},      // no previous step
      {10, 0, -10, 0, true},   // turning back
      {10, 0, 10, 16, false},  // a turn of 58 degrees
      {10, 0, 10, 17, true},   // a turn of 59.5 degrees
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TurnBreaks(c.px, c.py, c.cx, c.cy), c.breaks)
        << c.px << "," << c.py << " -> " << c.cx << "," << c.cy;
  }
}

TEST(PlotBreakTests, SuspectSteps) {
  struct Case {
    int32_t px, py, cx, cy;
    bool suspect;
  };
  const Case cases[] = {
      {3, 3, 25, 25, false},     // not more than 25 pixels
      {3, 3, 26, 3, true},       // more than eight times the previous step
      {4, 3, 26, 3, false},      // less than eight times, same sign
      {0, 3, 26, 3, true},       // a previous 0 counts as a change of sign
      {-4, 3, 26, 3, true},      // the sign changes
      {3, -40, 3, -300, false},  // 7.5 times, same sign, on y
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepSuspect(c.px, c.py, c.cx, c.cy), c.suspect)
        << c.px << "," << c.py << " -> " << c.cx << "," << c.cy;
  }
}

// A curve given directly: the unit circle about (100, 100) of radius 80
// where it exists (x >= 0 in its own frame, so half the circle), and the
// locus record whose samples the pass reads.
class HandMadeCurveTest : public LocusFixture {
 protected:
  static bool HalfCircle(void*, double t, PointD* p) {
    const double c = std::cos(t);
    if (!(c >= 0.0)) return false;
    *p = PointD{100 + 80 * c, 100 - 80 * std::sin(t)};
    return true;
  }
  Locus* Curve(int32_t count, int32_t mode, double min, double max) {
    LocusSetup setup;
    setup.count = count;
    setup.mode = mode;
    setup.min = min;
    setup.max = max;
    GObj* traced = Pt(0, 0);
    Locus* l = MakeLocus(ConstraintRow::Locus, {traced, Pt(1, 1), Pt(2, 2), traced}, setup);
    // Sampled as the writer would: state 1 where the curve exists.
    for (int32_t k = 0; k < count; ++k) {
      PlotSample* s = l->PointSample(k);
      s->t = min + (max - min) * k / (mode == kDomainClosed ? count : count - 1);
      PointD p{};
      const bool found = HalfCircle(nullptr, s->t, &p);
      s->x = p.x;
      s->y = p.y;
      s->state = found ? kSampleRunStart : kSampleNone;
    }
    return l;
  }
  static CurveSource Source() {
    CurveSource source;
    source.pointAt = &HalfCircle;
    source.threadSafe = true;
    return source;
  }
};

TEST_F(HandMadeCurveTest, BoundariesAreRefinedOntoTheEdgeOfTheCurve) {
  // Over [0, 2 pi) the half circle exists for t in [0, pi/2] and
  // [3 pi/2, 2 pi): two edges inside, and the closing seam joins the runs.
  const double pi = 3.1415926535898;
  Locus* l = Curve(40, kDomainClosed, 0, 2 * pi);
  ShortRect bounds;
  MarkPlotBreaks(l, Source(), &bounds);
  int32_t lastOfFirstRun = -1;
  int32_t firstOfSecondRun = -1;
  for (int32_t k = 1; k < 40; ++k) {
    const bool here = l->PointSample(k)->state != kSampleNone;
    const bool before = l->PointSample(k - 1)->state != kSampleNone;
    if (before && !here) lastOfFirstRun = k - 1;
    if (!before && here) firstOfSecondRun = k;
  }
  ASSERT_GE(lastOfFirstRun, 0);
  ASSERT_GE(firstOfSecondRun, 0);
  // Each defined end of a gap moved to the top or the bottom of the circle.
  const PlotSample* top = l->PointSample(lastOfFirstRun);
  const PlotSample* bottom = l->PointSample(firstOfSecondRun);
  EXPECT_NEAR(top->t, pi / 2, 1e-5);
  EXPECT_NEAR(top->x, 100, 1e-3);
  EXPECT_NEAR(top->y, 20, 1e-6);
  EXPECT_NEAR(bottom->t, 3 * pi / 2, 1e-5);
  EXPECT_NEAR(bottom->y, 180, 1e-6);
  EXPECT_EQ(bottom->state, kSampleRunStart);
  // The closing seam: the first sample continues the second run.
  EXPECT_EQ(l->PointSample(0)->state, kSampleJoined);
  EXPECT_EQ(l->startEnd, kEndNone);
  EXPECT_EQ(l->endEnd, kEndNone);
  // A moved point is added to the bounds.
  EXPECT_EQ(bounds.top, 20);
}

TEST_F(HandMadeCurveTest, RefinementAcrossTheClosingSeam) {
  // Over [-pi/2 + 0.1, 3 pi/2 + 0.1) the curve exists at the start and
  // stops before the end: the seam between the last and the first sample
  // is a boundary, refined with the last sample one domain length back.
  const double pi = 3.1415926535898;
  const double start = -pi / 2 + 0.1;
  Locus* l = Curve(20, kDomainClosed, start, start + 2 * pi);
  ASSERT_EQ(l->PointSample(19)->state, kSampleNone);
  ASSERT_NE(l->PointSample(0)->state, kSampleNone);
  ShortRect bounds;
  MarkPlotBreaks(l, Source(), &bounds);
  // The first sample went back towards the bottom of the circle, through
  // the seam: its parameter lies before the domain's start.
  const PlotSample* first = l->PointSample(0);
  EXPECT_NEAR(first->t, -pi / 2, 1e-5);
  EXPECT_NEAR(first->y, 180, 1e-6);
  EXPECT_EQ(first->state, kSampleRunStart);
}

TEST_F(HandMadeCurveTest, TheFirstSampleOfAClosedCurveIsKeptForDrawing) {
  // Finely sampled about t = 0 every step is one pixel straight up, the
  // step across the seam too; the first sample both opens and closes the
  // drawn line, so it may not become a skippable straight continuation.
  const double pi = 3.1415926535898;
  Locus* l = Curve(400, kDomainClosed, 0, 2 * pi);
  ShortRect bounds;
  MarkPlotBreaks(l, Source(), &bounds);
  EXPECT_EQ(l->PointSample(0)->state, kSampleJoined);
  // Elsewhere straight continuations are still thinned.
  EXPECT_GT(CountState(l, kSampleStraight), 0);
}

TEST_F(HandMadeCurveTest, EndsAreMarkedByDomainMode) {
  const double pi = 3.1415926535898;
  struct Case {
    int32_t mode;
    double min;
    int32_t startEnd;
    int32_t endEnd;
  };
  const Case cases[] = {
      {kDomainClosed, -1, kEndNone, kEndNone},
      {kDomainBounded, -1, kEndPlain, kEndPlain},
      {kDomainStartOnly, -1, kEndMarked, kEndMarked},
      {kDomainStartOnly, 0, kEndPlain, kEndMarked},  // a start at 0 is not marked
      {kDomainUnbounded, -1, kEndMarked, kEndMarked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Locus* l = Curve(30, c.mode, c.min, 1.2);
    ShortRect bounds;
    MarkPlotBreaks(l, Source(), &bounds);
    EXPECT_EQ(l->startEnd, c.startEnd);
    EXPECT_EQ(l->endEnd, c.endEnd);
    if (c.endEnd == kEndMarked) {
      // Outwards: along the direction of travel at the end, which runs
      // counter-clockwise on the screen (up and to the left at t = 1.2).
      EXPECT_NEAR(l->endDirection, -(1.2 + pi / 2), 1e-3);
      // The end and its mark are inside the bounds.
      const PlotSample* end = l->PointSample(29);
      EXPECT_LE(bounds.top, std::floor(end->y));
      EXPECT_LE(bounds.left, std::floor(end->x));
    }
    if (c.startEnd == kEndMarked) {
      // At t = -1 the way out goes back, down and to the left.
      EXPECT_NEAR(l->startDirection, pi / 2 + 1, 1e-3);
    }
  }
}

TEST_F(HandMadeCurveTest, UndefinedEndIsNotMarked) {
  Locus* l = Curve(30, kDomainUnbounded, 0, 3);  // the curve stops at pi/2
  ShortRect bounds;
  MarkPlotBreaks(l, Source(), &bounds);
  EXPECT_EQ(l->startEnd, kEndMarked);
  EXPECT_EQ(l->endEnd, kEndNone);
}

TEST_F(HandMadeCurveTest, PassRunsOnTheCallerWhenNoBatchCanBeReserved) {
  Locus* l = Curve(30, kDomainUnbounded, 0, 1);
  Locus* pooled = Curve(30, kDomainUnbounded, 0, 1);
  ShortRect pooledBounds;
  MarkPlotBreaks(pooled, Source(), &pooledBounds);
  WorkerPool::Shutdown();  // the pool cannot start again: Reserve fails
  ShortRect bounds;
  MarkPlotBreaks(l, Source(), &bounds);
  // Unscanned, every sample would start a run of its own and nothing
  // would be drawn.
  EXPECT_GT(CountState(l, kSampleJoined) + CountState(l, kSampleStraight), 0);
  for (int32_t k = 0; k < 30; ++k) {
    EXPECT_EQ(l->PointSample(k)->state, pooled->PointSample(k)->state) << k;
  }
  EXPECT_EQ(l->startEnd, pooled->startEnd);
  EXPECT_EQ(l->endEnd, pooled->endEnd);
  EXPECT_EQ(bounds, pooledBounds);
}

}  // namespace
}  // namespace vel::testing
