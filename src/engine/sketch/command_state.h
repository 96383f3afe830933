#pragma once
// The engine-wide command-state flags: bits that engine code sets when it
// changes something menus and toolbars show, and the priority-20 timer that
// lets the commands library refresh the marked classes lazily.
#include <cstdint>

namespace vel {

struct Sketch;

inline constexpr uint32_t kCommandStateLinked = 0x1000;  // objects linked or hidden
inline constexpr uint32_t kCommandStateRedrawFlushed = 0x2000;
inline constexpr uint32_t kCommandStateTextStyles = 0x4000;
inline constexpr uint32_t kCommandStateSelection = 0x41a2;
inline constexpr int32_t kCommandRefreshPriority = 20;

// Sets the bits and starts the refresh timer unless all were already set.
void MarkCommandStateBits(uint32_t bits);
// The same, but only for a change in the displayed sketch.
void MarkCommandStateBitsIfDisplayed(const Sketch& sketch, uint32_t bits);
uint32_t CommandStateFlags();
void ClearCommandStateFlags(uint32_t bits);
bool CommandRefreshTimerRunning();
// Starts the refresh timer unless it runs (a change that every command
// state may follow, such as the current tool).
void ScheduleCommandRefresh();
// Runs the refresh timer to completion now and stops it (flushing the
// refresh before a menu opens or a command runs).
void FinishCommandRefreshTimer();

}  // namespace vel

namespace vel {
// Stops the refresh timer and clears the flags (tests leave no timer behind).
void ResetCommandStateForTesting();
}  // namespace vel
