#pragma once
// Where the engine's clock reads the time: a service of the modules, so
// that a test's clock stands in for the system's on that test's modules
// alone. The default is the system's monotonic counter.
#include <cstdint>

namespace vel {

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // 1: a counter of Frequency() ticks a second; 2: a count of milliseconds.
  virtual int32_t Mode() { return 1; }
  virtual int64_t Frequency() { return 1000000000; }
  // The current instant, in the mode's ticks.
  virtual int64_t Read();
};

}  // namespace vel
