#pragma once
// Stoppers for running activities that write "StopActivity(bit)" to a call
// log and end the activity (clear its bit), for tests that look at which
// activities a press, a command or a tool change stops.
#include <string>
#include <vector>

#include "engine/services/modules.h"
#include "engine/sketch/activities.h"

namespace vel::fakes {

class FakeActivities : public ActivityStopper {
 public:
  // Registers for the bits given (all seven by default).
  explicit FakeActivities(std::vector<std::string>* log, int32_t bits = kAllActivities)
      : log_(log), bits_(bits) {
    SetActivity(kAllActivities, false);
    for (int32_t bit = 1; bit <= kAllActivities; bit <<= 1) {
      if ((bits_ & bit) != 0) RegisterActivityStopper(ProgramModules(), bit, this);
    }
  }
  ~FakeActivities() override {
    for (int32_t bit = 1; bit <= kAllActivities; bit <<= 1)
      UnregisterActivityStopper(ProgramModules(), bit, this);
    SetActivity(kAllActivities, false);
  }
  FakeActivities(const FakeActivities&) = delete;
  FakeActivities& operator=(const FakeActivities&) = delete;

  // Marks the registered activities as running.
  void RunAll() { SetActivity(bits_, true); }

  void StopActivity(Sketch*, int32_t bit) override {
    log_->push_back("StopActivity(" + std::to_string(bit) + ")");
    SetActivity(bit, false);
  }

 private:
  std::vector<std::string>* log_;
  int32_t bits_;
};

}  // namespace vel::fakes
