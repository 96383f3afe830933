// Evaluators work on the sketch they are handed: a construction recomputed
// in a second sketch reads that sketch's objects, heap and units, and
// leaves the fixture's sketch as it was.
#include <cmath>

#include "constructions/circle.h"
#include "engine/services/modules.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

// A segment, its midpoint, its length, a calculation on the length with a
// length constant, and a circle about the midpoint of that radius.
struct Chain {
  GObj* start = nullptr;
  GObj* end = nullptr;
  GObj* midpoint = nullptr;
  GObj* length = nullptr;
  GObj* calculation = nullptr;
  GObj* circle = nullptr;
};

class SketchEvaluationTest : public ValueFixture {
 protected:
  void TearDown() override {
    if (other != nullptr) DestroySketch(other);
    ValueFixture::TearDown();
  }

  // Builds the chain in the sketch; objects are numbered in order of
  // creation, so the chains of two sketches share their handles.
  static Chain BuildChain(Sketch& in, double x0, double y0, double x1, double y1) {
    Chain c;
    c.start = Pt(in, x0, y0);
    c.end = Pt(in, x1, y1);
    GObj* segment = Build(in, ConstraintRow::Segment, {c.start, c.end});
    c.midpoint = Build(in, ConstraintRow::Midpoint, {segment});
    c.length = Measure(in, ConstraintRow::MeasureLength, {segment});
    c.calculation = Calc(in, "$0*2+1cm", {c.length});
    c.circle = Build(in, ConstraintRow::CircleCenterRadius, {c.midpoint, c.calculation});
    return c;
  }

  Sketch* other = nullptr;
};

TEST_F(SketchEvaluationTest, AChainRecomputesInASecondSketch) {
  // The fixture's sketch measures in pixels.
  sketch->defaults.lengthUnit = 0;
  const Chain here = BuildChain(*sketch, 10, 10, 40, 50);  // length 50 pixels

  other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = sketch->canvas;
  other->visibleRect = sketch->visibleRect;
  other->defaults = sketch->defaults;
  other->defaults.lengthUnit = 2;  // inches: 100 pixels each
  // Blocks ahead of the chain's: its heap handles name nothing in the
  // fixture sketch's heap.
  for (int32_t i = 0; i < 64; ++i) {
    HeapHandle unused = 0;
    ASSERT_EQ(other->heap.AllocCounted(2, &unused, 2), 1);
  }
  // Built beside the fixture's sketch.
  const Chain there = BuildChain(*other, 0, 0, 300, 400);
  ASSERT_EQ(there.start->self, here.start->self);
  ASSERT_EQ(there.calculation->self, here.calculation->self);

  const double hereLength = AsValueObject(here.length)->value;
  const double hereCalculation = AsValueObject(here.calculation)->value;
  const double hereRadius = AsCircle(here.circle)->radius;
  const uint32_t hereCounts = here.circle->recomputeCount + here.length->recomputeCount;
  ASSERT_DOUBLE_EQ(hereLength, 50.0);

  // Moved and recomputed beside the fixture's sketch.
  AsPoint(there.end)->x = 600;
  AsPoint(there.end)->y = 800;
  RecomputeAll(*other);

  ASSERT_EQ(there.midpoint->defined, 1);
  EXPECT_DOUBLE_EQ(AsPoint(there.midpoint)->x, 300.0);
  EXPECT_DOUBLE_EQ(AsPoint(there.midpoint)->y, 400.0);
  ASSERT_TRUE(Defined(there.length));
  EXPECT_DOUBLE_EQ(AsValueObject(there.length)->value, 10.0);  // 1000 pixels in inches
  // 1 cm in inches is 1 / 2.54.
  ASSERT_TRUE(Defined(there.calculation));
  const double inches = 20.0 + 1.0 / 2.54;
  EXPECT_NEAR(AsValueObject(there.calculation)->value, inches, 1e-9);
  ASSERT_EQ(there.circle->defined, 1);
  EXPECT_NEAR(AsCircle(there.circle)->radius, inches * 100.0, 1e-6);
  EXPECT_DOUBLE_EQ(AsCircle(there.circle)->cx, 300.0);

  // The fixture sketch's objects were not touched.
  EXPECT_EQ(AsValueObject(here.length)->value, hereLength);
  EXPECT_EQ(AsValueObject(here.calculation)->value, hereCalculation);
  EXPECT_EQ(AsCircle(here.circle)->radius, hereRadius);
  EXPECT_EQ(here.circle->recomputeCount + here.length->recomputeCount, hereCounts);
  EXPECT_DOUBLE_EQ(AsPoint(here.midpoint)->x, 25.0);
}

}  // namespace
}  // namespace vel::testing
