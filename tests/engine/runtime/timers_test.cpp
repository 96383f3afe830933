/*
 * Exercises the timer list against a clock the tests set by hand, so due times and running order
 * are exact and nothing waits. A Probe wraps a TimerTask and is found again through the task's
 * data pointer; when ProbeCallback runs, it logs the probe's name and then calls its optional
 * hook, from which tests stop, start or finish tasks in the middle of a pass. Tests start probes,
 * run passes, and compare the log and the list left behind. The list and the clock are shared by
 * the process, so TimerTest sets the time to 1000 and requires an empty list before each test.
 */
#include "engine/runtime/timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/clock.h"
#include "fakes/fake_clock.h"

namespace vel {
namespace {

// A global, because the clock is read through a plain function. Time stands still until a test
// assigns a new value.
int64_t g_timerNow = 0;
int64_t ReadTimerClock() {
  return g_timerNow;
}

// A task whose callback is a test-supplied function; the log collects the
// names of the tasks in the order they ran.
struct Probe {
  TimerTask task;
  std::string name;
  // Not owned, and ProbeCallback uses it without a check, so it must not be null.
  std::vector<std::string>* log = nullptr;
  int32_t runsLeft = 1;  // the callback returns 0 on its last run
  // One entry for each call, in order; FinishTimer passes 1.
  std::vector<int32_t> finishingFlags;
  std::function<void(Probe&)> during;

  explicit Probe(std::string n, std::vector<std::string>* l, int32_t runs = 1)
      : name(std::move(n)), log(l), runsLeft(runs) {
    // Points back at this object, so a probe must stay at one address while its task is in use; a
    // copy's task would still lead to the original.
    task.data = this;
  }
};

int32_t ProbeCallback(TimerTask* task, int32_t finishing) {
  auto* probe = static_cast<Probe*>(task->data);
  probe->log->push_back(probe->name);
  probe->finishingFlags.push_back(finishing);
  --probe->runsLeft;
  // Settled before the hook runs, so nothing the hook does changes what this call reports. A probe
  // with three runs answers 1, 1, 0.
  const int32_t more = probe->runsLeft > 0 ? 1 : 0;
  if (probe->during) probe->during(*probe);
  return more;
}

// Reads every task's data as a Probe, so a task started without one must have left the list before
// this is called.
std::vector<std::string> ListNames() {
  std::vector<std::string> names;
  for (TimerTask* t = TimerListHead(); t != nullptr; t = t->next) {
    names.push_back(static_cast<Probe*>(t->data)->name);
  }
  return names;
}

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starting away from 0 keeps computed due times such as 1050 apart from the due value 0 of an
    // immediate task.
    g_timerNow = 1000;
    // Tick-count mode: one time unit is one millisecond.
    fakes::UseClock(2, 0, &ReadTimerClock);
    ASSERT_EQ(TimerListHead(), nullptr);
  }
  void TearDown() override {
    while (TimerListHead() != nullptr) StopTimer(TimerListHead());
  }
  // Returns the names from this pass alone and drops RunDueTimers' own answer; tests that need
  // that answer call it directly.
  std::vector<std::string> RunPass() {
    log.clear();
    RunDueTimers();
    return log;
  }

  std::vector<std::string> log;
};

using TimerNames = std::vector<std::string>;

TEST_F(TimerTest, ListKeepsTimeBasedFirstThenDescendingPriorityNewestFirst) {
  Probe a("idle5a", &log), t1("time1", &log), b("idle20b", &log), c("idle5c", &log),
      t2("time2", &log), d("idle10d", &log), e("idle20e", &log), f("idle1f", &log);
  StartTimer(&a.task, &ProbeCallback, 5);
  StartTimedTask(&t1.task, &ProbeCallback, 100, 0);
  StartTimer(&b.task, &ProbeCallback, 20);
  StartTimer(&c.task, &ProbeCallback, 5);
  // Priority 0 puts a task among the time-based ones even through StartTimer, so time2 ends up at
  // the head.
  StartTimer(&t2.task, &ProbeCallback, 0);
  StartTimer(&d.task, &ProbeCallback, 10);
  StartTimer(&e.task, &ProbeCallback, 20);
  StartTimer(&f.task, &ProbeCallback, 1);
  // Among equals the later start goes in front: time2 before time1, idle20e before idle20b, idle5c
  // before idle5a.
  EXPECT_EQ(ListNames(), (TimerNames{"time2", "time1", "idle20e", "idle20b", "idle10d", "idle5c",
                                     "idle5a", "idle1f"}));
  EXPECT_EQ(a.task.active, 1);
  EXPECT_EQ(t1.task.priority, 0);
  EXPECT_EQ(t1.task.period, 0);
}

