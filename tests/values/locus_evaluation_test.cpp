// Loci driven along a path or through a value: the samples trace the
// traced point, closed loci are joined round, value drivers receive their
// unit, nested loci are resampled only when read, and the driver and its
// chain end where they were.
#include <cmath>
#include <utility>

#include "constructions/path_samplers.h"
#include "constructions/straight.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/general_intersection.h"
#include "engine/services/modules.h"
#include "engine/sketch/path_class.h"
#include "locus_test_support.h"
#include "values/locus_clone.h"

namespace vel::testing {
namespace {

// Two pi to thirteen decimals. The loci are set up with this same constant that the expected
// sample parameters are computed from, so comparing to 1e-12 does not trip over the rounding.
constexpr double kFullTurn = 6.2831853071796;

// Each scene has a driver, a traced object that depends on it, and the objects between them. A
// locus is built over that chain, and the checks read its samples and then the positions of the
// live objects.
class LocusEvaluationTest : public LocusFixture {
 protected:
  // A driver on a circle about (400, 300) of radius 100, and the midpoint
  // of the driver and (400, 100): it runs round a circle about (400, 200)
  // of radius 50.
  struct CircleScene {
    GObj* circle;
    GObj* driver;
    GObj* anchor;
    GObj* segment;
    GObj* traced;
  };
  CircleScene Circle() {
    CircleScene s;
    s.circle = Build(ConstraintRow::CircleCenterPoint, {Pt(400, 300), Pt(500, 300)});
    // The parameters are a direction from the centre, so (1, 0) puts the driver at (500, 300) and
    // the traced midpoint at (450, 200).
    s.driver = Build(ConstraintRow::PointOnPath, {s.circle}, Params({1.0, 0.0}));
    s.anchor = Pt(400, 100);
    s.segment = Build(ConstraintRow::Segment, {s.driver, s.anchor});
    s.traced = Build(ConstraintRow::Midpoint, {s.segment});
    return s;
  }
  Locus* CircleLocus(const CircleScene& s, int32_t count = 100) {
    LocusSetup setup;
    setup.min = 0;
    setup.max = kFullTurn;
    setup.count = count;
    setup.mode = kDomainClosed;
    // The parents are the traced object, the path, the driver, then the chain in the order it must
    // be recomputed. The chain ends with the traced object, which is therefore listed twice; the
    // copy tests index their arrays by this order.
    return MakeLocus(ConstraintRow::Locus, {s.traced, s.circle, s.driver, s.segment, s.traced},
                     setup);
  }
  // The midpoint of a and b, through the segment between them.
  std::pair<GObj*, GObj*> Mid(GObj* a, GObj* b) {
    GObj* segment = Build(ConstraintRow::Segment, {a, b});
    // The segment is returned as well because a locus has to list it between the driver and the
    // midpoint.
    return {segment, Build(ConstraintRow::Midpoint, {segment})};
  }
  // A straight sample is a joined one that drawing may pass over, so both states count; a run
  // start and an empty sample do not.
  static bool Joined(const PlotSample* s) {
    return s->state == kSampleJoined || s->state == kSampleStraight;
  }
};

TEST_F(LocusEvaluationTest, LocusOnACircleIsClosedAndJoinedRound) {
  CircleScene s = Circle();
  Locus* locus = CircleLocus(s);
  ASSERT_NE(locus, nullptr);
  ASSERT_EQ(locus->defined, 1);
  for (int32_t k = 0; k < locus->sampleCount; ++k) {
    const PlotSample* p = locus->PointSample(k);
    SCOPED_TRACE(k);
    // A closed domain is divided by the count, not by the count less one: sample 99 stands at
    // 99/100 of a turn and the join back to sample 0 covers the last step.
    EXPECT_NEAR(p->t, k * kFullTurn / 100, 1e-12);
    EXPECT_NEAR(p->x, 400 + 50 * std::cos(p->t), 1e-9);
    // Screen y grows downwards while the parameter turns the driver upwards, hence the minus. At a
    // quarter turn the driver is at (400, 200) and the midpoint at (400, 150).
    EXPECT_NEAR(p->y, 200 - 50 * std::sin(p->t), 1e-9);
    // Every sample is joined, the first one to the last.
    EXPECT_TRUE(Joined(p));
  }
  // A curve that is joined round has no ends to mark, unlike the segment's locus in the next test.
  EXPECT_EQ(locus->startEnd, kEndNone);
  EXPECT_EQ(locus->endEnd, kEndNone);
  EXPECT_EQ(locus->screenRect, (ShortRect{350, 150, 450, 250}));
  // The driver and its chain stand where they stood.
  EXPECT_DOUBLE_EQ(Pos(s.driver).x, 500);
  EXPECT_DOUBLE_EQ(Pos(s.driver).y, 300);
  EXPECT_DOUBLE_EQ(Pos(s.traced).x, 450);
  EXPECT_DOUBLE_EQ(Pos(s.traced).y, 200);
}

TEST_F(LocusEvaluationTest, LocusOnASegmentIsNotJoinedRound) {
  GObj* segment = Build(ConstraintRow::Segment, {Pt(100, 100), Pt(300, 100)});
  // Halfway along the segment is x = 200, which is also where the driver must be found after
  // sampling.
  GObj* driver = Build(ConstraintRow::PointOnPath, {segment}, Params({0.5}));
  auto [link, traced] = Mid(driver, Pt(200, 300));
  LocusSetup setup;
  // The domain is left at its defaults, which run from 0 to 1 here: 21 samples make 20 steps, and
  // both ends of the segment are sampled.
  setup.count = 21;
  Locus* locus = MakeLocus(ConstraintRow::Locus, {traced, segment, driver, link, traced}, setup);
  ASSERT_EQ(locus->defined, 1);
  EXPECT_EQ(locus->PointSample(0)->state, kSampleRunStart);
  // At parameter 0 the driver is at x = 100 and its midpoint with x = 200 is 150; at parameter 1
  // it is at 300, which gives 250.
  EXPECT_NEAR(locus->PointSample(0)->x, 150, 1e-9);
  EXPECT_NEAR(locus->PointSample(20)->x, 250, 1e-9);
  for (int32_t k = 1; k < 21; ++k) EXPECT_TRUE(Joined(locus->PointSample(k))) << k;
  // A straight run: the inner samples may be skipped when drawing.
  EXPECT_EQ(locus->PointSample(10)->state, kSampleStraight);
  EXPECT_EQ(locus->startEnd, kEndPlain);
  EXPECT_EQ(locus->endEnd, kEndPlain);
  EXPECT_DOUBLE_EQ(Pos(driver).x, 200);
}

TEST_F(LocusEvaluationTest, UndefinedPathLeavesTheLocusUndefinedAndItsSamplesAlone) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(300, 100);
  GObj* segment = Build(ConstraintRow::Segment, {a, b});
  GObj* driver = Build(ConstraintRow::PointOnPath, {segment}, Params({0.5}));
  auto [link, traced] = Mid(driver, Pt(200, 300));
  LocusSetup setup;
  setup.count = 21;
  Locus* locus = MakeLocus(ConstraintRow::Locus, {traced, segment, driver, link, traced}, setup);
  const std::vector<PlotSample> before = Samples(locus);
  // The flag is cleared by hand, without recomputing the segment's dependents, so the evaluation
  // itself has to notice the undefined path.
  segment->defined = 0;
  // The result is 1 although the locus ends up undefined, so callers must read the defined flag to
  // learn whether there is a curve.
  EXPECT_EQ(LocusEvaluation::Evaluate(*sketch, locus, nullptr), 1);
  EXPECT_EQ(locus->defined, 0);
  EXPECT_EQ(std::memcmp(before.data(), locus->samples, before.size() * sizeof(PlotSample)), 0);
}

TEST_F(LocusEvaluationTest, ValueDriverReceivesItsAngleOrDistanceUnit) {
  BuiltSystem s = System(1);
  // The traced point stands at x = the driver's value on the x axis.
  struct Case {
    const char* name;
    int32_t angleUnit;
    int32_t lengthUnit;
    // These two say whether the domain's numbers are angles in radians or distances in pixels;
    // with both at 0 the driver gets them unconverted.
    int32_t angleDomain;
    int32_t distanceDomain;
    double expectedLast;  // the driver's value at the domain's end, pi
  };
  const double pi = 3.1415926535898;
  sketch->defaults.lengthUnit = 1;
  // Domain distances are in pixels, so the driver, which holds centimetres, is expected to receive
  // pi divided by this.
  const double centimetre = PixelsPerLengthUnit(1);
  const Case cases[] = {
      {"degrees", 1, 0, 1, 0, 180.0}, {"directed degrees are degrees too", 2, 0, 1, 0, 180.0},
      {"radians", 0, 0, 1, 0, pi},    {"distance in centimetres", 1, 1, 0, 1, pi / centimetre},
      {"plain", 1, 1, 0, 0, pi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The units are set before the locus is made, because its samples are read straight afterwards
    // with no further evaluation.
    sketch->defaults.angleUnit = c.angleUnit;
    sketch->defaults.lengthUnit = c.lengthUnit;
    GObj* value = Calc("30", {});
    GObj* traced = Build(ConstraintRow::PlotValueXFixedY, {value, s.system}, Params({0.0}));
    LocusSetup setup;
    setup.min = 0;
    setup.max = pi;
    setup.count = 5;
    // The driver's own value, 30, lies outside 0 to pi, yet the last sample is still expected at
    // pi: a value driver does not widen an unbounded domain as a point on a line does.
    setup.mode = kDomainUnbounded;
    setup.angleDomain = c.angleDomain;
    setup.distanceDomain = c.distanceDomain;
    Locus* locus = MakeLocus(ConstraintRow::ValueLocus, {traced, value, traced}, setup);
    ASSERT_EQ(locus->defined, 1);
    // The samples keep the domain's own values.
    EXPECT_DOUBLE_EQ(locus->PointSample(4)->t, pi);
    // One unit is one pixel and the origin is at x = 400, so in degrees the last sample lands at
    // 400 + 180 = 580 and the middle one, at pi / 2, at 490.
    EXPECT_NEAR(locus->PointSample(4)->x, 400 + c.expectedLast, 1e-9);
    EXPECT_NEAR(locus->PointSample(2)->x, 400 + c.expectedLast / 2, 1e-9);
    // The driver is back at its value, with its state.
    EXPECT_EQ(AsValueObject(value)->value, 30);
    EXPECT_TRUE(Defined(value));
    EXPECT_NEAR(Pos(traced).x, 430, 1e-9);
  }
}

TEST_F(LocusEvaluationTest, UndefinedValueDriverIsDefinedWhileSampledAndUndefinedAfterwards) {
  BuiltSystem s = System(1);
  GObj* value = Calc("30", {});
  GObj* traced = Build(ConstraintRow::PlotValueXFixedY, {value, s.system}, Params({0.0}));
  AsValueObject(value)->valueDefined = 0;
  // Evaluating the traced point passes the cleared flag on to it, so both objects are undefined
  // before the locus is made.
  Eval(traced);
  ASSERT_EQ(traced->defined, 0);
  LocusSetup setup;
  setup.count = 5;
  setup.mode = kDomainUnbounded;
  Locus* locus = MakeLocus(ConstraintRow::ValueLocus, {traced, value, traced}, setup);
  EXPECT_EQ(locus->defined, 1);
  // No sample is empty, which shows that the driver counted as defined at each step; the two
  // checks below show that its flag and the traced point's were put back.
  EXPECT_EQ(CountState(locus, kSampleNone), 0);
  EXPECT_EQ(AsValueObject(value)->valueDefined, 0);
  EXPECT_EQ(traced->defined, 0);
}

TEST_F(LocusEvaluationTest, UnboundedDomainReachesOutToTheDriver) {
  GObj* line = Build(ConstraintRow::Line, {Pt(100, 100), Pt(200, 100)});
  // Parameter 5 on the line is x = 600, well beyond the set-up's upper bound of 2.
  GObj* driver = Build(ConstraintRow::PointOnPath, {line}, Params({5.0}));
  auto [link, traced] = Mid(driver, Pt(0, 300));
  LocusSetup setup;
  setup.min = -1;
  setup.max = 2;
  setup.count = 31;
  setup.mode = kDomainUnbounded;
  Locus* locus = MakeLocus(ConstraintRow::Locus, {traced, line, driver, link, traced}, setup);
  ASSERT_EQ(locus->defined, 1);
  // Only the bound the driver lies beyond moves: the upper one goes from 2 to 5, the lower one
  // stays at exactly -1.
  EXPECT_NEAR(locus->domainMax, 5.0, 1e-9);
  EXPECT_EQ(locus->domainMin, -1);
  EXPECT_NEAR(locus->PointSample(30)->x, (100 + 5 * 100) / 2.0, 1e-6);
}

TEST_F(LocusEvaluationTest, PointAtValueLeavesTheDriverAndSampleAtPutsItBack) {
  CircleScene s = Circle();
  Locus* locus = CircleLocus(s);
  PointD p{};
  // SampleAt takes a fraction of the domain: 0.25 is a quarter turn, which puts the traced point
  // at (400, 150).
  ASSERT_TRUE(LocusEvaluation::SampleAt(*sketch, locus, 0.25, &p));
  EXPECT_NEAR(p.x, 400, 1e-9);
  EXPECT_NEAR(p.y, 150, 1e-9);
  EXPECT_DOUBLE_EQ(Pos(s.driver).x, 500);
  EXPECT_DOUBLE_EQ(Pos(s.traced).x, 450);
  // PointAtValue takes the parameter itself, so half a turn is passed as an angle. It leaves the
  // driver at (300, 300), where SampleAt would have returned it to (500, 300).
  ASSERT_TRUE(LocusEvaluation::PointAtValue(*sketch, locus, kFullTurn / 2, &p));
  EXPECT_NEAR(p.x, 350, 1e-9);
  EXPECT_NEAR(Pos(s.driver).x, 300, 1e-9);
  // The driver's stored parameter is its own again.
  uint32_t n = 0;
  const uint32_t* stored = sketch->heap.GetBlockData(s.driver->params, &n);
  // The block begins with the x of the direction (1, 0) given in Circle(). The stored parameter
  // and the driver's position therefore disagree after PointAtValue until the driver is evaluated
  // again.
  EXPECT_EQ(LoadParameterDouble(stored), 1.0);
}

// The chain is read from the sketch it is given, not from the current one:
// a sketch that does not hold the locus' objects gives no chain and no copy.
TEST_F(LocusEvaluationTest, ChainIsReadFromTheSketchGiven) {
  CircleScene s = Circle();
  Locus* locus = CircleLocus(s, 20);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  LocusChain chain;
  EXPECT_FALSE(chain.Load(*other, locus));
  EXPECT_FALSE(LocusChainClone::CanCloneChain(*other, locus));
  PointD p{};
  EXPECT_FALSE(LocusEvaluation::SampleAt(*other, locus, 0.25, &p));
  // The same chain object can be loaded after a failed load.
  ASSERT_TRUE(chain.Load(*sketch, locus));
  EXPECT_EQ(chain.Driver(), s.driver);
  EXPECT_EQ(chain.Traced(), s.traced);
  DestroySketch(other);
}

TEST_F(LocusEvaluationTest, TransformPointCarriesAPointThroughTheConstruction) {
  GObj* driver = Pt(0, 0);
  auto [link, traced] = Mid(driver, Pt(100, 100));
  GObj* carried = Pt(300, 500);
  // The driver takes the carried point's place for the calculation, and the traced point's result
  // becomes the image: the midpoint of (300, 500) and (100, 100) is (200, 300).
  GObj* image = Build(ConstraintRow::TransformPoint, {traced, carried, driver, link, traced});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->defined, 1);
  EXPECT_DOUBLE_EQ(Pos(image).x, 200);
  EXPECT_DOUBLE_EQ(Pos(image).y, 300);
  EXPECT_DOUBLE_EQ(Pos(driver).x, 0);
  EXPECT_DOUBLE_EQ(Pos(traced).x, 50);
  carried->defined = 0;
  Eval(image);
  EXPECT_EQ(image->defined, 0);
}

TEST_F(LocusEvaluationTest, NestedLocusIsResampledOnlyWhenALaterObjectReadsIt) {
  CircleScene s = Circle();
  Locus* inner = CircleLocus(s, 60);
  GObj* other = Pt(10, 10);
  // Nobody after it reads its samples: only its defined flag follows.
  const uint32_t before = inner->recomputeCount;
  GObj* plain[] = {inner, other};
  // Cleared by hand so that the check below can tell that the flag was brought up to date without
  // any resampling.
  inner->defined = 0;
  LocusEvaluation::RecomputeChain(*sketch, plain, 2, other, 0);
  EXPECT_EQ(inner->recomputeCount, before);
  EXPECT_EQ(inner->defined, 1);
  // A general intersection of the locus reads them: resampled.
  GObj* line = Build(ConstraintRow::Line, {Pt(0, 200), Pt(10, 200)});
  HeapHandle crossing = 0;
  ASSERT_EQ(sketch->heap.AllocCounted(1, &crossing, 1), 1);
  GObj* meet = Build(ConstraintRow::IntersectGeneral, {line, inner}, crossing);
  ASSERT_NE(meet, nullptr);
  // The intersection comes after the locus in the array, and its reading the samples is what makes
  // the locus resample.
  GObj* reading[] = {inner, meet, other};
  LocusEvaluation::RecomputeChain(*sketch, reading, 3, other, 0);
  EXPECT_EQ(inner->recomputeCount, before + 1);
  // The crossing itself: the line y = 200 meets the locus' circle at
  // x = 350 and x = 450.
  ASSERT_EQ(meet->defined, 1);
  // Either crossing is accepted, since both are 50 from the centre's x of 400.
  EXPECT_NEAR(std::fabs(Pos(meet).x - 400), 50, 1e-6);
  EXPECT_NEAR(Pos(meet).y, 200, 1e-6);
}

TEST_F(LocusEvaluationTest, LocusAlongALocusTracesThroughBothChains) {
  CircleScene s = Circle();
  Locus* inner = CircleLocus(s, 80);
  GObj* driver = Build(ConstraintRow::PointOnPath, {inner}, Params({0.0}));
  ASSERT_EQ(driver->defined, 1);
  auto [link, traced] = Mid(driver, Pt(400, 0));
  LocusSetup setup;
  setup.count = 50;
  setup.mode = kDomainClosed;
  Locus* outer = MakeLocus(ConstraintRow::Locus, {traced, inner, driver, link, traced}, setup);
  ASSERT_EQ(outer->defined, 1);
  for (int32_t k = 0; k < 50; ++k) {
    const PlotSample* p = outer->PointSample(k);
    // The tolerance rules out points on the chords between the inner locus' 80 samples, which
    // would be off by up to about 0.02. The inner chain has to be evaluated at each parameter.
    EXPECT_NEAR(std::hypot(p->x - 400, p->y - 100), 25, 1e-6) << k;
    // A position along a locus is a fraction of it from 0 to 1, not the inner circle's angle.
    EXPECT_NEAR(p->t, k / 50.0, 1e-12);
  }
  EXPECT_DOUBLE_EQ(Pos(s.driver).x, 500);
  EXPECT_NEAR(Pos(driver).x, 450, 1e-9);
}

// --- chain copies -------------------------------------------------------------

int g_copiesLeft = 0;
GObj* (*g_realShadowCopy)(Sketch&, GObj*) = nullptr;

GObj* FailingShadowCopy(Sketch& sketch, GObj* obj) {
  // The count is tested before it drops: with 1 left the first call copies and the second fails,
  // as do later ones.
  if (g_copiesLeft-- <= 0) return nullptr;
  return g_realShadowCopy(sketch, obj);
}

int32_t LiveObjects(const Sketch* sketch) {
  int32_t n = 0;
  // The sketch's object list can hold empty slots, so its length is not the number of live
  // objects.
  for (const GObj* obj : sketch->objects) n += obj != nullptr ? 1 : 0;
  return n;
}

TEST_F(LocusEvaluationTest, ClonedChainEvaluatesWithoutTouchingTheSketch) {
  CircleScene s = Circle();
  Locus* locus = CircleLocus(s, 20);
  ASSERT_TRUE(LocusChainClone::CanCloneChain(*sketch, locus));
  GObj** copies = LocusChainClone::CloneChain(*sketch, locus);
  ASSERT_NE(copies, nullptr);
  EXPECT_NE(copies[2], s.driver);
  EXPECT_NE(copies[3], s.segment);
  EXPECT_NE(copies[4], s.traced);
  // The copies follow the locus' parent order, so the traced object's two places must hold one and
  // the same copy.
  EXPECT_EQ(copies[0], copies[4]);
  // The path and the anchor do not depend on the driver, so they are shared with the sketch and
  // not copied.
  EXPECT_EQ(copies[1], s.circle);
  EXPECT_EQ(ParentAt(*sketch, copies[3], 0), copies[2]);
  EXPECT_EQ(ParentAt(*sketch, copies[3], 1), s.anchor);
  EXPECT_EQ(ParentAt(*sketch, copies[4], 0), copies[3]);
  // Moving the copy of the driver moves the copies along the chain only.
  AsPoint(copies[2])->x = 300;
  AsPoint(copies[2])->y = 300;
  // The driver's copy is placed directly and not evaluated, so its flag is set by hand before the
  // objects that depend on it are recomputed.
  copies[2]->defined = 1;
  // The segment goes first because the midpoint reads it. The midpoint of (300, 300) and (400,
  // 100) is then (350, 200).
  GObj::Recompute(*sketch, copies[3], nullptr, false);
  GObj::Recompute(*sketch, copies[4], nullptr, false);
  EXPECT_DOUBLE_EQ(Pos(copies[4]).x, 350);
  EXPECT_DOUBLE_EQ(Pos(s.traced).x, 450);
  // The original driver must not list the copied segment as a dependent, or moving the driver
  // would reach into the copies.
  EXPECT_EQ(sketch->heap.IndexOf(s.driver->dependents, static_cast<uint32_t>(copies[3]->self)), -1);
  LocusChainClone::FreeClonedChain(*sketch, copies, locus);
}

// The copies are destroyed in the locus' sketch, not in another open one.
TEST_F(LocusEvaluationTest, FreedCopiesLeaveTheLocusSketchBesideAnother) {
  CircleScene s = Circle();
  Locus* locus = CircleLocus(s, 20);
  const int32_t live = LiveObjects(sketch);
  GObj** copies = LocusChainClone::CloneChain(*sketch, locus);
  ASSERT_NE(copies, nullptr);
  // While they live, the copies are entries in the sketch's own object list, so the count shows
  // whether freeing removed them.
  ASSERT_GT(LiveObjects(sketch), live);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  LocusChainClone::FreeClonedChain(*sketch, copies, locus);
  EXPECT_EQ(LiveObjects(other), 0);
  DestroySketch(other);
  EXPECT_EQ(LiveObjects(sketch), live);
}

TEST_F(LocusEvaluationTest, FailedCopyUndoesTheCopiesMadeSoFar) {
  CircleScene s = Circle();
  Locus* locus = CircleLocus(s, 20);
  GObjClass* points = MutableClass(ObjectClass::Point);
  g_realShadowCopy = points->CreateShadowCopy;
  // Only the slot for points is replaced, so the copy of the segment between the two points does
  // not use up the count.
  points->CreateShadowCopy = &FailingShadowCopy;
  const int32_t live = LiveObjects(sketch);
  g_copiesLeft = 1;  // the driver's copy succeeds, the traced point's fails
  EXPECT_EQ(LocusChainClone::CloneChain(*sketch, locus), nullptr);
  EXPECT_EQ(LiveObjects(sketch), live);
  // Now the first copy fails, so there is nothing to undo.
  g_copiesLeft = 0;
  EXPECT_EQ(LocusChainClone::CloneChain(*sketch, locus), nullptr);
  EXPECT_EQ(LiveObjects(sketch), live);
  points->CreateShadowCopy = g_realShadowCopy;
}

TEST_F(LocusEvaluationTest, ChainWithAnUncopyableObjectCannotBeCloned) {
  CircleScene s = Circle();
  Locus* locus = CircleLocus(s, 20);
  MutableClass(ObjectClass::Point)->CreateShadowCopy = nullptr;
  EXPECT_FALSE(LocusChainClone::CanCloneChain(*sketch, locus));
  // CloneChain refuses by itself, even when the caller has not asked CanCloneChain first.
  EXPECT_EQ(LocusChainClone::CloneChain(*sketch, locus), nullptr);
}

}  // namespace
}  // namespace vel::testing
