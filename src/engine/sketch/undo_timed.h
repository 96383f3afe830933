#pragma once
// The Undo, Redo, Undo All and Redo All commands: one step, or every step
// at most one per 50 ms so that the user sees the sketch unwind and can stop
// it with a key or mouse press.
#include <cstdint>

#include "engine/runtime/clock.h"

namespace vel {

struct Sketch;

inline constexpr int32_t kUndoArgumentRedo = 0x1;
inline constexpr int32_t kUndoArgumentAll = 0x200;
inline constexpr int64_t kTimedUndoStepMilliseconds = 50;

// On the sketch (101 without one). The command argument: bit 0 redo, bit 9
// all steps. The result of the last step (0, 101 when there was none, or a
// failure); 0 when an open in-place editor took the command.
int32_t TimedUndoRedo(Sketch* sketch, int32_t argument);

}  // namespace vel
