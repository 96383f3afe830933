#pragma once
// The rows of four small pages: Opacity (an interior's or a marker's
// opacity, previewed while the sheet is open and put back on Cancel, and
// its boundary), Marker (an angle marker's construction, strokes and
// direction; a tick mark's strokes, shape and direction as one undoable
// change), Axis (decimal or pi-based tick labels) and Table (a last row
// that follows the changing values).
#include "properties/page_rows.h"

namespace vel {

struct Sketch;

inline constexpr int32_t kOpacityFieldPercent = 0;
inline constexpr int32_t kOpacityFieldBoundary = 1;

inline constexpr int32_t kMarkerFieldKind = 0;
inline constexpr int32_t kMarkerFieldStrokes = 1;
inline constexpr int32_t kMarkerFieldDirection = 2;
inline constexpr int32_t kMarkerFieldShape = 3;
inline constexpr int32_t kMarkerFieldPointsBack = 4;

inline constexpr int32_t kAxisFieldPi = 0;
inline constexpr int32_t kTableFieldTraceLastRow = 0;

// The smallest opacity the page offers, in percent (0 or 10).
double MinimumOpacityPercent(const Sketch& sketch, const GObj* obj);

PropertyPageRow OpacityPageRow();
PropertyPageRow MarkerPageRow();
PropertyPageRow AxisPageRow();
PropertyPageRow TablePageRow();

}  // namespace vel
