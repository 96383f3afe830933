// Height functions sampled from a picture's top edge: evaluation between
// sample centres, smoothing, resampling only after a change, the smoothing
// level, and a zero step that must not index the table.
#include "values/sampled_function.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "constructions/coord_system.h"
#include "coord_system_builder.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "value_test_support.h"
#include "values/calculation.h"

namespace vel::testing {
namespace {

// A table of the given values, all defined unless listed.
struct SampleTable {
  std::vector<double> values;
  std::vector<int32_t> defined;
  SampledFunction record{};
  SampleTable(std::vector<double> v, double firstX, double step,
              std::vector<int32_t> undefined = {})
      : values(std::move(v)), defined(values.size(), 1) {
    for (int32_t i : undefined) defined[static_cast<size_t>(i)] = 0;
    record.values = values.data();
    record.defined = defined.data();
    record.count = static_cast<int32_t>(values.size());
    record.capacity = record.count;
    record.firstX = firstX;
    record.step = step;
    record.lastX = firstX + (record.count - 1) * step;
  }
  std::optional<double> At(double x) const {
    double v = 0.0;
    if (!SampledFunction::Evaluate(&record, x, &v)) return std::nullopt;
    return v;
  }
};

TEST(SampledFunctionEvaluate, InterpolatesBetweenSampleCentres) {
  const SampleTable t({0.0, 10.0, 20.0, 40.0}, 1.0, 2.0, {});
  struct Case {
    double x;
    std::optional<double> want;
  };
  const Case cases[] = {
      {1.0, 0.0},   // u 0, f 0 below half: no predecessor, the sample itself
      {3.0, 5.0},   // u 1, f 0: halfway back to sample 0
      {4.0, 10.0},  // u 1.5: sample 1's centre
      {6.0, 20.0},  // u 2.5
      {7.0, 30.0},  // u 3, f 0: between samples 2 and 3
      {8.0, 40.0},  // u 3.5, no successor
      {9.0, 40.0},  // the last x + step uses the last sample
      {2.0, 0.0},   // u 0.5: sample 0's centre
      {0.5, 0.0},   // u -0.25 truncates to sample 0
      {9.5, 40.0},  // u 4.25: the index equal to the count is the last
      {-1.5, std::nullopt},
      {11.0, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = t.At(c.x);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.x;
    if (c.want) {
      EXPECT_DOUBLE_EQ(*got, *c.want) << c.x;
    }
  }
}

TEST(SampledFunctionEvaluate, UndefinedSamplesAreHolesAndNotNeighbours) {
  const SampleTable t({0.0, 10.0, 20.0, 30.0}, 0.0, 1.0, {1});
  EXPECT_FALSE(t.At(1.2).has_value());
  // Sample 2 has no defined predecessor: its own value below its centre.
  EXPECT_DOUBLE_EQ(*t.At(2.2), 20.0);
  EXPECT_DOUBLE_EQ(*t.At(0.7), 0.0);
}

TEST(SampledFunctionEvaluate, AZeroOrBrokenStepGivesNoValue) {
  for (double step : {0.0, -0.0, std::numeric_limits<double>::quiet_NaN()}) {
    const SampleTable t({3.0, 4.0}, 1.0, step);
    EXPECT_FALSE(t.At(1.0).has_value()) << step;
    EXPECT_FALSE(t.At(2.0).has_value()) << step;
  }
  SampledFunction empty{};
  double v = 0.0;
  EXPECT_FALSE(SampledFunction::Evaluate(&empty, 0.0, &v));
}

TEST(SampledFunctionSmooth, AveragesInsideRunsFromThePreviousPass) {
  SampleTable t({0.0, 3.0, 0.0, 3.0, 0.0, 9.0, 6.0}, 0.0, 1.0, {4});
  SampledFunction::Smooth(&t.record, 1);
  // Run 0..3: ends keep their values, inside from the values before the pass.
  EXPECT_DOUBLE_EQ(t.values[0], 0.0);
  EXPECT_DOUBLE_EQ(t.values[1], (0.0 + 3.0 + 0.0) / 1.5);
  EXPECT_DOUBLE_EQ(t.values[2], (0.75 + 0.0 + 0.75) / 1.5);
  EXPECT_DOUBLE_EQ(t.values[3], 3.0);
  // The undefined sample ends the run; the short run after it keeps its ends.
  EXPECT_DOUBLE_EQ(t.values[5], 9.0);
  EXPECT_DOUBLE_EQ(t.values[6], 6.0);
  SampledFunction::Smooth(&t.record, 1);
  EXPECT_DOUBLE_EQ(t.values[1], (0.25 * 0.0 + 2.0 + 0.25 * 1.0) / 1.5);
}

// A picture whose top edge the test chooses, counting the samplings.
struct FakePicture {
  static inline int32_t calls = 0;
  static inline int32_t count = 512;
  static inline bool fail = false;
  static bool Read(const GObj*, int32_t capacity, InkProfile* out) {
    ++calls;
    if (fail) return false;
    out->count = std::min(count, capacity);
    out->firstX = 100.0;
    out->step = 2.0;
    for (int32_t i = 0; i < out->count; ++i) {
      out->y[i] = (i % 2 == 0) ? 200.0 : 160.0;  // a comb: smoothing shows
      out->defined[i] = i == 5 ? 0 : 1;
    }
    return true;
  }
};

class HeightFunctionTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    InstallSampledFunctions(ProgramModules());
    ProgramModules().Hooks<InkProfileReaderHook>().Install({&FakePicture::Read});
    FakePicture::calls = 0;
    FakePicture::count = 512;
    FakePicture::fail = false;
    built = BuildUnitPointSystem(*sketch, 40, 300, 20, 20, kGridSquare);
    picture = Pt(5, 5);
  }
  GObj* HeightFunction() {
    CalculationRequest request;
    if (!ValueDisplaySettings::Init(sketch, kMeasureParameter, &request)) return nullptr;
    request.kind = kExprYOfX;
    ObjectBasics objectBasics;
    objectBasics.row = ToIndex(ConstraintRow::HeightFunction);
    objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
    objectBasics.genus = 60;
    GObj* f = CreateConstrainedObject(*sketch, objectBasics, &request,
                                      Block(*sketch, {picture, built.system}), 0, nullptr, true,
                                      false, nullptr, false);
    if (f != nullptr) Eval(f);
    return f;
  }
  double Y(double screenY) const {
    const CoordSystem* cs = AsCoordSystem(built.system);
    return -(screenY - cs->origin.y) / cs->unitY;
  }

