// The running activities: which a keep mask stops and in what order, what
// a stopper may do to the mask, and the one stopper per activity.
#include "engine/sketch/activities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"
#include "fakes/engine_fixture.h"
#include "fakes/fake_activities.h"

namespace vel {
namespace {

class ActivitiesTest : public fakes::EngineFixture {
 protected:
  std::vector<std::string> stopped;
};

TEST_F(ActivitiesTest, StopsEveryRunningActivityNotKeptInBitOrder) {
  struct Case {
    int32_t running;
    int32_t keep;
    std::vector<std::string> stops;
  };
  const Case cases[] = {
      {kAllActivities,
       0,
       {"StopActivity(1)", "StopActivity(2)", "StopActivity(4)", "StopActivity(8)",
        "StopActivity(16)", "StopActivity(32)", "StopActivity(64)"}},
      // A menu or a command: motions, pause, text editing and popups go on.
      {kAllActivities, 30, {"StopActivity(1)", "StopActivity(32)", "StopActivity(64)"}},
      // A right press: only the motions go on.
      {kAllActivities,
       6,
       {"StopActivity(1)", "StopActivity(8)", "StopActivity(16)", "StopActivity(32)",
        "StopActivity(64)"}},
      {kActivityTouch | kActivityConstruction, ~kActivityConstruction, {"StopActivity(1)"}},
      {kActivityTextEdit, 0, {"StopActivity(8)"}},
      {0, 0, {}},
      {kAllActivities, kAllActivities, {}},
  };
  fakes::FakeActivities activities(&stopped);
  for (const Case& c : cases) {
    SetActivity(kAllActivities, false);
    SetActivity(c.running, true);
    stopped.clear();
    StopActivities(c.keep);
    EXPECT_EQ(stopped, c.stops) << c.running << " keep " << c.keep;
    EXPECT_EQ(ActivityMask(), c.running & c.keep) << c.running << " keep " << c.keep;
  }
}

// Ends its own activity and starts the one of `starts`.
class StartingStopper : public ActivityStopper {
 public:
  explicit StartingStopper(int32_t starts) : starts_(starts) {}
  void StopActivity(Sketch*, int32_t bit) override {
    ++calls;
    SetActivity(bit, false);
    SetActivity(starts_, true);
  }
  int32_t calls = 0;

 private:
  int32_t starts_;
};

TEST_F(ActivitiesTest, TheMaskIsReadAgainAfterEachStop) {
  fakes::FakeActivities others(&stopped, kAllActivities & ~kActivityConstruction);
  // Ending the construction starts text editing: it is stopped too, later
  // in the order; a bit before the one being stopped is not gone back to.
  StartingStopper construction(kActivityTextEdit);
  ASSERT_TRUE(RegisterActivityStopper(ProgramModules(), kActivityConstruction, &construction));
  SetActivity(kActivityConstruction, true);
  StopActivities(0);
  EXPECT_EQ(construction.calls, 1);
  EXPECT_EQ(stopped, std::vector<std::string>{"StopActivity(8)"});
  EXPECT_EQ(ActivityMask(), 0);
  UnregisterActivityStopper(ProgramModules(), kActivityConstruction, &construction);

  fakes::FakeActivities construct(&stopped, kActivityConstruction);
  StartingStopper touch(kActivityConstruction);
  UnregisterActivityStopper(ProgramModules(), kActivityTouch, &others);
  ASSERT_TRUE(RegisterActivityStopper(ProgramModules(), kActivityTouch, &touch));
  SetActivity(kActivityTouch, true);
  stopped.clear();
  StopActivities(0);
  EXPECT_TRUE(stopped.empty());
  EXPECT_EQ(ActivityMask(), kActivityConstruction);
  UnregisterActivityStopper(ProgramModules(), kActivityTouch, &touch);
  SetActivity(kAllActivities, false);
}

TEST_F(ActivitiesTest, AnActivityWithoutAStopperKeepsItsBit) {
  fakes::FakeActivities activities(&stopped, kActivityTouch);
  SetActivity(kActivityMotions | kActivityTouch, true);
  StopActivities(0);
  EXPECT_EQ(stopped, std::vector<std::string>{"StopActivity(64)"});
  EXPECT_EQ(ActivityMask(), kActivityMotions);
  StopActivity(kActivityMotions);  // nothing to call
  EXPECT_TRUE(ActivityRunning(kActivityMotions));
  SetActivity(kAllActivities, false);
}

TEST_F(ActivitiesTest, OnlySingleActivityBitsCount) {
  SetActivity(~0, true);
  EXPECT_EQ(ActivityMask(), kAllActivities);
  SetActivity(kAllActivities, false);
  fakes::FakeActivities activities(&stopped);
  StopActivity(kActivityConstruction | kActivityTouch);
  StopActivity(0);
  StopActivity(128);
  EXPECT_TRUE(stopped.empty());
  StartingStopper other(0);
  EXPECT_FALSE(RegisterActivityStopper(ProgramModules(), 3, &other));
  EXPECT_FALSE(RegisterActivityStopper(ProgramModules(), kActivityConstruction, nullptr));
}

TEST_F(ActivitiesTest, ASecondStopperForOneActivityIsRefused) {
  StartingStopper first(0);
  StartingStopper second(0);
  ASSERT_TRUE(RegisterActivityStopper(ProgramModules(), kActivityPopups, &first));
  EXPECT_TRUE(
      RegisterActivityStopper(ProgramModules(), kActivityPopups, &first));  // the same again
  [[maybe_unused]] bool accepted = true;  // read only where the refusal does not abort
  EXPECT_DEBUG_DEATH(accepted = RegisterActivityStopper(ProgramModules(), kActivityPopups, &second),
                     "");
#ifdef NDEBUG
  EXPECT_FALSE(accepted);
#endif
  // Unregistering another stopper leaves the registered one.
  UnregisterActivityStopper(ProgramModules(), kActivityPopups, &second);
  StopActivity(kActivityPopups);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 0);
  UnregisterActivityStopper(ProgramModules(), kActivityPopups, &first);
  StopActivity(kActivityPopups);
  EXPECT_EQ(first.calls, 1);
}

// Notes the sketch it is given.
class SketchNotingStopper : public ActivityStopper {
 public:
  void StopActivity(Sketch* sketch, int32_t bit) override {
    given = sketch;
    SetActivity(bit, false);
  }
  Sketch* given = nullptr;
};

TEST_F(ActivitiesTest, AStopperIsGivenTheActiveSketch) {
  SketchNotingStopper stopper;
  ASSERT_TRUE(RegisterActivityStopper(ProgramModules(), kActivityTracking, &stopper));
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  ActivateSketch(sketch);  // the fixture's sketch is the active one, not the other
  SetActivity(kActivityTracking, true);
  StopActivities(0);
  EXPECT_EQ(stopper.given, sketch);
  EXPECT_FALSE(services.Called("RequestViewUpdate(0)"));

  // Without an active sketch the stopper is given none: it stops what it
  // holds in the sketches it keeps.
  ActivateSketch(nullptr);
  SetActivity(kActivityTracking, true);
  StopActivities(0);
  EXPECT_EQ(stopper.given, nullptr);
  EXPECT_FALSE(ActivityRunning(kActivityTracking));
  UnregisterActivityStopper(ProgramModules(), kActivityTracking, &stopper);
  DestroySketch(other);
}

}  // namespace
}  // namespace vel
