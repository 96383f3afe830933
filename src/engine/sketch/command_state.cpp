/*
 * Gathers command-state bits in one program-wide word and runs a timer whose tick has the command
 * services refresh the dirty classes. The tick itself clears no bits; that is left to
 * ClearCommandStateFlags.
 */
#include "engine/sketch/command_state.h"

#include "engine/runtime/timers.h"
#include "engine/services/command_services.h"
#include "engine/sketch/engine_context.h"

namespace vel {
namespace {

uint32_t g_flags = 0;
TimerTask g_refreshTimer;

int32_t RefreshTick(TimerTask*, int32_t) {
  return CommandSvc().RefreshDirtyCommandClasses();
}

}  // namespace

void MarkCommandStateBits(uint32_t bits) {
  // Bits that are all set already return before the timer is looked at, so a stopped timer stays
  // stopped; ScheduleCommandRefresh starts it whatever the bits are.
  if ((g_flags & bits) == bits) return;
  g_flags |= bits;
  if (!g_refreshTimer.active) StartTimer(&g_refreshTimer, &RefreshTick, kCommandRefreshPriority);
}

void MarkCommandStateBitsIfDisplayed(const Sketch& sketch, uint32_t bits) {
  if (IsDisplayedSketch(&sketch)) MarkCommandStateBits(bits);
}

uint32_t CommandStateFlags() {
  return g_flags;
}
void ClearCommandStateFlags(uint32_t bits) {
  g_flags &= ~bits;
}
bool CommandRefreshTimerRunning() {
  return g_refreshTimer.active != 0;
}
void ScheduleCommandRefresh() {
  if (!g_refreshTimer.active) StartTimer(&g_refreshTimer, &RefreshTick, kCommandRefreshPriority);
}
void FinishCommandRefreshTimer() {
  FinishTimer(&g_refreshTimer);
}

}  // namespace vel

namespace vel {
void ResetCommandStateForTesting() {
  if (g_refreshTimer.active) StopTimer(&g_refreshTimer);
  g_flags = 0;
}
}  // namespace vel
