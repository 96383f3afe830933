#pragma once
// A clock the test reads from its own function, in place of the system's on
// the test's modules while the object lives: mode 1 counts `frequency`
// ticks a second, mode 2 milliseconds.
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/runtime/clock_source.h"
#include "fakes/scoped_service.h"
#include "fresh_modules.h"

namespace vel::fakes {

class FakeClock : public ClockSource {
 public:
  FakeClock(int32_t mode, int64_t frequency, std::function<int64_t()> read)
      : mode_(mode), frequency_(frequency), read_(std::move(read)) {}
  int32_t Mode() override { return mode_; }
  int64_t Frequency() override { return frequency_; }
  int64_t Read() override { return read_(); }

 private:
  int32_t mode_;
  int64_t frequency_;
  std::function<int64_t()> read_;
  ScopedService<ClockSource> inPlace_{this};
};

// A fake clock for the rest of the test.
inline FakeClock& UseClock(int32_t mode, int64_t frequency, std::function<int64_t()> read) {
  return testing_support::MakeForTest<FakeClock>(mode, frequency, std::move(read));
}

}  // namespace vel::fakes