  BuiltSystem built;
  GObj* picture = nullptr;
};

TEST_F(HeightFunctionTest, SamplesInTheSystemsUnitsAndResamplesOnlyAfterAChange) {
  GObj* f = HeightFunction();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->defined);
  EXPECT_EQ(FakePicture::calls, 1);
  const SampledFunction& r = AsCalculation(f)->sampled;
  const CoordSystem* cs = AsCoordSystem(built.system);
  EXPECT_EQ(r.capacity, 512);
  EXPECT_EQ(r.count, 512);
  EXPECT_DOUBLE_EQ(r.firstX, (100.0 - cs->origin.x) / cs->unitX);
  EXPECT_DOUBLE_EQ(r.step, 2.0 / cs->unitX);
  EXPECT_DOUBLE_EQ(r.lastX, (100.0 + 511 * 2.0 - cs->origin.x) / cs->unitX);

  double v = 0.0;
  const double x0 = r.firstX + 0.5 * r.step;  // sample 0's centre
  ASSERT_TRUE(Calculation::EvaluateAt(*sketch, f, &v, &x0));
  EXPECT_DOUBLE_EQ(v, Y(200.0));
  const double hole = r.firstX + 5.5 * r.step;
  EXPECT_FALSE(Calculation::EvaluateAt(*sketch, f, &v, &hole));

