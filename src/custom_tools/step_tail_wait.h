#pragma once
// How the tail after a tool's last step waits between its timer passes: a
// service of the modules, so that a test steps through the tail at once.
// The default sleeps at most one pass, also when the clock stands still.
#include "engine/runtime/clock.h"

namespace vel {

class StepTailWait {
 public:
  virtual ~StepTailWait() = default;
  virtual void Until(TimeValue until);
};

}  // namespace vel
