#pragma once
// Output drawing of families whose drawing layer reads the samples alone
// (points and straights): the family is drawn once more with every sample
// handed over as a copy moved into output pixels, and the owner's screen
// rectangle moved with it for the draw. The stored samples are not touched.
#include <cstdint>

#include "constructions/trace_kind.h"
#include "engine/services/draw_services.h"

namespace vel {

// Moves the copy of one sample (its colour word, if any, follows it).
using TraceSampleMap = void (*)(uint8_t* sample, const OutputTransform& map);

// kind: the row whose drawFamily draws; sampleBytes: the size of a sample
// without its colour word (at most kMaxMappedSampleBytes).
inline constexpr int32_t kMaxMappedSampleBytes = 64;
void DrawFamilyMapped(DrawContext* dc, const TraceFamily& family, int32_t kind, int32_t sampleBytes,
                      TraceSampleMap map);

// (v + offset) × scale.
inline double MapOutputX(double v, const OutputTransform& m) {
  return (v + m.offsetX) * m.scale;
}
inline double MapOutputY(double v, const OutputTransform& m) {
  return (v + m.offsetY) * m.scale;
}

}  // namespace vel
