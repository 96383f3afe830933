// Monotonic clock on CLOCK_MONOTONIC: counter mode with a nanosecond
// frequency. The tick-count mode stays available for tests of its arithmetic.
#include "engine/runtime/clock.h"

#include <atomic>
#include <ctime>
#include <limits>

namespace vel {
namespace {

// Decided once; atomics because worker code may read the clock too.
std::atomic<int32_t> g_mode{0};  // 0 undecided, 1 counter, 2 tick count
std::atomic<int64_t> g_frequency{0};
std::atomic<ClockReader> g_reader{nullptr};

int64_t ReadMonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Decide() {
  if (g_mode.load(std::memory_order_acquire) != 0) return;
  g_frequency.store(1000000000, std::memory_order_relaxed);
  g_reader.store(&ReadMonotonicNanoseconds, std::memory_order_relaxed);
  g_mode.store(1, std::memory_order_release);
}

int64_t Saturate(__int128 value) {
  if (value > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (value < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// Rounds to the nearest tick, halves up, for negative spans as well (plain
// division would round those towards zero).
__int128 MillisecondsToTicks(int64_t milliseconds, int64_t frequency) {
  __int128 scaled = static_cast<__int128>(milliseconds) * frequency + 500;
  __int128 ticks = scaled / 1000;
  if (scaled % 1000 < 0) --ticks;
  return ticks;
}

}  // namespace

int32_t ClockMode() {
  Decide();
  return g_mode.load(std::memory_order_acquire);
}

int64_t ClockFrequency() {
  Decide();
  return g_mode.load(std::memory_order_acquire) == 1 ? g_frequency.load() : 1000;
}

void GetTimeNow(TimeValue* out) {
  Decide();
  if (out) *out = g_reader.load()();
}

TimeValue TimeNow() {
  TimeValue t = 0;
  GetTimeNow(&t);
  return t;
}

void TimeAddMilliseconds(TimeValue* time, int64_t milliseconds) {
  if (time == nullptr) return;
  Decide();
  __int128 delta = g_mode.load(std::memory_order_acquire) == 1
                       ? MillisecondsToTicks(milliseconds, g_frequency.load())
                       : static_cast<__int128>(milliseconds);
  *time = Saturate(static_cast<__int128>(*time) + delta);
}

bool TimeReached(TimeValue due) {
  return TimeNow() >= due;
}

void SetClockSourceForTesting(int32_t mode, int64_t frequency, ClockReader reader) {
  if (reader == nullptr || (mode != 1 && mode != 2)) {
    g_mode.store(0, std::memory_order_release);
    Decide();
    return;
  }
  g_frequency.store(frequency, std::memory_order_relaxed);
  g_reader.store(reader, std::memory_order_relaxed);
  g_mode.store(mode, std::memory_order_release);
}

}  // namespace vel
