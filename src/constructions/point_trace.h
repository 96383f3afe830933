#pragma once
// The point row of the trace kinds: a locus keeps one PlotSample per step
// (the traced point's position, the driver value and a state), an iterated
// image a shorter sample of position and defined flag.
#include <cstdint>

#include "constructions/trace_kind.h"

namespace vel {

inline constexpr int32_t kTraceKindPoint = 0;
inline constexpr int32_t kPointSampleBytes = 32;          // a PlotSample
inline constexpr int32_t kIteratedPointSampleBytes = 24;  // x, y, defined flag

// The driver value the locus writer stores with the next sample; the
// evaluation sets it before it calls the writer.
void SetTraceDriverValue(TraceScratch* scratch, double value);
double TraceDriverValue(const TraceScratch* scratch);

// Sample size, buffer operations and writers of row 0 (its family drawing
// belongs to the drawing library).
void InstallPointTraceKind();

}  // namespace vel
