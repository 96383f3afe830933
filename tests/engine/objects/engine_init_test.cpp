/*
 * Checks that starting the engine runs its steps in a fixed order, that a failing step undoes the
 * earlier ones, and that shutting down releases what was set up. The fake services write each call
 * to a log, which the tests compare or search, and their fields decide what start-up reads and
 * where it fails. The exit request and the default charset are global, so the fixture resets both
 * after each test.
 */
#include "engine/objects/engine_init.h"

#include <gtest/gtest.h>

#include "engine/memory/paged_array.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/runtime/exit_request.h"
#include "engine/runtime/idle_queue.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/charset.h"
#include "fakes/fake_services.h"

namespace vel {
namespace {

class EngineInitTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetExitRequestForTesting();
    SetDefaultCharsetIndex(3);
  }
  fakes::FakeServices services;
};

TEST_F(EngineInitTest, StartsInOrderAndShutsDownCleanly) {
  // Differs from the 3 that TearDown restores, so the charset check below can't pass on a leftover
  // value.
  services.shell.uiCodePageIndex = 87;
  // The two strings differ, so exchanged ellipsis marks would show.
  services.command.strings = {{{StringList::ShortText, 30}, u"…"},
                              {{StringList::ShortText, 31}, u"..."}};
  ASSERT_NE(InitEngine(ProgramModules()), 0);
  EXPECT_TRUE(HasLargeReserve());
  EXPECT_TRUE(HasSmallReserve());
  ASSERT_NE(EngineStreamTable(), nullptr);
  EXPECT_EQ(EngineStreamTable()->elementSize, 52);
  EXPECT_EQ(EngineStreamTable()->slotMask, 7);
  EXPECT_EQ(LowestFreeStreamHandle(), 1);
  EXPECT_EQ(DefaultCharsetIndex(), 87);
  EXPECT_EQ(std::u16string(EllipsisMark(0)), u"…");
  EXPECT_EQ(std::u16string(EllipsisMark(1)), u"...");
  // Comparing the whole log also catches calls that are extra, missing or out of order.
  EXPECT_EQ(services.log,
            (std::vector<std::string>{"InstallDefaultCustomColors", "SetPreferenceDefaults",
                                      "LoadPreferenceFile", "IncrementLaunchCounter",
                                      "SetDefaultDrawingMetrics", "MarkStatusHintStale",
                                      "ClearStatusHintProvider", "ComputeOutputScale(null)",
                                      "LoadGenusNames", "ScheduleToolFolderScan(0)"}));

  // Cleared so that the next comparison sees the calls of the shutdown alone.
  services.log.clear();
  ShutdownEngine(ProgramModules());
  // Preferences are saved only after an exit that asked for it, and none was requested here.
  EXPECT_FALSE(services.Called("SavePreferenceFile"));
  EXPECT_EQ(EngineStreamTable(), nullptr);
  EXPECT_FALSE(HasLargeReserve());
  EXPECT_FALSE(HasSmallReserve());
  EXPECT_EQ(services.log,
            (std::vector<std::string>{"FreeCommandRows", "FreeStatusHint", "ReleaseCustomColors"}));
}

TEST_F(EngineInitTest, ABadPreferenceFileDoesNotStopStartUp) {
  // The load reports an error, yet InitEngine must still return nonzero: preferences are not
  // needed to run.
  services.document.loadStatus = kStatusMalformed;
  ASSERT_NE(InitEngine(ProgramModules()), 0);
  ShutdownEngine(ProgramModules());
}

TEST_F(EngineInitTest, FailingMetricsUndoEverything) {
  services.shell.metricsOk = false;
  // On failure InitEngine cleans up by itself, so the test makes no ShutdownEngine call.
  EXPECT_EQ(InitEngine(ProgramModules()), 0);
  EXPECT_EQ(EngineStreamTable(), nullptr);
  EXPECT_FALSE(HasLargeReserve());
  EXPECT_FALSE(HasSmallReserve());
  EXPECT_TRUE(services.Called("ReleaseCustomColors"));
  EXPECT_TRUE(services.Called("FreeCommandRows"));
  // The status hint had not been touched yet.
  EXPECT_FALSE(services.Called("FreeStatusHint"));
}

TEST_F(EngineInitTest, FailingPictureStoreUndoesEverything) {
  // A static can be used by the lambdas without a capture. It keeps its value when the test is
  // repeated in one process, hence the assignment below.
  static int destroyed = 0;
  destroyed = 0;
  EngineHooks hooks;
  hooks.createPictureStore = [] { return false; };
  hooks.destroyPictureStore = [] { ++destroyed; };
  ProgramModules().Hooks<EngineHooks>().Install(hooks);
  EXPECT_EQ(InitEngine(ProgramModules()), 0);
  EXPECT_EQ(destroyed, 0);  // never created, never destroyed
  // This failure comes later than the one in the metrics test, so the status hint is already set
  // up and has to be freed too.
  EXPECT_TRUE(services.Called("FreeStatusHint"));
  EXPECT_FALSE(services.Called("ScheduleToolFolderScan(0)"));
  EXPECT_EQ(EngineStreamTable(), nullptr);
}

TEST_F(EngineInitTest, ExitWithSaveFirstSavesPreferencesAndCancelsQueuedWork) {
  static int cancelled = 0;
  cancelled = 0;
  static int released = 0;
  released = 0;
  ASSERT_NE(InitEngine(ProgramModules()), 0);
  IdleQueueAdd(nullptr, [](void*, int32_t cancel) -> int32_t {
    if (cancel) ++cancelled;
    return 1;
  });
  // Counts only the event 0 with a null sender, so another notification would not raise the
  // number.
  ListenerList::Add(ExitHooks(), nullptr, [](void* sender, void*, int32_t event) {
    if (sender == nullptr && event == 0) ++released;
  });
  RequestExit(1, 1);
  int32_t save = 0, unconditional = 0;
  EXPECT_EQ(GetExitRequest(&save, &unconditional), 1);
  EXPECT_EQ(save, 1);
  CancelExitRequest();
  EXPECT_EQ(GetExitRequest(&save, &unconditional), 0);
  ShutdownEngine(ProgramModules());
  EXPECT_TRUE(services.Called("SavePreferenceFile"));  // save-first outlives the request
  // Exactly one call: the queued entry is told to cancel and is not called again.
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(IdleQueueHasEntries());
  // Both lists are global, so an entry left here would still be there at the next start in the
  // same process.
  EXPECT_EQ(ExitHooks()->head, nullptr);
}

TEST_F(EngineInitTest, RestartAllDirtyFrameTimers) {
  Sketch* dirty = CreateSketch(nullptr, ProgramModules());
  Sketch* clean = CreateSketch(nullptr, ProgramModules());
  // A new sketch starts with a dirty area. Only this one is cleared, and so it must get no timer.
  clean->dirty = ShortRect::Empty();
  services.shell.openSketches = {dirty, clean};
  RestartAllDirtyFrameTimers();
  EXPECT_TRUE(dirty->frameTimer.active);
  EXPECT_FALSE(clean->frameTimer.active);
  DestroySketch(dirty);
  DestroySketch(clean);
  // The dirty sketch's timer was still active, so an empty list shows that destroying a sketch
  // takes its timer out.
  EXPECT_EQ(TimerListHead(), nullptr);
}

}  // namespace
}  // namespace vel