TEST_F(TimerTest, StartTimerClearsPeriodAndDue) {
  Probe a("a", &log);
  // Leftovers as if from an earlier timed use; if kept, they would give an idle task a schedule.
  a.task.period = 33;
  a.task.due = 777;
  StartTimer(&a.task, &ProbeCallback, 5);
  EXPECT_EQ(a.task.period, 0);
  EXPECT_EQ(a.task.due, 0);
  EXPECT_EQ(a.task.callback, &ProbeCallback);
}

TEST_F(TimerTest, HigherIdlePriorityRunsAloneUntilDone) {
  Probe a("a20", &log, 1), b("b20", &log, 3), c("c5", &log, 1);
  StartTimer(&c.task, &ProbeCallback, 5);
  StartTimer(&a.task, &ProbeCallback, 20);
  StartTimer(&b.task, &ProbeCallback, 20);
  // Both tasks of priority 20 run, b first as the newer, while c waits. b finishes in the third
  // pass, yet c runs only in the fourth: a pass that ran priority 20 does not go on to 5.
  EXPECT_EQ(RunPass(), (TimerNames{"b20", "a20"}));
  EXPECT_EQ(a.task.active, 0);
  EXPECT_EQ(RunPass(), (TimerNames{"b20"}));
  EXPECT_EQ(RunPass(), (TimerNames{"b20"}));
  EXPECT_EQ(RunPass(), (TimerNames{"c5"}));
  EXPECT_EQ(TimerListHead(), nullptr);
  EXPECT_FALSE(RunDueTimers());
}

TEST_F(TimerTest, ImmediateTaskWithoutPeriodRunsEveryPassUntilDone) {
  Probe t("t", &log, 3);
  StartTimedTask(&t.task, &ProbeCallback, 0, 0);
  EXPECT_EQ(t.task.due, 0);
  EXPECT_TRUE(RunDueTimers());
  EXPECT_TRUE(RunDueTimers());
  // The third pass does run t, as the log shows, but answers false because nothing is left to do
  // afterwards.
  EXPECT_FALSE(RunDueTimers());
  EXPECT_EQ(log, (TimerNames{"t", "t", "t"}));
  EXPECT_EQ(t.task.active, 0);
}

TEST_F(TimerTest, TimedTaskWaitsForItsDueTimeWhileIdleWorkRuns) {
  Probe t("t", &log), idle("idle", &log, 10);
  StartTimer(&idle.task, &ProbeCallback, 5);
  StartTimedTask(&t.task, &ProbeCallback, 50, 0);
  // 1000 + 50. The task is still waiting at 1049 and runs at exactly 1050. While it waits at the
  // head it does not hold up idle work, and once due it runs before the idle task in the same
  // pass.
  EXPECT_EQ(t.task.due, 1050);
  EXPECT_EQ(RunPass(), (TimerNames{"idle"}));
  g_timerNow = 1049;
  EXPECT_EQ(RunPass(), (TimerNames{"idle"}));
  g_timerNow = 1050;
  EXPECT_EQ(RunPass(), (TimerNames{"t", "idle"}));
  EXPECT_EQ(t.task.active, 0);
}

