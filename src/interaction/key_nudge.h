#pragma once
// Moving the selection with the arrow keys: a drag without a pressed
// object, one pixel per step in the held directions. The first two steps
// last 300 ms (so a tap moves one pixel), later ones a frame period; the
// nudge ends at the first step that finds no arrow key held.
#include <cstdint>

namespace vel {

struct Sketch;

inline constexpr int32_t kNudgeFirstStepsMs = 300;
inline constexpr int32_t kNudgeSlowSteps = 2;
// The step name of a nudge in the history.
inline constexpr uint16_t kNudgeUndoNameId = 22;

// Starts a nudge from the arrow key's code (2..5); false when the key was
// not handled (nothing selected, no memory reserve, planning refused).
bool NudgeSelectionByKeys(Sketch& sketch, int32_t firstKey);
bool NudgeRunning();
// The sketch of the running nudge, or null.
Sketch* NudgeSketch();
// One timer step of the running nudge.
void StepNudge();
// Ends a running nudge (the objects stay where they are).
void EndNudge();

}  // namespace vel
