// The Iteration and Parameter pages' rows: the depth limit, live changes
// to a real iteration put back on Cancel, and a parameter's motion
// settings stored in order and in bounds.
#include "properties/iteration_parameter_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "construction_fixture.h"
#include "engine/base/constraint_row.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "properties/install_page_rows.h"
#include "properties/properties_run.h"
#include "values/calculation.h"
#include "values/install.h"
#include "values/iteration.h"

namespace vel::testing {
namespace {

using K = PropertyPageKind;

// Counts images over all depths, maps + maps^2 + ..., and expects the greatest depth whose total
// stays within the limit. With 2 maps and 100000, depth 15 gives 65534 and depth 16 would give
// 131070. One map adds one image a depth, so the limit itself is the answer. With 65535 maps and a
// limit of 10 not even the first depth fits, yet the result stays 1. Two maps under INT32_MAX stop
// at 20 although the sum would still fit at depth 30.
TEST(IterationDepthLimitTest, TheDeepestDepthWhoseImagesFit) {
  const struct {
    int32_t maps;
    int32_t limit;
    int32_t depth;
  } cases[] = {
      {3, 10000, 8},  // 3 + 9 + ... + 6561 = 9840; depth 9 gives 29523
      {2, 100000, 15},
      {1, 10000, 10000},
      {0, 500, 500},
      // k^20 passes 64 bits for k >= 10: the sum stops at the limit.
      {10, 100000, 4},
      {65535, 100000, 1},
      {65535, 10, 1},
      {2, INT32_MAX, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IterationDepthLimit(c.maps, c.limit), c.depth) << c.maps << " " << c.limit;
  }
}

class IterationParameterRowsTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The values library answers the value reader itself, so the fixture's own reader goes before
    // that library is installed.
    DropTestValueReader();
    InstallValues(ProgramModules());
    InstallPropertyPageRows(ProgramModules());
    sketch->defaults.angleUnit = 1;
    sketch->defaults.lengthUnit = 0;
  }
  // A point a quarter along a segment, iterated as the image of the
  // segment's start: a rule with a point on a path.
  IterationRule* RandomRule(GObj** image) {
    GObj* a = Pt(0, 0);
    // The end is built from the start by a fixed shift of (100, 0), so a segment built on an image
    // of the start keeps its length and direction.
    GObj* end = Build(ConstraintRow::TranslateByVector, {a, Pt(0, 0), Pt(100, 0)});
    GObj* segment = Build(ConstraintRow::Segment, {a, end});
    GObj* onSegment = Build(ConstraintRow::PointOnPath, {segment}, Params({0.25}));
    // The pre-image comes first, then the object it is mapped to.
    std::vector<GObj*> objects = {a, onSegment};
    IterationRequest request;
    request.maps = 1;
    request.preImages = 1;
    // The request only points into the vector, which must therefore outlive the CreateIteration
    // call.
    request.objects = objects.data();
    request.depth = 6;
    IterationResult made = CreateIteration(*sketch, request);
    // EXPECT with a return by hand, since a fatal gtest assertion cannot be used in a function
    // that returns a value.
    EXPECT_NE(made.rule, nullptr);
    if (made.rule == nullptr) return nullptr;
    GObj::Recompute(*sketch, made.rule, nullptr, false);
    *image = nullptr;
    // Follows the sketch's object links and picks out images by their parent at index 1, the rule.
    // With several images the last in the list wins; with none the pointer stays null, which the
    // caller checks.
    for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next)) {
      if (IsIteratedImage(at) && ParentAt(*sketch, at, 1) == made.rule) *image = at;
    }
    return AsIterationRule(made.rule);
  }
};

