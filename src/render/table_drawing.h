#pragma once
// Drawing tables (class 17): centred cell texts, the frame in the table's
// colour, and at half strength the shadow edges and the lines between
// cells. The live row of a table that follows its values is drawn faded.
#include <cstdint>

#include "engine/geometry_types.h"
#include "render/axis_drawing.h"

namespace vel {

struct DrawContext;
struct GObj;

// Cell texts are formatted texts, which the text library draws for us; the
// program registers its painter (same form as the axes' tick labels).
// Without one the grid and frame are drawn, the texts not.
void SetTableCellPainter(TickLabelPainter painter);

struct TableDrawing {
  // Paints the table at drawing opacity `opacity`, skipping rows below the
  // context's clip rectangle.
  static void Paint(RenderContext* context, GObj* obj, float opacity);
  static void Draw(DrawContext* dc, GObj* obj);
};

}  // namespace vel