TEST_F(TimerTest, PeriodicTaskIsRescheduledFromTheTimeItRan) {
  Probe t("t", &log, 100);
  StartTimedTask(&t.task, &ProbeCallback, 0, 33);
  EXPECT_EQ(RunPass(), (TimerNames{"t"}));
  EXPECT_EQ(t.task.due, 1033);
  g_timerNow = 1032;
  EXPECT_EQ(RunPass(), TimerNames{});
  g_timerNow = 1100;  // a late pass: the next firing counts from now
  EXPECT_EQ(RunPass(), (TimerNames{"t"}));
  // 1100 + 33, not 1033 + 33 = 1066, so periods missed by a late pass are not made up.
  EXPECT_EQ(t.task.due, 1133);
}

TEST_F(TimerTest, GetNextTimerDueReportsEarliestLeadingTimedTask) {
  TimeValue due = -1;
  EXPECT_FALSE(GetNextTimerDue(&due));
  Probe idle("idle", &log), t1("t1", &log), t2("t2", &log), t3("t3", &log);
  StartTimer(&idle.task, &ProbeCallback, 2);
  // Idle tasks have no due time to report, and on a false answer the -1 put in beforehand stays
  // untouched.
  EXPECT_FALSE(GetNextTimerDue(&due));
  EXPECT_EQ(due, -1);
  StartTimedTask(&t1.task, &ProbeCallback, 100, 0);
  StartTimedTask(&t2.task, &ProbeCallback, 40, 33);
  StartTimedTask(&t3.task, &ProbeCallback, 70, 0);
  EXPECT_TRUE(GetNextTimerDue(&due));
  // t2 is due first, at 1000 + 40, although t3 was started later and stands ahead of it. The head
  // of the list alone is therefore not enough; the time-based tasks must be compared.
  EXPECT_EQ(due, 1040);
  EXPECT_TRUE(GetNextTimerDue(nullptr));
  StopTimer(&t2.task);
  EXPECT_TRUE(GetNextTimerDue(&due));
  EXPECT_EQ(due, 1070);
}

TEST_F(TimerTest, ArmTimerReschedulesWithoutTouchingTheList) {
  Probe t("t", &log, 100), idle("idle", &log, 100);
  StartTimer(&idle.task, &ProbeCallback, 5);
  StartTimedTask(&t.task, &ProbeCallback, 0, 33);
  ArmTimer(&t.task, 500, 20);
  EXPECT_EQ(t.task.due, 1500);
  EXPECT_EQ(t.task.period, 20);
  EXPECT_EQ(ListNames(), (TimerNames{"t", "idle"}));
  ArmTimer(&t.task, 0, 33);
  // A delay of 0 stores 0 rather than the current time 1000, the same mark StartTimedTask gives an
  // immediate task.
  EXPECT_EQ(t.task.due, 0);

  Probe outside("outside", &log);
  // Arming a task that is not in the list does not put it there.
  ArmTimer(&outside.task, 10, 5);
  EXPECT_EQ(outside.task.active, 0);
  EXPECT_EQ(ListNames(), (TimerNames{"t", "idle"}));
}

TEST_F(TimerTest, MisuseOfStartAndStopLeavesTheListIntact) {
  Probe a("a", &log), b("b", &log), c("c", &log);
  StartTimer(&a.task, &ProbeCallback, 5);
  StartTimer(&b.task, &ProbeCallback, 10);
  // A second start is ignored as a whole: a keeps priority 5 and its place behind b. Linking a
  // task twice would corrupt the chain of next pointers.
  StartTimer(&a.task, &ProbeCallback, 20);         // already in the list
  StartTimedTask(&b.task, &ProbeCallback, 0, 33);  // already in the list
  EXPECT_EQ(ListNames(), (TimerNames{"b", "a"}));
  EXPECT_EQ(a.task.priority, 5);
  EXPECT_EQ(b.task.priority, 10);
  StopTimer(&c.task);  // never started
  StopTimer(&a.task);
  StopTimer(&a.task);  // stopped twice
  EXPECT_EQ(ListNames(), (TimerNames{"b"}));
  StopTimer(nullptr);
  StartTimer(nullptr, &ProbeCallback, 5);
  EXPECT_EQ(ListNames(), (TimerNames{"b"}));
}

