#pragma once
// The timer service: one list of tasks, time-based (priority 0) or idle work
// by priority, run by the application's idle processing. Tasks are embedded
// in their owners; the service never allocates.
#include <cstdint>

#include "engine/runtime/clock.h"

namespace vel {

struct TimerTask;
// Non-zero result = more to do, 0 = done.
using TimerCallback = int32_t (*)(TimerTask* task, int32_t finishing);

struct TimerTask {
  TimerTask* next = nullptr;
  TimerCallback callback = nullptr;
  int32_t priority = 0;
  int32_t period = 0;
  TimeValue due = 0;
  int32_t active = 0;
  void* data = nullptr;  // owner's value (the sketch for a frame timer)
};

void StartTimer(TimerTask* task, TimerCallback callback, int32_t priority);
void StartTimedTask(TimerTask* task, TimerCallback callback, int32_t firstDelayMs,
                    int32_t periodMs);
void ArmTimer(TimerTask* task, int32_t firstDelayMs, int32_t periodMs);
void StopTimer(TimerTask* task);
void FinishTimer(TimerTask* task);
// One pass; true when any task remains in the list afterwards.
bool RunDueTimers();
bool GetNextTimerDue(TimeValue* out);

// Inspection for the engine and tests.
TimerTask* TimerListHead();
TimerTask* RunningTimer();

}  // namespace vel
