// Monotonic clock on CLOCK_MONOTONIC: counter mode with a nanosecond
// frequency. The tick-count mode stays available for tests of its arithmetic.
#include "engine/runtime/clock.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <thread>

#include "engine/runtime/clock_source.h"
#include "engine/runtime/waits.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

ClockSource& Source() {
  // Looks the service up on every call instead of keeping a reference, so the clock follows
  // whichever modules are in force.
  return ProgramModules().Service<ClockSource>().Get();
}

int64_t Saturate(__int128 value) {
  if (value > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (value < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// Rounds to the nearest tick, halves up, for negative spans as well (plain
// division would round those towards zero).
__int128 MillisecondsToTicks(int64_t milliseconds, int64_t frequency) {
  // The product of two 64-bit numbers may need more than 64 bits, hence the wider type.
  __int128 scaled = static_cast<__int128>(milliseconds) * frequency + 500;
  __int128 ticks = scaled / 1000;
  // Division truncates towards zero, so a negative remainder needs one step down: -1 ms at 1700
  // ticks a second gives -1200, then -1, then -2.
  if (scaled % 1000 < 0) --ticks;
  return ticks;
}

}  // namespace

int64_t ClockSource::Read() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Nanoseconds match the default frequency of 1000000000: 5 s and 250 ns become 5000000250.
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int32_t ClockMode() {
  return Source().Mode() == 2 ? 2 : 1;
}

int64_t ClockFrequency() {
  ClockSource& source = Source();
  // In mode 2 a tick is a millisecond, so the source's own Frequency() is not asked.
  return source.Mode() == 2 ? 1000 : source.Frequency();
}

void GetTimeNow(TimeValue* out) {
  if (out) *out = Source().Read();
}

TimeValue TimeNow() {
  TimeValue t = 0;
  GetTimeNow(&t);
  return t;
}

// The sum is clamped, not wrapped, so a huge delay stays a far-off due time instead of becoming
// one already past.
void TimeAddMilliseconds(TimeValue* time, int64_t milliseconds) {
  if (time == nullptr) return;
  ClockSource& source = Source();
  __int128 delta = source.Mode() == 2 ? static_cast<__int128>(milliseconds)
                                      : MillisecondsToTicks(milliseconds, source.Frequency());
  *time = Saturate(static_cast<__int128>(*time) + delta);
}

bool TimeReached(TimeValue due) {
  return TimeNow() >= due;
}

// Rereads the clock after each short sleep, so a source that jumps ahead also ends the wait.
void SleepUntil(TimeValue deadline) {
  while (!TimeReached(deadline)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SleepThrough(TimeValue deadline) {
  const TimeValue now = TimeNow();
  if (now >= deadline) return;
  const int64_t micros = (deadline - now) * 1000000 / ClockFrequency();
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

Waits& EngineWaits() {
  return ProgramModules().Service<Waits>().Get();
}

}  // namespace vel