TEST_F(IterationParameterRowsTest, AnImagesPageWorksLiveOnItsRuleAndCancelPutsAllBack) {
  GObj* image = nullptr;
  IterationRule* rule = RandomRule(&image);
  ASSERT_TRUE(rule != nullptr && image != nullptr);
  EXPECT_EQ(IterationPageRule(*sketch, image), rule);
  // A known seed, so that the Cancel pass can tell that the drawn seeds were undone.
  rule->randomSeed = 1234;
  // Cancel has to come first: the checks at the top of the loop expect depth 6 and no random
  // placement, which hold in the OK pass only because Cancel restored them.
  for (const bool ok : {false, true}) {
    PropertiesRun run(ProgramModules(), *sketch);
    ASSERT_TRUE(run.Begin(image, ToIndex(K::Iteration)));
    DialogField* page = run.Block(ToIndex(K::Iteration));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page[kIterationFieldDepth].value.i, 6);
    EXPECT_EQ(page[kIterationFieldFinalOnly].flags & 3, 3);
    EXPECT_NE(page[kIterationFieldDepth].flags & kFieldEnabled, 0);
    // A point on a path: the random placement is offered.
    EXPECT_NE(page[kIterationFieldRandom].flags & kFieldShown, 0);
    EXPECT_EQ(page[kIterationFieldRandom].value.i, 0);
    page[kIterationFieldDepth].value.i = 9;
    page[kIterationFieldFinalOnly].value.i = 1;
    page[kIterationFieldRandom].value.i = 1;
    page[kIterationFieldNewSeed].value.i = 1;
    run.LiveApply();
    EXPECT_EQ(rule->depth, 9);
    EXPECT_EQ(rule->finalOnly, 1);
    EXPECT_EQ(rule->randomMode, 1);
    // The new seed field works as a button press: applying it clears it, so it has to be set again
    // for the next draw.
    EXPECT_EQ(page[kIterationFieldNewSeed].value.i, 0);
    const int32_t drawn = rule->randomSeed;
    // Several more live changes.
    page[kIterationFieldDepth].value.i = 3;
    page[kIterationFieldNewSeed].value.i = 1;
    run.LiveApply();
    EXPECT_EQ(rule->depth, 3);
    // Cancel goes back to the state at Begin, not to the previous live change: depth 6, not 9.
    run.Sync(ok);
    run.FreeBlocks();
    if (ok) {
      EXPECT_EQ(rule->depth, 3);
      EXPECT_EQ(rule->finalOnly, 1);
      EXPECT_EQ(rule->randomMode, 1);
      (void)drawn;
    } else {
      EXPECT_EQ(rule->depth, 6);
      EXPECT_EQ(rule->finalOnly, 0);
      EXPECT_EQ(rule->randomMode, 0);
      EXPECT_EQ(rule->randomSeed, 1234);
    }
  }
}

TEST_F(IterationParameterRowsTest, ARuleWithoutPointsOnPathsHidesTheRandomChoice) {
  GObj* a = Pt(0, 0);
  GObj* b = Build(ConstraintRow::TranslateByVector, {a, Pt(0, 0), Pt(10, 0)});
  std::vector<GObj*> objects = {a, b};
  IterationRequest request;
  request.preImages = 1;
  request.objects = objects.data();
  IterationResult made = CreateIteration(*sketch, request);
  ASSERT_NE(made.rule, nullptr);
  PropertiesRun run(ProgramModules(), *sketch);
  ASSERT_TRUE(run.Begin(made.rule, ToIndex(K::Iteration)));
  DialogField* page = run.Block(ToIndex(K::Iteration));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page[kIterationFieldRandom].flags & kFieldShown, 0);
  EXPECT_EQ(page[kIterationFieldNewSeed].flags & kFieldShown, 0);
  const int32_t seed = AsIterationRule(made.rule)->randomSeed;
  // Sets the field although it is hidden; the live change must leave the seed alone.
  page[kIterationFieldNewSeed].value.i = 1;
  run.LiveApply();
  EXPECT_EQ(AsIterationRule(made.rule)->randomSeed, seed);
  run.Sync(false);
  run.FreeBlocks();
}

