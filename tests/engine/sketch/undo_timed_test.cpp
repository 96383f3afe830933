/*
 * Checks undo and redo of single steps and of the whole history, with the pauses between steps,
 * the stops on failure or user input, and the redraws. No real time passes: the clock, the wait
 * and the recorded steps all work on one counter, which steps and waits move forward. The fixture
 * records four callback steps that note when they ran, and a replaced shell counts interrupt
 * checks and redraws.
 */
#include "engine/sketch/undo_timed.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/status.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/undo_callback.h"
#include "engine/sketch/undo_hooks.h"
#include "fakes/fake_activities.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_waits.h"
#include "fakes/scoped_service.h"
#include "undo_test_support.h"

namespace vel {
namespace {

int64_t g_undoNow = 0;
int64_t ReadClock() {
  return g_undoNow;
}
std::vector<TimeValue> g_waits;
// The clock is never set back: when a step has already run past the deadline, the wait is noted
// but takes no time.
void AdvanceToDeadline(TimeValue deadline) {
  g_waits.push_back(deadline);
  if (g_undoNow < deadline) g_undoNow = deadline;
}

class InterruptingShell : public ShellServices {
 public:
  bool UserInterrupted(int32_t kinds) override {
    interruptKinds.push_back(kinds);
    // The counter is raised before the comparison, so 2 interrupts at the second check and at no
    // other. The default of -1 matches no count.
    return ++checks == interruptAfter;
  }
  void FlushAllViewRedraws(FrameworkDocument*) override { ++flushes; }
  int32_t interruptAfter = -1;
  int32_t checks = 0;
  int32_t flushes = 0;
  std::vector<int32_t> interruptKinds;
};

// One step whose undo and redo note the time; it takes 20 ms.
struct TimedStep {
  std::vector<int64_t> applied;
  int32_t result = 0;
};
int32_t ApplyTimedStep(Sketch&, void* userData, int32_t message, void*) {
  auto* step = static_cast<TimedStep*>(userData);
  // Messages other than undo and redo are answered without noting a time or moving the clock, so
  // they cannot disturb the expected times.
  if (message != kUndoMessageUndo && message != kUndoMessageRedo) return 0;
  step->applied.push_back(g_undoNow);
  g_undoNow += 20;
  return step->result;
}

class UndoTimedTest : public undotest::UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    g_undoNow = 1000;
    g_waits.clear();
    fakes::UseClock(2, 0, &ReadClock);
    fakes::TestWaits().undoStep = &AdvanceToDeadline;
    fakes::ReplaceService<ShellServices>(&shell);
    // The vector gets its full size before the steps are recorded, because the history keeps
    // pointers to its elements and growing it later would leave them dangling.
    steps.resize(4);
    for (TimedStep& step : steps)
      ASSERT_EQ(RecordCallbackUndo(*sketch, &ApplyTimedStep, false, &step), 1);
  }
  // The history goes first, while the step data its callbacks point to still exists. The editor is
  // cleared before that, as a test may have set one that is no real editor. The fixture's own
  // shell is put back because this one ends with the test.
  void TearDown() override {
    sketch->editor = nullptr;
    FreeHistory(*sketch);
    fakes::ReplaceService<ShellServices>(&services.shell);
    UndoFixture::TearDown();
  }
  // When each step was applied, newest step first.
  std::vector<int64_t> Times() {
    std::vector<int64_t> out;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      out.insert(out.end(), it->applied.begin(), it->applied.end());
    }
    return out;
  }

  InterruptingShell shell;
  std::vector<TimedStep> steps;
};

