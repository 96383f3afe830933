// Parameter value motions on real parameters of the values library.
#include <gtest/gtest.h>

#include "engine/base/genus.h"
#include "motion_fixture.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

// Checks how running motions change a parameter's value over time, using real parameters and a
// clock moved in ticks. A test makes a parameter with MakeParameter, builds a motion for it with
// NewMotion, may reshape that motion with SetUpParameterMotion, and starts it; Tick then advances
// it and ValueOf reads the result. SetUp brings up the value fixture first because Begin needs its
// sketch, and TearDown undoes the two in reverse order.
class ParameterMotionTest : public ValueFixture, public MotionHarness {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    sketch->defaults.angleUnit = 0;
    Begin(*sketch);
  }
  void TearDown() override {
    End(sketch);
    ValueFixture::TearDown();
  }
};

// A parameter 0..10, step 2 per period of 1 second.
GObj* MakeParameter(Sketch& sketch, double value, int32_t mode, bool once) {
  // Creation can fail and yield null, which is passed on so that the caller's ASSERT_NE stops the
  // test before a motion is built.
  GObj* parameter = CreateParameterWithValue(sketch, value);
  if (parameter == nullptr) return nullptr;
  GObj::Recompute(sketch, parameter, nullptr, false);
  Parameter::SetMotionSettings(&sketch, parameter, mode, 0.0, 10.0, 2.0, 1.0, 1.0, once ? 1 : 0);
  return parameter;
}

TEST_F(ParameterMotionTest, ParameterIncreasesContinuouslyAndWraps) {
  GObj* parameter = MakeParameter(*sketch, 9.0, 0, false);
  ASSERT_NE(parameter, nullptr);
  RunningMotion* r = Start(NewMotion(*sketch, kParameterValueMotion, parameter, nullptr, 0, 1.0));
  // Continuous: step / period per 33 ms tick.
  EXPECT_NEAR(r->parameter.increment, 2.0 * 0.033, 1e-12);
  for (int i = 0; i < 20; ++i) Tick();
  // 20 ticks add 1.32 to 9.0, giving 10.32; passing the upper bound 10 takes off one range of 10,
  // so 0.32 is left.
  EXPECT_NEAR(ValueOf(parameter), 9.0 + 20 * 0.066 - 10.0, 1e-9);
}

TEST_F(ParameterMotionTest, ParameterDecreasingOnceStopsAtItsStart) {
  GObj* parameter = MakeParameter(*sketch, 5.0, 1, true);
  ASSERT_NE(parameter, nullptr);
  Start(NewMotion(*sketch, kParameterValueMotion, parameter, nullptr, 0, 1.0));
  int ticks = 0;
  // The tick limit keeps a motion that never ends from hanging the test; the check after the loop
  // turns that case into a failure.
  while (CountRunningMotions(*sketch) > 0 && ticks < 1000) {
    Tick();
    ++ticks;
  }
  EXPECT_LT(ticks, 1000);
  // The value runs from 5 down to 0, wraps to 10 and comes down to 5 again: one full range of 10
  // at 0.066 per tick, about 151.5 ticks.
  EXPECT_NEAR(ticks, 10.0 / 0.066, 2.0);
  EXPECT_DOUBLE_EQ(ValueOf(parameter), 5.0);
}

TEST_F(ParameterMotionTest, SteppedParameterMovesOncePerInterval) {
  GObj* parameter = MakeParameter(*sketch, 0.0, 2, false);
  ASSERT_NE(parameter, nullptr);
  RunningMotion* r = NewMotion(*sketch, kParameterValueMotion, parameter, nullptr, 0, 1.0);
  // Discrete steps of 2 every 0.5 s, bouncing.
  SetUpParameterMotion(*sketch, r, 2, false, false, 2.0, 0.5, 0.0, 10.0);
  Start(r);
  Tick(10);
  EXPECT_DOUBLE_EQ(ValueOf(parameter), 2.0);  // the first step is due at once
  Tick(200);
  Tick(200);
  EXPECT_DOUBLE_EQ(ValueOf(parameter), 2.0);
  // The two earlier ticks add up to 400 ms, short of the 500 ms interval; this one makes 600 ms,
  // so one more step falls due.
  Tick(200);
  EXPECT_DOUBLE_EQ(ValueOf(parameter), 4.0);
  for (int i = 0; i < 4; ++i) Tick(500);
  EXPECT_DOUBLE_EQ(ValueOf(parameter), 8.0);  // 6, 8, 10, then back to 8
}

TEST_F(ParameterMotionTest, FasterAndSlowerScaleTheIncrementAndTheInterval) {
  GObj* parameter = MakeParameter(*sketch, 1.0, 0, false);
  ASSERT_NE(parameter, nullptr);
  RunningMotion* r = Start(NewMotion(*sketch, kParameterValueMotion, parameter, nullptr, 0, 1.0));
  const double base = r->parameter.increment;
  ScaleAnimationSpeed(*sketch, false, true);
  // The factor is the cube root of 2 and the one for slowing down is its reciprocal, so one step
  // each way cancels out.
  EXPECT_NEAR(r->parameter.increment, 1.2599210498949 * base, 1e-12);
  ScaleAnimationSpeed(*sketch, false, false);
  ScaleAnimationSpeed(*sketch, false, false);
  EXPECT_NEAR(r->parameter.increment, base * 1.2599210498949 * 0.7937005259841 * 0.7937005259841,
              1e-12);
  // Three steps double the speed.
  const double before = r->parameter.increment;
  ScaleAnimationSpeed(*sketch, false, true);
  ScaleAnimationSpeed(*sketch, false, true);
  ScaleAnimationSpeed(*sketch, false, true);
  EXPECT_NEAR(r->parameter.increment, 2.0 * before, 1e-9);
  // Stepped: the interval stretches instead.
  SetUpParameterMotion(*sketch, r, 0, false, false, 2.0, 1.0, 0.0, 10.0);
  EXPECT_EQ(r->parameter.intervalMs, 1000);
  ScaleAnimationSpeed(*sketch, false, false);
  // Slowing down lengthens the wait between steps by the same cube root: 1000 ms becomes about
  // 1259.9 ms, and the tolerance of 1 allows for rounding.
  EXPECT_NEAR(r->parameter.intervalMs, 1260, 1);
}

TEST_F(ParameterMotionTest, AParameterWhoseKindChangedFailsToStart) {
  GObj* parameter = MakeParameter(*sketch, 1.0, 0, false);
  ASSERT_NE(parameter, nullptr);
  RunningMotion* r = NewMotion(*sketch, kParameterValueMotion, parameter, nullptr, 0, 1.0);
  // The kind is changed after the motion was built but before it starts, so it is StartMotion that
  // must notice and leave no motion behind.
  parameter->genus = ToIndex(Genus::DistanceParameter);
  bool isNew = false;
  EXPECT_EQ(StartMotion(*sketch, nullptr, r, &isNew), 103);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
}

}  // namespace
}  // namespace vel::testing
