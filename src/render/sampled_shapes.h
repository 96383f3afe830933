#pragma once
// The drawing of sampled shapes: the draw and draw-selected operations of
// the trace kinds, through which loci (and, when they come, iterated
// images) draw the family of shapes their samples describe. Each takes the
// family with its walker, so any owner that can walk its samples draws
// through them. Points and straights are drawn from the samples alone;
// polygons too (polygon_family_drawing.cpp); circles, arcs and texts
// through the traced object's own class slots (constructions).
#include "constructions/trace_kind.h"

namespace vel {

class Modules;

// Row 0: polylines (selection: a halo) or dots, with end markers.
void DrawPointSamples(DrawContext* dc, const TraceFamily& family, bool selection);
void DrawPointSamplesSelection(DrawContext* dc, const TraceFamily& family);
// Row 1: the members' segments; selected, their parallels.
void DrawStraightSamples(DrawContext* dc, const TraceFamily& family);
void DrawStraightSamplesSelection(DrawContext* dc, const TraceFamily& family);

// Fills the draw and draw-selected operations of rows 0, 1, 2, 4 and 8
// (after the constructions have filled their rows).
void InstallSampledShapeDrawing(Modules& modules);

}  // namespace vel
