#pragma once
// The rows of the Iteration page (an iteration's depth, final-only and how
// points on paths move in the images, all applied while the sheet is open
// and put back on Cancel) and the Parameter page (a parameter's animation
// and keyboard step in the sketch's units).
#include <cstdint>

#include "properties/page_rows.h"

namespace vel {

struct Sketch;

inline constexpr int32_t kIterationFieldDepth = 0;
inline constexpr int32_t kIterationFieldFinalOnly = 1;
inline constexpr int32_t kIterationFieldRandom = 2;
inline constexpr int32_t kIterationFieldNewSeed = 3;

inline constexpr int32_t kParameterFieldFrom = 0;
inline constexpr int32_t kParameterFieldTo = 1;
inline constexpr int32_t kParameterFieldStep = 2;
inline constexpr int32_t kParameterFieldSeconds = 3;
inline constexpr int32_t kParameterFieldKeyStep = 4;
inline constexpr int32_t kParameterFieldDiscrete = 5;

// The deepest depth whose images k + k^2 + ... + k^d stay within the
// limit, from 20 down (1 when none fits); with fewer than two maps the
// limit itself.
int32_t IterationDepthLimit(int32_t maps, int32_t limit);
// The rule the page edits: an image's rule, an iteration table's rule, or
// the object itself.
GObj* IterationPageRule(const Sketch& sketch, GObj* obj);

PropertyPageRow IterationPageRow();
PropertyPageRow ParameterPageRow();

}  // namespace vel
