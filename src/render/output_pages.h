#pragma once
// What is printed and how one page is drawn.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/engine_context.h"
#include "render/output_state.h"

namespace vel {

class RenderContext;
struct Sketch;

// The sketch's output extent into its extent rectangle: visible objects
// and labels, the text being edited, traces within the visible area;
// coordinate systems when nothing else shows. True when not empty (null:
// none, false).
bool ComputeOutputExtent(Sketch* sketch, int32_t visibleAreaOnly);
// The extents with and without limiting unbounded objects to the visible
// area; the sketch's stored extent is kept. True when they are equal.
bool SelectionExtentMatchesSketch(Sketch* sketch, ShortRect* withLimit, ShortRect* withoutLimit);
// The sketch rectangle of a page (1-based, row by row over the grown
// extent); false when the extent is empty.
bool OutputPageRect(const Sketch* sketch, const OutputRecord* settings, int32_t pageNumber,
                    ShortRect* page);
// Clip and paint rectangle of the page in device pixels, background filled.
void SetupOutputPage(RenderContext* context, const OutputRecord* settings);
// Prints page settings->pageNumber of the sketch into the context.
void DrawOutputPage(Sketch* sketch, RenderContext* context, OutputRecord* settings);

}  // namespace vel
