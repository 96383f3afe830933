// Loci and plots made the way the commands make them (CreateLocus, or a
// plot row with its set-up defaults) and computed by the real evaluation:
// the set-up's record is what the evaluation reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "constructions/locus_setup.h"
#include "locus_test_support.h"

namespace vel::testing {
namespace {

class LocusCreatedTest : public LocusFixture {
 protected:
  GObj* Circle(double cx, double cy, double r) {
    return Build(ConstraintRow::CircleCenterPoint, {Pt(cx, cy), Pt(cx + r, cy)});
  }
  GObj* OnCircle(GObj* circle, double angle) {
    return Build(ConstraintRow::PointOnPath, {circle}, Params({std::cos(angle), std::sin(angle)}));
  }
};

TEST_F(LocusCreatedTest, ALocusOfAMidpointTracesAClosedCurveOfJoinedSamples) {
  GObj* circle = Circle(200, 200, 100);
  GObj* p = OnCircle(circle, 0.0);
  GObj* mid = Build(ConstraintRow::Midpoint, {Build(ConstraintRow::Segment, {p, Pt(200, 200)})});
  GObj* obj = CreateLocus(*sketch, circle, false, mid, p, nullptr);
  ASSERT_NE(obj, nullptr);
  Locus* l = AsLocus(obj);
  ASSERT_TRUE(LocusSetSampleCount(*sketch, obj, 64));
  EXPECT_EQ(obj->defined, 1);
  EXPECT_EQ(l->domainMode, kDomainClosed);
  // Every sample lies on the circle of radius 50 and is joined.
  for (int32_t i = 0; i < l->sampleCount; ++i) {
    const PlotSample* s = l->PointSample(i);
    EXPECT_NEAR(std::hypot(s->x - 200, s->y - 200), 50.0, 1e-6) << i;
    EXPECT_NE(s->state, kSampleNone) << i;
  }
  // The driver is back where it was.
  EXPECT_NEAR(Pos(p).x, 300.0, 1e-9);
  EXPECT_NEAR(Pos(p).y, 200.0, 1e-9);
}

TEST_F(LocusCreatedTest, APlotWithItsSetUpDefaultsCoversTheView) {
  BuiltSystem s = System(50.0);  // origin (400, 300), 50 pixels a unit; view 800 x 600
  GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::FunctionPlot),
                                       Block(*sketch, {Function("x ^ 2"), s.system}), 0, nullptr, 0,
                                       true, false, nullptr);
  ASSERT_NE(obj, nullptr);
  Eval(obj);
  const Locus* l = AsLocus(obj);
  EXPECT_EQ(l->form, kFormYOfX);
  EXPECT_DOUBLE_EQ(l->domainMin, -8.0);
  EXPECT_DOUBLE_EQ(l->domainMax, 8.0);
  EXPECT_EQ(l->sampleCount, 750);
  EXPECT_EQ(obj->defined, 1);
  EXPECT_NEAR(l->PointSample(0)->t, -8.0, 1e-12);

  // theta = f(r) plots start from 0 whatever the view shows.
  GObj* polar = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::FunctionPlot),
                                         Block(*sketch, {Function("x", kExprROfTheta), s.system}),
                                         0, nullptr, 0, true, false, nullptr);
  ASSERT_NE(polar, nullptr);
  EXPECT_EQ(AsLocus(polar)->form, kFormROfTheta);
  EXPECT_DOUBLE_EQ(AsLocus(polar)->domainMin, 0.0);
  EXPECT_DOUBLE_EQ(AsLocus(polar)->domainMax, 6.2831853071796);
}

TEST_F(LocusCreatedTest, AFamilyOfLociCopiesEachMembersSamples) {
  // Loci of a point driven round one circle, the family driven round a
  // second circle on which the traced point also depends.
  GObj* c1 = Circle(200, 200, 60);
  GObj* p1 = OnCircle(c1, 0.0);
  GObj* c2 = Circle(500, 200, 40);
  GObj* p2 = OnCircle(c2, 0.0);
  GObj* t = Build(ConstraintRow::Midpoint, {Build(ConstraintRow::Segment, {p1, p2})});
  GObj* inner = CreateLocus(*sketch, c1, false, t, p1, nullptr);
  ASSERT_NE(inner, nullptr);
  ASSERT_TRUE(LocusSetSampleCount(*sketch, inner, 30));
  GObj* family = CreateLocus(*sketch, c2, false, inner, p2, nullptr);
  ASSERT_NE(family, nullptr);
  ASSERT_TRUE(LocusSetSampleCount(*sketch, family, 8));
  EXPECT_EQ(family->defined, 1);
  const Locus* f = AsLocus(family);
  const int32_t bytes = 30 * AsLocus(inner)->sampleStride;
  double firstX = 0.0;
  for (int32_t i = 0; i < f->sampleCount; ++i) {
    LocusTraceSample s;
    std::memcpy(&s, f->samples + i * f->sampleStride, sizeof s);
    ASSERT_EQ(s.defined, 1) << i;
    ASSERT_EQ(s.byteSize, bytes) << i;
    // Each member is the inner locus for another position of p2: the
    // members are circles of radius 30 about different centres.
    PlotSample first;
    std::memcpy(&first, s.samples, sizeof first);
    if (i == 0) firstX = first.x;
    if (i == 2) {
      EXPECT_NE(first.x, firstX);
    }
  }
  GObj::Destroy(*sketch, family, true, true);  // LeakSanitizer: the copies go with it
}

}  // namespace
}  // namespace vel::testing
