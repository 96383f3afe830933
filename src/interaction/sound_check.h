#pragma once
// Whether a function is worth a sound button: a look at its first 20
// seconds warns of a function that is silent, too quiet, does not oscillate,
// oscillates below hearing or is always clipped; trigonometric functions in
// a sketch that measures angles in degrees offer to switch to radians.
#include <cstdint>

#include "engine/base/status.h"
#include "engine/sketch/engine_context.h"

namespace vel {

class ToneFunction;
struct GObj;

// Warning codes of CheckSoundFunction (engine messages, "声音问题").
inline constexpr Status kSoundNoOscillation = 435;
inline constexpr Status kSoundBelowHearing = 436;
inline constexpr Status kSoundTooQuiet = 437;
inline constexpr Status kSoundAlwaysClipped = 438;
// Asks to measure angles in radians.
inline constexpr int32_t kAskRadiansMessage = 142;

// 0 or one of the warnings above.
Status CheckSoundFunction(ToneFunction* function);
// Whether the function's expression uses sin, cos, tan or their inverses.
bool UsesTrigonometry(const GObj* function);
// Before a sound button is made of the functions (second may be null):
// asks what CheckSoundFunction and the angle unit call for and answers
// whether the button should be made. The functions are of the sketch.
bool ConfirmSoundFunction(Sketch* sketch, GObj* first, GObj* second);

}  // namespace vel
