/*
 * Keeps the running activities as a bit mask in the current workspace and finds, for each bit, the
 * one stopper registered in a Modules object. Stopping only calls that stopper; nothing here
 * clears the bit for it. Registration names its modules, while stopping looks in ProgramModules,
 * so only stoppers registered there are reached.
 */
#include "engine/sketch/activities.h"

#include <array>
#include <cassert>
#include <string>

#include "engine/services/modules.h"
#include "engine/services/service_slot.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

constexpr int kActivityCount = 7;

// The seam: each activity's stopper, by the slot of its bit.
struct ActivityStoppers {
  std::array<ActivityStopper*, kActivityCount> bySlot{};
};

// slot must be 0 to 6: it indexes the array unchecked, so callers drop SlotOf's -1 first.
ActivityStopper*& StopperSlot(Modules& modules, int slot) {
  return modules.Service<ActivityStoppers>().Get().bySlot[static_cast<size_t>(slot)];
}

// The slot of a single activity bit; -1 for anything else.
int SlotOf(int32_t bit) {
  for (int i = 0; i < kActivityCount; ++i) {
    // 8 gives slot 3; 0 and a mix such as 12 match nothing.
    if (bit == (int32_t{1} << i)) return i;
  }
  return -1;
}

}  // namespace

int32_t ActivityMask() {
  return CurrentWorkspace().Display().activityMask;
}

bool ActivityRunning(int32_t bit) {
  return (ActivityMask() & bit & kAllActivities) != 0;
}

void SetActivity(int32_t bits, bool on) {
  int32_t& mask = CurrentWorkspace().Display().activityMask;
  bits &= kAllActivities;
  if (on) {
    mask |= bits;
  } else {
    mask &= ~bits;
  }
}

bool RegisterActivityStopper(Modules& modules, int32_t bit, ActivityStopper* stopper) {
  const int slot = SlotOf(bit);
  if (slot < 0 || stopper == nullptr) return false;
  ActivityStopper*& held = StopperSlot(modules, slot);
  if (held == stopper) return true;
  if (held != nullptr) {
    const std::string name = "the stopper of activity " + std::to_string(bit);
    ReportServiceConflict(name.c_str());
    assert(!"a second stopper was registered for one activity");
    return false;
  }
  held = stopper;
  return true;
}

void UnregisterActivityStopper(Modules& modules, int32_t bit, ActivityStopper* stopper) {
  const int slot = SlotOf(bit);
  if (slot < 0) return;
  ActivityStopper*& held = StopperSlot(modules, slot);
  if (held == stopper) held = nullptr;
}

void StopActivity(int32_t bit) {
  const int slot = SlotOf(bit);
  if (slot < 0) return;
  ActivityStopper* stopper = StopperSlot(ProgramModules(), slot);
  if (stopper == nullptr) return;
  stopper->StopActivity(DisplayedSketch(), bit);
}

void StopActivities(int32_t keep) {
  // Each bit gets one turn per call. If the stopper of bit 4 starts activity 2, the loop has
  // already passed it and leaves it running. A stopper that keeps its bit set cannot make the loop
  // endless.
  for (int i = 0; i < kActivityCount && ActivityMask() != 0; ++i) {
    const int32_t bit = int32_t{1} << i;
    if ((ActivityMask() & bit) == 0 || (keep & bit) != 0) continue;
    StopActivity(bit);
  }
}

}  // namespace vel