TEST_F(UndoTimedTest, UndoAllStepsAtMostOncePer50Milliseconds) {
  fakes::FakeActivities activities(&services.log);
  activities.RunAll();
  // A step starts 50 ms after the start of the one before, not after its end: the first runs from
  // 1000 to 1020 and the wait then lasts until 1050. Four steps have three gaps, so there are
  // three waits and three interrupt checks.
  EXPECT_EQ(TimedUndoRedo(sketch, kUndoArgumentAll), kStatusOk);
  EXPECT_EQ(Times(), (std::vector<int64_t>{1000, 1050, 1100, 1150}));
  EXPECT_EQ(DoneSteps(), 0);
  EXPECT_EQ(g_waits, (std::vector<TimeValue>{1050, 1100, 1150}));
  EXPECT_EQ(shell.interruptKinds, (std::vector<int32_t>{4, 4, 4}));
  // A construction ends; the motions and their pause go on, and so does a
  // text edit, whose own undo would have taken the command.
  EXPECT_TRUE(services.Called("StopActivity(1)"));
  EXPECT_FALSE(services.Called("StopActivity(8)"));
  EXPECT_EQ(ActivityMask(), kActivityMotions | kActivityPaused | kActivityTextEdit);

  EXPECT_EQ(TimedUndoRedo(sketch, kUndoArgumentAll | kUndoArgumentRedo), kStatusOk);
  EXPECT_EQ(RedoableSteps(), 0);
  EXPECT_EQ(DoneSteps(), 4);
}

TEST_F(UndoTimedTest, UndoAllStopsAtTheFirstFailingStep) {
  // Steps are undone from the newest, so index 1 is the third to run. Its result of 100 comes back
  // as kStatusOutOfMemory, and index 0 is never reached.
  steps[1].result = 100;
  EXPECT_EQ(TimedUndoRedo(sketch, kUndoArgumentAll), kStatusOutOfMemory);
  EXPECT_EQ(DoneSteps(), 2);  // steps 3 and 2 undone, step 1 failed
  EXPECT_EQ(steps[0].applied.size(), 0u);
}

TEST_F(UndoTimedTest, UndoAllStopsWhenTheUserPressesAKey) {
  // The check comes between steps: the first lets the second step run, the second ends the run
  // with two steps undone and two left.
  shell.interruptAfter = 2;
  TimedUndoRedo(sketch, kUndoArgumentAll);
  EXPECT_EQ(DoneSteps(), 2);
  EXPECT_EQ(RedoableSteps(), 2);
}

TEST_F(UndoTimedTest, ASingleUndoTakesOneStepWithoutWaiting) {
  EXPECT_EQ(TimedUndoRedo(sketch, 0), kStatusOk);
  EXPECT_EQ(DoneSteps(), 3);
  EXPECT_TRUE(g_waits.empty());
  EXPECT_EQ(TimedUndoRedo(sketch, kUndoArgumentRedo), kStatusOk);
  // One step had been undone, and the first redo used it up, so there is nothing left to redo.
  EXPECT_EQ(TimedUndoRedo(sketch, kUndoArgumentRedo), kStatusMissingBlock);
}

TEST_F(UndoTimedTest, APendingRedrawIsPaintedBetweenSteps) {
  sketch->pendingRedraw = ShortRect{0, 0, 10, 10};
  TimedUndoRedo(sketch, kUndoArgumentAll);
  // The fake flush leaves the pending rectangle set, so each of the three gaps between the four
  // steps paints once, and nothing is painted after the last.
  EXPECT_EQ(shell.flushes, 3);
}

std::vector<bool> g_editorSwaps;
TEST_F(UndoTimedTest, AnOpenInPlaceEditorTakesTheCommand) {
  UndoHooks hooks;
  hooks.swapEditorUndo = [](InPlaceEditor*, bool redo) { g_editorSwaps.push_back(redo); };
  ProgramModules().Hooks<UndoHooks>().Install(hooks);
  g_editorSwaps.clear();
  // Only the address is used, so the editor may be passed on to the hook but not dereferenced.
  static int editorStandIn = 0;
  sketch->editor = reinterpret_cast<InPlaceEditor*>(&editorStandIn);
  TimedUndoRedo(sketch, kUndoArgumentAll | kUndoArgumentRedo);
  TimedUndoRedo(sketch, 0);
  // Each call makes one swap, even when all steps are asked for. Only the direction is passed on,
  // and the sketch's own four steps stay untouched.
  EXPECT_EQ(g_editorSwaps, (std::vector<bool>{true, false}));
  EXPECT_EQ(DoneSteps(), 4);
}

}  // namespace
}  // namespace vel
