#pragma once
// The grids of coordinate systems, drawn with the primitive pen's colour
// and opacity: lines or dots at the grid points of the square and
// rectangular forms, rings, spokes or dots of the polar form.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

class RenderContext;

// How a grid is drawn: lines, dots (either or both), the point style of
// the dots, and the emphasised (selected) look: ring and line pens of the
// emphasised width code, dots of the alternate point style.
struct GridLook {
  bool lines = true;
  bool dots = false;
  int32_t pointStyle = 0;
  bool emphasised = false;
};

// Square and rectangular grids. indices holds 16-bit grid indices (first
// column, highest row, last column, lowest row), columns counted rightward
// and rows upward from the origin; column i lies at origin.x + i spacing.x,
// row j at origin.y - j spacing.y. Lines span the view.
void DrawGridLines(const ShortRect& view, PointD spacing, const GridLook& look, PointD origin,
                   RenderContext* context, const ShortRect& indices);

// Polar grids: rings around the origin (ellipses of k spacing), spokes
// every 15 degrees and dots every 15 degrees on each ring. rings is the
// index rectangle of the area to draw, in ring units from the origin.
void DrawGrid(const ShortRect& rings, RenderContext* context, const ShortRect& view, PointD spacing,
              const GridLook& look, PointD origin);

// The first and last ring that can meet the index rectangle (first 1 when
// the origin lies inside it).
void PolarRingRange(const ShortRect& rings, int32_t* first, int32_t* last);

// A coordinate in grid units as the index rectangles carry it: rounded,
// and ±30000 at and beyond those values (0 when not a number).
int16_t GridIndex(double units);

// The index rectangle of a paint area: its edges in grid units (rows
// upward, so the top edge gives the highest row), as GridIndex rounds them.
ShortRect GridIndexRect(PointD origin, PointD spacing, const ShortRect& paint);

// The grid of a coordinate system over the context's paint area, drawn in
// its plain (selection 0) or selected look with the primitive pen as set.
void DrawGridInRect(GObj* system, RenderContext* context, bool selection);

}  // namespace vel
