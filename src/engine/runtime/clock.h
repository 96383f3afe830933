#pragma once
// The engine's monotonic clock: 64-bit instants in counter ticks (or
// milliseconds where no high-resolution counter exists).
#include <cstdint>

namespace vel {

using TimeValue = int64_t;

void GetTimeNow(TimeValue* out);
TimeValue TimeNow();
void TimeAddMilliseconds(TimeValue* time, int64_t milliseconds);
// True when the current time is at or after the due time.
bool TimeReached(TimeValue due);

// Clock source, chosen once on first use: 1 counter, 2 tick count.
int32_t ClockMode();
int64_t ClockFrequency();

// Test seam: replaces the clock source (mode 1 with a frequency, or mode 2)
// and the function that reads it; null reader restores the system clock.
using ClockReader = int64_t (*)();
void SetClockSourceForTesting(int32_t mode, int64_t frequency, ClockReader reader);

}  // namespace vel
