#pragma once
// Where the engine waits on its clock for what a user watches: the steps of
// a timed undo, of a flash and of an animation. A service of the modules,
// so that a test steps through them at once; the default sleeps until the
// deadline.
#include "engine/runtime/clock.h"

namespace vel {

// Sleeps in short naps until the clock reaches the deadline.
void SleepUntil(TimeValue deadline);
// Sleeps the whole span to the deadline in one nap.
void SleepThrough(TimeValue deadline);

class Waits {
 public:
  virtual ~Waits() = default;
  virtual void UntilUndoStep(TimeValue deadline) { SleepUntil(deadline); }
  virtual void UntilFlashStep(TimeValue deadline) { SleepThrough(deadline); }
  virtual void UntilAnimationFrame(TimeValue deadline) { SleepUntil(deadline); }
};

// The waits of the modules in force.
Waits& EngineWaits();

}  // namespace vel