TEST_F(IterationParameterRowsTest, TheParameterPageStoresItsSettingsInOrderAndInBounds) {
  // A free calculation of the parameter genus is enough to count as a parameter.
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::Free);
  basics.genus = ToIndex(Genus::Parameter);
  GObj* p = GObj::Alloc(*sketch, ToIndex(ObjectClass::Calculation), basics);
  ASSERT_TRUE(IsParameterObject(p));
  Parameter::SetMotionSettings(sketch, p, 0, -10, 10, 1, 1, 1, 1);
  // Rows in turn: equal ends are spread to 4 and 5; a negative step is stored as its size with the
  // direction reversed; ends in falling order are swapped and reversed, with step, seconds and key
  // step brought into bounds; ends beyond a million are clamped, a zero step becomes 1 and zero
  // seconds 0.001.
  const struct {
    double from, to, step, seconds, key;
    int32_t discrete;
    double wantFrom, wantTo, wantStep, wantSeconds, wantKey;
    int32_t wantDirection;  // 0 forward, 1 reversed
  } cases[] = {
      {5, 5, 1, 1, 1, 0, 4, 5, 1, 1, 1, 0},
      {0, 10, -2, 1, 1, 1, 0, 10, 2, 1, 1, 1},
      {10, 0, 600000, 9000, 0, 0, 0, 10, 500000, 3600, 1, 1},
      {-2e6, 2e6, 0, 0, 3, 1, -1e6, 1e6, 1, 0.001, 3, 1},
  };
  // The same parameter serves all rows, so each run starts from what the row before it stored.
  for (const auto& c : cases) {
    PropertiesRun run(ProgramModules(), *sketch);
    ASSERT_TRUE(run.Begin(p, ToIndex(K::Parameter)));
    DialogField* page = run.Block(ToIndex(K::Parameter));
    ASSERT_NE(page, nullptr);
    // Relies on the motion fields being numbered without a gap from From to Discrete.
    for (int32_t field = kParameterFieldFrom; field <= kParameterFieldDiscrete; ++field) {
      EXPECT_EQ(page[field].flags & 3, 3) << "shown and enabled: " << field;
    }
    page[kParameterFieldFrom].value.d = c.from;
    page[kParameterFieldTo].value.d = c.to;
    page[kParameterFieldStep].value.d = c.step;
    page[kParameterFieldSeconds].value.d = c.seconds;
    page[kParameterFieldKeyStep].value.d = c.key;
    page[kParameterFieldDiscrete].value.i = c.discrete;
    // No live change is applied here, so this is the call that stores the fields.
    run.Sync(true);
    run.FreeBlocks();
    double seconds = 0, from = 0, to = 0, step = 0, key = 0;
    int32_t continuous = 0, direction = 0;
    Parameter::GetMotionSettings(sketch, p, &seconds, &from, &to, &step, &key, &continuous,
                                 &direction, false);
    EXPECT_EQ(from, c.wantFrom) << c.from;
    EXPECT_EQ(to, c.wantTo) << c.from;
    EXPECT_EQ(step, c.wantStep) << c.from;
    EXPECT_EQ(seconds, c.wantSeconds) << c.from;
    EXPECT_EQ(key, c.wantKey) << c.from;
    EXPECT_EQ(direction, c.wantDirection) << c.from;
    // The page asks for discrete motion while the parameter keeps the opposite flag.
    EXPECT_EQ(continuous, c.discrete == 0 ? 1 : 0) << c.from;
    // What was stored loads back as it stands.
    PropertiesRun again(ProgramModules(), *sketch);
    ASSERT_TRUE(again.Begin(p, ToIndex(K::Parameter)));
    EXPECT_EQ(again.Block(ToIndex(K::Parameter))[kParameterFieldTo].value.d, c.wantTo);
    EXPECT_EQ(again.Block(ToIndex(K::Parameter))[kParameterFieldDiscrete].value.i, c.discrete);
    // Ends the second run as Cancel, so that reading back stores nothing.
    again.Sync(false);
    again.FreeBlocks();
  }
}

}  // namespace
}  // namespace vel::testing
