#pragma once
// A timed highlight ramp over a chain of objects (buttons, tools and menu
// commands use it to show what they act on).
#include <cstdint>

#include "engine/runtime/clock.h"
#include "engine/sketch/gobj.h"

namespace vel {

// The level (1..20) the drawing of highlighted objects reads; 0 when idle.
int32_t FlashLevel();
// Runs the ramp over the chain linked through nextInChain; returns the chain,
// or null when its bookkeeping array cannot be allocated.
GObj* FlashObjects(Sketch& sketch, int32_t mode, GObj* chain, int32_t quick);

}  // namespace vel
