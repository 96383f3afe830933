#pragma once
// The state of the program's one pseudo-random generator (shared_slots.h),
// so that a caller that reseeds it for a while can put it back.
#include <cstdint>

namespace vel {

uint32_t InteriorColorSeed();

}  // namespace vel