  Eval(f);
  EXPECT_EQ(FakePicture::calls, 1);
  Eval(picture);
  Eval(f);
  EXPECT_EQ(FakePicture::calls, 2);
}

TEST_F(HeightFunctionTest, SmoothingLevelsAndTheirPasses) {
  GObj* f = HeightFunction();
  ASSERT_NE(f, nullptr);
  int32_t level = -1;
  ASSERT_TRUE(SampledFunction::GetSmoothing(*sketch, f, &level));
  EXPECT_EQ(level, 0);
  EXPECT_FALSE(SampledFunction::GetSmoothing(*sketch, picture, &level));
  EXPECT_FALSE(SampledFunction::SetSmoothing(*sketch, 3, picture));

  ASSERT_TRUE(SampledFunction::SetSmoothing(*sketch, 3, f));
  Eval(f);
  EXPECT_EQ(FakePicture::calls, 2);
  EXPECT_FALSE(SampledFunction::SetSmoothing(*sketch, 3, f));
  Eval(f);
  EXPECT_EQ(FakePicture::calls, 2);  // same level: no resampling
  ASSERT_TRUE(SampledFunction::SetSmoothing(*sketch, 4, f));
  Eval(f);
  EXPECT_EQ(FakePicture::calls, 3);

  // Level 7 over 512 samples runs 64 passes, level 1 runs 9: the table
  // matches that many passes over the samples and not one pass fewer.
  for (const auto& [lvl, passes] : {std::pair{7, 64}, std::pair{1, 9}}) {
    ASSERT_TRUE(SampledFunction::SetSmoothing(*sketch, lvl, f));
    Eval(f);
    const SampledFunction& r = AsCalculation(f)->sampled;
    auto smoothed = [this, f](int32_t n) {
      std::vector<double> values(512);
      std::vector<int32_t> defined(512);
      InkProfile profile;
      profile.y = values.data();
      profile.defined = defined.data();
      EXPECT_TRUE(FakePicture::Read(f, 512, &profile));
      for (int32_t i = 0; i < 512; ++i) {
        if (defined[static_cast<size_t>(i)] != 0)
          values[static_cast<size_t>(i)] = Y(values[static_cast<size_t>(i)]);
      }
      SampledFunction table{};
      table.values = values.data();
      table.defined = defined.data();
      table.count = 512;
      SampledFunction::Smooth(&table, n);
      return values;
    };
    const std::vector<double> exact = smoothed(passes);
    const std::vector<double> fewer = smoothed(passes - 1);
    double apart = 0.0;
    for (int32_t i = 0; i < 512; ++i) {
      if (i == 5) continue;
      EXPECT_DOUBLE_EQ(r.values[i], exact[static_cast<size_t>(i)]) << lvl << " " << i;
      apart += std::fabs(exact[static_cast<size_t>(i)] - fewer[static_cast<size_t>(i)]);
    }
    EXPECT_GT(apart, 0.0) << lvl;
  }
}

TEST_F(HeightFunctionTest, AFailedSamplingLeavesTheFunctionUndefinedAndTriesAgain) {
  FakePicture::fail = true;
  GObj* f = HeightFunction();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->defined);
  double v = 0.0;
  const double x = 5.0;
  EXPECT_FALSE(Calculation::EvaluateAt(*sketch, f, &v, &x));
  FakePicture::fail = false;
  Eval(picture);
  Eval(f);
  EXPECT_TRUE(f->defined);
}

TEST(SampledFunctionRecord, FreeClearsBuffersAndSizes) {
  SampledFunction r{};
  SampledFunction::Init(&r);
  r.capacity = 4;
  r.count = 3;
  r.step = 1.0;
  r.values = static_cast<double*>(std::calloc(4, sizeof(double)));
  r.defined = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
  SampledFunction::Free(&r);
  EXPECT_EQ(r.values, nullptr);
  EXPECT_EQ(r.defined, nullptr);
  EXPECT_EQ(r.capacity, 0);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.step, 0.0);
}

}  // namespace
}  // namespace vel::testing
