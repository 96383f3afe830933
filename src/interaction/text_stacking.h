#pragma once
// Shift+Enter: the selected texts, measurements, calculations and buttons
// are laid out in a left-aligned column under the first of them. A column
// already uniform (gap at most 199) opens by one pixel at once; otherwise
// the objects glide to a gap of 2 in 10 timer steps.
#include <cstdint>

namespace vel {

struct Sketch;

inline constexpr int32_t kStackAnimatedSteps = 10;
inline constexpr int32_t kStackAnimatedGap = 2;
inline constexpr int32_t kStackMaxUniformGap = 199;
inline constexpr int32_t kStackDurationMs = 500;
inline constexpr uint16_t kStackUndoNameId = 29;

// Whether the objects moved (or started moving).
bool StackSelectedTexts(Sketch& sketch);
bool StackingRunning();
// One timer step of the animation; an interruption jumps to the end.
void StepStacking();
// Jumps a running animation to its last step.
void FinishStacking();
// Forgets a running animation without moving anything more (its sketch
// goes away).
Sketch* StackingSketch();
void AbandonStacking();

}  // namespace vel
