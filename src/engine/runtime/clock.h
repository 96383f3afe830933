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

// The clock source of the modules in force (clock_source.h): 1 counter,
// 2 tick count.
int32_t ClockMode();
int64_t ClockFrequency();

}  // namespace vel
