/*
 * Checks the arithmetic and comparisons of engine time by replacing the clock of the current
 * modules with one that returns a variable. UseClock sets the mode, the frequency and the reader;
 * a test then adds milliseconds to a time value, or moves the variable and asks whether a due time
 * has been reached. The variable is shared and not reset between tests, so each test that reads
 * the fake time sets it first.
 */
#include "engine/runtime/clock.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/services/modules.h"
#include "fakes/fake_clock.h"

namespace vel {
namespace {

int64_t g_fakeNow = 0;
int64_t ReadFakeClock() {
  return g_fakeNow;
}

class ClockTest : public ::testing::Test {
 protected:
};

TEST_F(ClockTest, TickCountModeAddsMilliseconds) {
  // Mode 2 ignores the frequency of 0 given here and counts in milliseconds, hence the 1000 per
  // second.
  fakes::UseClock(2, 0, &ReadFakeClock);
  EXPECT_EQ(ClockMode(), 2);
  EXPECT_EQ(ClockFrequency(), 1000);
  const int64_t cases[][2] = {{40, 1040}, {0, 1000}, {-40, 960}, {1, 1001}};
  for (const auto& c : cases) {
    TimeValue t = 1000;
    TimeAddMilliseconds(&t, c[0]);
    EXPECT_EQ(t, c[1]) << c[0] << " ms";
  }
}

TEST_F(ClockTest, CounterModeRoundsToTheNearestTick) {
  struct Case {
    int64_t frequency;
    int64_t milliseconds;
    int64_t ticks;
  };
  // Ticks are milliseconds * frequency / 1000, rounded to the nearest with halves going up: 1.5
  // becomes 2 but -1.5 becomes -1.
  const Case cases[] = {
      {10000000, 40, 400000}, {10000000, -40, -400000},
      {1000, -40, -40},       {1500, 1, 2},  // 1.5 rounds up
      {1499, 1, 1},                          // 1.499
      {1200, 1, 1},                          // 1.2
      {1200, -1, -1},                        // -1.2
      {1800, -1, -2},                        // -1.8
      {1500, -1, -1},                        // -1.5: halves go up
      {3579545, 33, 118125},                 // 118124.985
  };
  for (const Case& c : cases) {
    fakes::UseClock(1, c.frequency, &ReadFakeClock);
    EXPECT_EQ(ClockFrequency(), c.frequency);
    TimeValue t = 5000;
    TimeAddMilliseconds(&t, c.milliseconds);
    EXPECT_EQ(t - 5000, c.ticks) << c.milliseconds << " ms at " << c.frequency;
  }
}

TEST_F(ClockTest, HugeSpansSaturateInsteadOfOverflowing) {
  fakes::UseClock(1, 1000000000, &ReadFakeClock);
  TimeValue t = 0;
  // At a million ticks per millisecond the multiplication overflows, so the conversion itself has
  // to saturate.
  TimeAddMilliseconds(&t, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(t, std::numeric_limits<int64_t>::max());
  t = 0;
  TimeAddMilliseconds(&t, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(t, std::numeric_limits<int64_t>::min());
  fakes::UseClock(2, 0, &ReadFakeClock);
  // Here the 40 ticks are small and it is the final addition that would overflow.
  t = std::numeric_limits<int64_t>::max() - 1;
  TimeAddMilliseconds(&t, 40);
  EXPECT_EQ(t, std::numeric_limits<int64_t>::max());
}

TEST_F(ClockTest, ReachedAtOrAfterTheDueTimeAsSignedValues) {
  fakes::UseClock(2, 0, &ReadFakeClock);
  struct Case {
    int64_t now;
    int64_t due;
    bool reached;
  };
  // Rows with mixed signs would come out reversed if the values were compared as unsigned.
  const Case cases[] = {
      {1000, 999, true}, {1000, 1000, true}, {1000, 1001, false},
      {-5, 3, false},    {3, -5, true},      {-5, -6, true},
  };
  for (const Case& c : cases) {
    g_fakeNow = c.now;
    EXPECT_EQ(TimeReached(c.due), c.reached) << c.now << " vs " << c.due;
  }
  g_fakeNow = 77;
  TimeValue now = 0;
  GetTimeNow(&now);
  EXPECT_EQ(now, 77);
  EXPECT_EQ(TimeNow(), 77);
}

TEST_F(ClockTest, DueTimeFromNowIsReachedAfterTheSpan) {
  fakes::UseClock(1, 10000000, &ReadFakeClock);
  g_fakeNow = 123456789;
  TimeValue due = TimeNow();
  TimeAddMilliseconds(&due, 33);
  // 33 ms at 10 MHz are 330000 ticks, so this stops one tick short.
  g_fakeNow += 329999;
  EXPECT_FALSE(TimeReached(due));
  g_fakeNow += 1;
  EXPECT_TRUE(TimeReached(due));
}

// The clock is a service of the modules: a test's clock on one set of
// modules never reaches another.
TEST_F(ClockTest, AFakeClockStaysOnTheModulesItWasPutOn) {
  fakes::UseClock(2, 0, &ReadFakeClock);
  g_fakeNow = 5;
  {
    Modules other;
    // Puts the other modules in force until the block ends, after which the fake clock answers
    // again.
    ModulesScope inForce(other);
    EXPECT_EQ(ClockMode(), 1);
    EXPECT_EQ(ClockFrequency(), 1000000000);
    EXPECT_GT(TimeNow(), 5);
  }
  EXPECT_EQ(ClockMode(), 2);
  EXPECT_EQ(TimeNow(), 5);
}

TEST_F(ClockTest, SystemClockIsAMonotonicCounter) {
  EXPECT_EQ(ClockMode(), 1);
  EXPECT_GT(ClockFrequency(), 0);
  TimeValue a = TimeNow();
  TimeValue b = TimeNow();
  // Two reads may fall on the same tick, so equality is allowed.
  EXPECT_LE(a, b);
  TimeValue due = a;
  TimeAddMilliseconds(&due, -1);
  EXPECT_TRUE(TimeReached(due));
  due = b;
  TimeAddMilliseconds(&due, 60000);
  EXPECT_FALSE(TimeReached(due));
}

}  // namespace
}  // namespace vel
