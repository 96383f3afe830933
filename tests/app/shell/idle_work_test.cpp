/*
 * Drives the shell's idle work: timed engine tasks, the queue of one-shot callbacks, the exit
 * request, and the timer that keeps the engine ticking under modal loops. The fixture supplies an
 * active sketch and a task that counts its runs, and most tests call an idle pass directly and
 * compare the counts. The state behind these functions is process-wide, so it is reset around each
 * test. Timers run only once the document interface is marked ready, which is why the timer tests
 * set that first.
 */
#include "app/shell/idle_work.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include "app/shell/modal_keep_alive.h"
#include "app/shell/open_documents.h"
#include "dialogs/base/vel_dialog.h"
#include "engine/runtime/exit_request.h"
#include "engine/runtime/idle_queue.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel::testing {
namespace {

// An engine with one sketch as the active document's and one timed task
// that counts its runs.
class IdleWorkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIdleWorkForTesting();
    ResetExitRequestForTesting();
    // Entries or timers left by an earlier test would run in this one's passes and upset the
    // counts.
    IdleQueueClear();
    while (TimerListHead() != nullptr) StopTimer(TimerListHead());
    sketch = CreateSketch(nullptr, ProgramModules());
    ASSERT_NE(sketch, nullptr);
    // The hook is a lambda without captures, so it reads the sketch from a static. A test can then
    // take the active sketch away by clearing g_active.
    g_active = sketch;
    ProgramModules().Hooks<OpenDocumentsHooks>().Install(
        {.forEachSketch = nullptr, .activeSketch = [] { return g_active; }});
    g_ticks = 0;
    g_onTick = nullptr;
  }
  void TearDown() override {
    // The task is a member of the fixture, so it must leave the timer list before the fixture is
    // destroyed.
    StopTimer(&task);
    IdleQueueClear();
    DestroySketch(sketch);
    ResetIdleWorkForTesting();
    ResetExitRequestForTesting();
  }
  void StartCountingTask(int32_t periodMs) { StartTimedTask(&task, &CountTick, 0, periodMs); }
  static int32_t CountTick(TimerTask*, int32_t finishing) {
    // The finishing call is not a tick; counting it would add one whenever a task is stopped.
    if (finishing) return 0;
    ++g_ticks;
    if (g_onTick != nullptr) g_onTick();
    return 1;
  }

  static inline Sketch* g_active = nullptr;
  static inline int g_ticks = 0;
  static inline void (*g_onTick)() = nullptr;
  Sketch* sketch = nullptr;
  TimerTask task;
};

using IdleWorkPass = IdleWorkFixture;

TEST_F(IdleWorkPass, NothingRunsBeforeTheDocumentInterfaceIsReady) {
  StartCountingTask(0);
  EXPECT_FALSE(RunIdleWork(true));
  EXPECT_EQ(g_ticks, 0);
  SetDocumentInterfaceReady(true);
  EXPECT_TRUE(RunIdleWork(true));
  EXPECT_EQ(g_ticks, 1);
}

TEST_F(IdleWorkPass, BusyFlagHoldsTheTimersBack) {
  SetDocumentInterfaceReady(true);
  StartCountingTask(0);
  {
    ShellBusyScope busy(false);
    EXPECT_FALSE(RunIdleWork(true));
    EXPECT_EQ(g_ticks, 0);
  }
  // The task held back by the busy scope is not lost: it runs in the first pass after the scope
  // ends.
  RunIdleWork(true);
  EXPECT_EQ(g_ticks, 1);
}

// A timer callback that pumps messages must not run the timers again.
TEST_F(IdleWorkPass, ReentryFromATimerCallbackIsRefused) {
  SetDocumentInterfaceReady(true);
  // Static because g_onTick is a plain function pointer, and a lambda that captured a local would
  // not convert to one.
  static bool nested = false;
  g_onTick = [] { nested = RunIdleWork(true); };
  StartCountingTask(0);
  RunIdleWork(true);
  EXPECT_EQ(g_ticks, 1);
  EXPECT_TRUE(nested);  // the guard answers "more work" without running
}

int g_idleRuns[2];
int32_t FirstEntry(void*, int32_t) {
  ++g_idleRuns[0];
  return 1;
}
int32_t SecondEntry(void*, int32_t) {
  ++g_idleRuns[1];
  return 1;
}

using IdleWorkQueue = IdleWorkFixture;

// Entries run in the order they were added, one for each call, and leave the queue once run even
// though they return 1.
TEST_F(IdleWorkQueue, OneCallbackPerIdleCall) {
  g_idleRuns[0] = g_idleRuns[1] = 0;
  IdleQueueAdd(nullptr, &FirstEntry);
  IdleQueueAdd(nullptr, &SecondEntry);
  OnIdle(0);
  EXPECT_EQ(g_idleRuns[0], 1);
  EXPECT_EQ(g_idleRuns[1], 0);
  OnIdle(1);
  EXPECT_EQ(g_idleRuns[1], 1);
  EXPECT_FALSE(IdleQueueHasEntries());
}

TEST_F(IdleWorkQueue, NoActiveSketchLeavesTheQueueAlone) {
  g_idleRuns[0] = 0;
  g_active = nullptr;
  IdleQueueAdd(nullptr, &FirstEntry);
  OnIdle(0);
  EXPECT_EQ(g_idleRuns[0], 0);
  EXPECT_TRUE(IdleQueueHasEntries());
}

