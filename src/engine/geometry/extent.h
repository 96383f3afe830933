#pragma once
// The extent of a sketch: the bounds of everything visible, which drives
// the views' scroll ranges.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct Sketch;

// Bounds of the defined, shown objects of the sketch (only the selected
// ones when asked) and of their labels. With useExtentRects the classes
// that keep an extent rectangle give it instead of their screen rectangle;
// with clipLargeLoci a locus far larger than the screen counts only within
// the canvas.
void GetSketchExtent(Sketch& sketch, int32_t selectedOnly, int32_t useExtentRects,
                     int32_t clipLargeLoci, ShortRect* out);
// Recomputes the sketch's extent, with the in-place editor and the pixels
// drawn into layer buffers outside a repaint.
void UpdateSketchExtent(Sketch& sketch, int32_t clipLargeLoci);
// The same, and when the extent changed the views' scroll ranges follow
// (the shell's scroll-range timer); 1 when it changed.
int32_t UpdateExtentAndNotify(Sketch& sketch);

}  // namespace vel
