/*
 * Runs FlashObjects on simulated time and checks levels, duration and clean-up. Each repaint
 * request reaches LevelRecorder, which logs the current level, flag and sketch and adds
 * g_paintCost to g_now; the fake wait then jumps g_now to the step's deadline. No real time enters
 * the sums, so the millisecond totals are exact. The time globals outlive a test, so SetUp resets
 * them before the clock is used.
 */
#include "engine/paint/flash.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_waits.h"

namespace vel {
namespace {

int64_t g_now = 1000;
int64_t g_paintCost = 0;

class LevelRecorder : public ViewServices {
 public:
  void RequestViewUpdate(Sketch* sketch, int32_t paintNow) override {
    // The level is global state that changes from step to step, so it has to be read during the
    // request.
    levels.push_back(FlashLevel());
    backgrounds.push_back(paintNow);
    sketches.push_back(sketch);
    g_now += g_paintCost;
  }
  std::vector<int32_t> levels;
  std::vector<int32_t> backgrounds;
  std::vector<Sketch*> sketches;
};

class FlashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    g_paintCost = 0;
    fakes::UseClock(2, 1000, [] { return g_now; });
    fakes::TestWaits().flashStep = [](TimeValue deadline) { g_now = deadline; };
    ProgramModules().Service<ViewServices>().Install(&view);
    sketch = CreateSketch(nullptr, ProgramModules());
    for (int i = 0; i < 3; ++i)
      objs.push_back(AllocObjectStorage(*sketch, ToIndex(ObjectClass::Point)));
    objs[0]->nextInChain = objs[1]->self;
    objs[1]->nextInChain = objs[2]->self;
    objs[2]->nextInChain = kNoObject;
  }
  void TearDown() override { DestroySketch(sketch); }
  LevelRecorder view;
  Sketch* sketch = nullptr;
  std::vector<GObj*> objs;
};

TEST_F(FlashTest, ModeThreeCountsDownThroughEveryLevelOnAFastMachine) {
  EXPECT_EQ(FlashObjects(*sketch, 3, objs[0], 0), objs[0]);
  std::vector<int32_t> expected;
  for (int32_t l = 20; l >= 1; --l) expected.push_back(l);
  EXPECT_EQ(view.levels, expected);
  EXPECT_EQ(view.backgrounds, std::vector<int32_t>(20, 1));
  EXPECT_EQ(g_now, 1000 + 20 * 25);  // 0.5 s in 20 steps
}

TEST_F(FlashTest, RepaintsTheFlashedSketchNotAnother) {
  // Made after sketch, so a repaint aimed at the newest sketch would show up below.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  FlashObjects(*sketch, 3, objs[0], 0);
  DestroySketch(other);
  EXPECT_EQ(view.sketches, std::vector<Sketch*>(20, sketch));
}

TEST_F(FlashTest, ModeTableStartsAndDirections) {
  struct Case {
    int32_t mode;
    int32_t first;
    size_t steps;
    int64_t stepMs;
  };
  // Levels run from 1 to 20: mode 1 climbs from 10 to 20 in 11 steps, mode 2 falls from 10 to 1 in
  // 10.
  for (Case c : {Case{0, 1, 20, 25}, Case{1, 10, 11, 25}, Case{2, 10, 10, 25}, Case{4, 1, 20, 50},
                 Case{9, 1, 20, 25}}) {
    view.levels.clear();
    int64_t start = g_now;
    FlashObjects(*sketch, c.mode, objs[0], 0);
    ASSERT_FALSE(view.levels.empty());
    EXPECT_EQ(view.levels.front(), c.first) << c.mode;
    EXPECT_EQ(view.levels.size(), c.steps) << c.mode;
    EXPECT_EQ(g_now - start, static_cast<int64_t>(c.steps) * c.stepMs) << c.mode;
  }
}

TEST_F(FlashTest, QuickHalvesTheStepTime) {
  FlashObjects(*sketch, 0, objs[0], 1);
  // Half of 25 is cut to 12, so the flash takes 240 ms, not 250.
  EXPECT_EQ(g_now, 1000 + 20 * 12);
}

TEST_F(FlashTest, SlowRepaintsTakeBiggerSteps) {
  g_paintCost = 40;  // every repaint overruns the 25 ms step
  FlashObjects(*sketch, 3, objs[0], 0);
  // Each overrun widens the next drop by one: 2, 3, 4, 5. A drop of 6 would then reach 0, which
  // ends the flash.
  EXPECT_EQ(view.levels, (std::vector<int32_t>{20, 18, 15, 11, 6}));
}

TEST_F(FlashTest, ChainAndHighlightAreRestored) {
  FlashObjects(*sketch, 0, objs[0], 1);
  EXPECT_EQ(objs[0]->nextInChain, objs[1]->self);
  EXPECT_EQ(objs[1]->nextInChain, objs[2]->self);
  EXPECT_EQ(objs[2]->nextInChain, kNoObject);
  for (GObj* o : objs) EXPECT_EQ(o->displayFlags & kDisplayFlashing, 0);
}

}  // namespace
}  // namespace vel