TEST_F(IdleWorkQueue, EventLoopRunsQueuedEntries) {
  g_idleRuns[0] = 0;
  // No main window is given; the event loop alone has to reach the queue, with no direct call to
  // OnIdle.
  InstallIdleWork(ProgramModules(), nullptr);
  IdleQueueAdd(nullptr, &FirstEntry);
  // Runs the loop until the entry ran; a safety timer ends a loop that
  // would otherwise wait for ever.
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&loop] {
    if (!IdleQueueHasEntries()) loop.quit();
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
    if (!IdleQueueHasEntries()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  // The count tells a real run from a loop ended by the safety timer.
  EXPECT_EQ(g_idleRuns[0], 1);
}

// The exit request closes the main window at the next idle call.
struct ExitCase {
  // The first two fields are the arguments of RequestExit, the other three the state expected
  // after one idle call.
  int32_t saveFirst;
  int32_t unconditional;
  bool saved;
  bool withoutQuestions;
  bool stillPending;
};

int g_saves = 0;
int g_frameCloses = 0;

using IdleWorkExit = IdleWorkFixture;

// The second argument outweighs the first: {1, 1} saves nothing and leaves the questions on, while
// {1, 0} saves once, turns them off and stays pending.
TEST_F(IdleWorkExit, RequestClosesTheMainWindow) {
  const ExitCase cases[] = {
      {1, 1, false, false, false},  // the framework's exit asks as usual
      {1, 0, true, true, true},
      {0, 1, false, false, false},
      {0, 0, false, true, true},
  };
  ProgramModules().Hooks<ExitRequestHooks>().Install(
      {.saveAllModifiedDocuments = [] { ++g_saves; },
       .closeDocumentFrames = [] { ++g_frameCloses; }});
  for (const ExitCase& c : cases) {
    // Clears what the previous case left, so that its exit without questions cannot show up in
    // this one.
    ResetIdleWorkForTesting();
    g_saves = g_frameCloses = 0;
    QMainWindow window;
    window.show();
    InstallIdleWork(ProgramModules(), &window);
    RequestExit(c.saveFirst, c.unconditional);
    EXPECT_FALSE(OnIdle(0));
    const std::string label = "save-first " + std::to_string(c.saveFirst) + " unconditional " +
                              std::to_string(c.unconditional);
    EXPECT_FALSE(window.isVisible()) << label;
    EXPECT_EQ(g_saves, c.saved ? 1 : 0) << label;
    EXPECT_EQ(ExitWithoutQuestions(), c.withoutQuestions) << label;
    EXPECT_EQ(GetExitRequest(nullptr, nullptr) != 0, c.stillPending) << label;
    // Two of the cases leave their request pending, and it would otherwise reach the next window.
    CancelExitRequest();
  }
}

// The switch makes no request while the window is hidden. Once it is shown, a single idle call
// both requests the exit and closes it.
TEST_F(IdleWorkExit, StartupSwitchWaitsForTheVisibleWindow) {
  QMainWindow window;
  InstallIdleWork(ProgramModules(), &window);
  SetExitOnceShown(true);
  OnIdle(0);
  EXPECT_EQ(GetExitRequest(nullptr, nullptr), 0);
  window.show();
  OnIdle(0);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(ExitWithoutQuestions());
}

using IdleWorkModal = IdleWorkFixture;

// The engine keeps ticking while a dialog runs its own loop: the dialog is
// closed by the third tick, with the program's timer pump left idle.
TEST_F(IdleWorkModal, EngineTicksWhileADialogRuns) {
  SetDocumentInterfaceReady(true);
  ModalKeepAlive keepAlive;
  QDialog dialog;
  static QDialog* open = nullptr;
  open = &dialog;
  g_onTick = [] {
    // Exactly the third tick accepts, so later ticks do not touch the dialog again.
    if (g_ticks == 3 && open != nullptr) open->accept();
  };
  StartCountingTask(10);
  bool activeInside = false;
  QTimer::singleShot(0, &dialog, [&] { activeInside = keepAlive.Active(); });
  QTimer::singleShot(5000, &dialog, &QDialog::reject);  // safety only
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  // The callback stays installed, so the pointer is cleared before the dialog goes out of scope.
  open = nullptr;
  EXPECT_TRUE(activeInside);
  EXPECT_GE(g_ticks, 3);
  EXPECT_FALSE(keepAlive.Active());
  EXPECT_EQ(keepAlive.OpenLoops(), 0);
}

TEST_F(IdleWorkModal, ModelessWindowsDoNotStartTheTimer) {
  ModalKeepAlive keepAlive;
  QDialog dialog;
  dialog.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(keepAlive.Active());
  dialog.hide();
}

TEST_F(IdleWorkModal, DialogsInALoopOfTheirOwnStartTheTimer) {
  // Sketch-interactive dialogs run their loop without Qt's modality.
  ModalKeepAlive keepAlive;
  QDialog dialog;
  // Set before show, since the keep-alive has only this property to tell the dialog from an
  // ordinary modeless window.
  dialog.setProperty(VelDialog::kOwnModalLoopProperty, true);
  dialog.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(keepAlive.Active());
  dialog.hide();
  EXPECT_FALSE(keepAlive.Active());
}

// The argument is the time the tick began. A start 1000 ms in the past makes that tick count as
// slow: it still runs, the next one is skipped, and the one after runs again.
TEST_F(IdleWorkModal, TickSkipsWhileBusyAndAfterASlowTick) {
  SetDocumentInterfaceReady(true);
  StartCountingTask(0);
  SetShellBusy(true);
  ModalLoopTick(ShellTickMs());
  EXPECT_EQ(g_ticks, 0);
  SetShellBusy(false);
  ModalLoopTick(ShellTickMs() - 1000);  // began long ago: a slow tick
  EXPECT_EQ(g_ticks, 1);
  ModalLoopTick(ShellTickMs());  // skipped
  EXPECT_EQ(g_ticks, 1);
  ModalLoopTick(ShellTickMs());
  EXPECT_EQ(g_ticks, 2);
}

}  // namespace
}  // namespace vel::testing