TEST_F(TimerTest, RunningMarkIsSetOnlyDuringTheCallback) {
  Probe a("a", &log, 2);
  TimerTask* seen = nullptr;
  a.during = [&](Probe& p) {
    seen = RunningTimer();
    (void)p;
  };
  StartTimer(&a.task, &ProbeCallback, 5);
  EXPECT_EQ(RunningTimer(), nullptr);
  RunDueTimers();
  EXPECT_EQ(seen, &a.task);
  EXPECT_EQ(RunningTimer(), nullptr);
}

// What the pass leaves behind when a callback stops its own task, possibly
// restarting it, and then reports done or more work.
struct SelfStopCase {
  bool restart;
  int32_t runs;  // 1: the callback reports done
  bool inListAfter;
};

class TimerSelfStopTest : public TimerTest, public ::testing::WithParamInterface<SelfStopCase> {};

TEST_P(TimerSelfStopTest, PassDoesNotStopItAgain) {
  const SelfStopCase& tc = GetParam();
  Probe a("a", &log, tc.runs), b("b", &log, 5), c("c", &log, 5);
  StartTimer(&c.task, &ProbeCallback, 5);
  StartTimer(&a.task, &ProbeCallback, 5);
  StartTimer(&b.task, &ProbeCallback, 5);
  // Starts as a task other than a, so a null afterwards proves both that the hook ran and that
  // StopTimer cleared the running mark.
  TimerTask* markAfterStop = &b.task;
  a.during = [&](Probe& p) {
    StopTimer(&p.task);
    markAfterStop = RunningTimer();
    if (tc.restart) StartTimer(&p.task, &ProbeCallback, 5);
  };
  EXPECT_EQ(RunPass(), (TimerNames{"b", "a", "c"}));
  EXPECT_EQ(markAfterStop, nullptr);
  EXPECT_EQ(a.task.active, tc.inListAfter ? 1 : 0);
  if (tc.inListAfter) {
    // The restarted task goes to the front as the newest of its priority and is not run again in
    // this pass. Even when its callback reported done, the pass must leave the new start alone.
    EXPECT_EQ(ListNames(), (TimerNames{"a", "b", "c"}));
  } else {
    EXPECT_EQ(ListNames(), (TimerNames{"b", "c"}));
  }
}

INSTANTIATE_TEST_SUITE_P(TimerSelfStop, TimerSelfStopTest,
                         ::testing::Values(SelfStopCase{false, 1, false},
                                           SelfStopCase{false, 5, false},
                                           SelfStopCase{true, 1, true},
                                           SelfStopCase{true, 5, true}));

TEST_F(TimerTest, CallbackMayStopAndFreeTheNextTask) {
  Probe a("a", &log, 5), c("c", &log, 5);
  auto b = std::make_unique<Probe>("b", &log, 5);
  StartTimer(&a.task, &ProbeCallback, 5);
  StartTimer(&b->task, &ProbeCallback, 5);
  StartTimer(&c.task, &ProbeCallback, 5);
  c.during = [&](Probe&) {
    // The order is c, b, a, so b is next in line when c frees it. A pass that had picked its next
    // task before calling c would now read freed memory. Stopping comes before freeing, so the
    // list never holds a dead task.
    StopTimer(&b->task);
    b.reset();
  };
  EXPECT_EQ(RunPass(), (TimerNames{"c", "a"}));
  EXPECT_EQ(ListNames(), (TimerNames{"c", "a"}));
}

// For tasks made with new only. It must leave the list before the delete, or its neighbours would
// still link to freed memory.
int32_t StopAndDeleteSelf(TimerTask* task, int32_t) {
  StopTimer(task);
  delete task;
  return 0;  // done: the pass must not touch the freed task
}

TEST_F(TimerTest, CallbackMayStopAndFreeItsOwnTask) {
  Probe a("a", &log, 5);
  StartTimer(&a.task, &ProbeCallback, 5);
  StartTimer(new TimerTask, &StopAndDeleteSelf, 5);
  EXPECT_EQ(RunPass(), (TimerNames{"a"}));
  EXPECT_EQ(ListNames(), (TimerNames{"a"}));

  StartTimer(new TimerTask, &StopAndDeleteSelf, 5);
  // The new task is the head, being the newest of priority 5. FinishTimer must not look at it
  // again once the callback has returned.
  FinishTimer(TimerListHead());
  EXPECT_EQ(ListNames(), (TimerNames{"a"}));
}

