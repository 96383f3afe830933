/*
 * Keeps the engine's timers running from one single-shot Qt timer: a timeout calls RunPass, which
 * ends in Kick to arm the next one, unless the handler answers false.
 */
#include "view/timer_pump.h"

#include <algorithm>

#include "engine/runtime/clock.h"
#include "engine/runtime/timers.h"
#include "engine/sketch/frame_timer.h"

namespace vel {
namespace {

// Idle tasks alone are looked at once per frame period.
constexpr int kIdlePollMs = kFramePeriodMs;

}  // namespace

TimerPump& TimerPump::Instance() {
  static TimerPump* pump = new TimerPump();
  return *pump;
}

TimerPump::TimerPump() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TimerPump::RunPass);
}

void TimerPump::RunPass() {
  if (handler_ == nullptr) {
    RunTimersAdaptive();
  } else if (!handler_()) {
    timer_.stop();
    return;
  }
  Kick();
}

void TimerPump::Kick() {
  TimeValue due = 0;
  if (GetNextTimerDue(&due)) {
    const TimeValue now = TimeNow();
    int64_t ms = 0;
    if (due > now) {
      const int64_t frequency = std::max<int64_t>(ClockFrequency(), 1);
      ms = (due - now) * 1000 / frequency;
    }
    // Waits are capped at a second: for a task due in 5000 ms the pump wakes after 1000, and that
    // pass arms it again.
    timer_.start(static_cast<int>(std::clamp<int64_t>(ms, 0, 1000)));
  } else if (TimerListHead() != nullptr) {
    timer_.start(kIdlePollMs);
  } else {
    timer_.stop();
  }
}

}  // namespace vel