TEST_F(TimerTest, FinishTimerRunsTheTaskToCompletion) {
  Probe a("a", &log, 3), other("other", &log, 5);
  StartTimer(&other.task, &ProbeCallback, 20);
  StartTimer(&a.task, &ProbeCallback, 5);
  TimerTask* seen = nullptr;
  a.during = [&](Probe&) { seen = RunningTimer(); };
  // Priority plays no part here: a is called until it answers 0, three times in a row, while other
  // at priority 20 is not run.
  FinishTimer(&a.task);
  EXPECT_EQ(log, (TimerNames{"a", "a", "a"}));
  EXPECT_EQ(a.finishingFlags, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(seen, &a.task);
  EXPECT_EQ(RunningTimer(), nullptr);
  EXPECT_EQ(a.task.active, 0);
  EXPECT_EQ(ListNames(), (TimerNames{"other"}));
}

TEST_F(TimerTest, FinishTimerStopsCallingWhenTheTaskStopsItself) {
  Probe a("a", &log, 5);
  StartTimer(&a.task, &ProbeCallback, 5);
  // With five runs the callback still reports more work after stopping itself, so FinishTimer must
  // notice that the task has left the list and not rely on the answer alone.
  a.during = [](Probe& p) { StopTimer(&p.task); };
  FinishTimer(&a.task);
  EXPECT_EQ(log, (TimerNames{"a"}));
  EXPECT_EQ(TimerListHead(), nullptr);

  Probe idle("idle", &log, 5);
  FinishTimer(&idle.task);  // not started: nothing to finish
  FinishTimer(nullptr);
  EXPECT_EQ(log, (TimerNames{"a"}));
}

TEST_F(TimerTest, FinishTimerInsideAPassKeepsTheOuterRunningMark) {
  Probe outer("outer", &log, 1), inner("inner", &log, 2);
  StartTimer(&inner.task, &ProbeCallback, 5);
  StartTimer(&outer.task, &ProbeCallback, 20);
  TimerTask* markAfterFinish = nullptr;
  outer.during = [&](Probe&) {
    FinishTimer(&inner.task);
    markAfterFinish = RunningTimer();
  };
  EXPECT_EQ(RunPass(), (TimerNames{"outer", "inner", "inner"}));
  // FinishTimer marks inner while it runs, then has to put back the mark it found rather than
  // clear it, since outer's callback is still going.
  EXPECT_EQ(markAfterFinish, &outer.task);
  EXPECT_EQ(TimerListHead(), nullptr);  // the pass stopped the outer task
}

TEST_F(TimerTest, NestedPassDoesNotReenterTheRunningCallback) {
  Probe modal("modal", &log, 1), other("other", &log, 2);
  StartTimer(&other.task, &ProbeCallback, 20);
  StartTimer(&modal.task, &ProbeCallback, 20);
  modal.during = [&](Probe&) { RunDueTimers(); };  // a modal loop's pass
  // The nested pass skips modal, which is still running, and gives other its first run. The outer
  // pass then goes on to other for its second, which is also its last.
  EXPECT_EQ(RunPass(), (TimerNames{"modal", "other", "other"}));
  EXPECT_EQ(TimerListHead(), nullptr);
}

TEST_F(TimerTest, TaskStartedDuringAPassWaitsForTheNextPass) {
  Probe a("a", &log, 1), late("late", &log, 1), t("t", &log, 1);
  StartTimer(&a.task, &ProbeCallback, 5);
  a.during = [&](Probe&) {
    StartTimer(&late.task, &ProbeCallback, 20);
    StartTimedTask(&t.task, &ProbeCallback, 0, 0);
  };
  EXPECT_EQ(RunPass(), (TimerNames{"a"}));
  // Both tasks were placed ahead of a, so the first pass did not go back for them. Now t comes
  // first as the time-based one, then late; a was done after its single run.
  EXPECT_EQ(RunPass(), (TimerNames{"t", "late"}));
}

}  // namespace
}  // namespace vel
