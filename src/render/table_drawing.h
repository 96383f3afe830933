#pragma once
// Drawing tables (ObjectClass::Table): centred cell texts, the frame in the table's
// colour, and at half strength the shadow edges and the lines between
// cells. The live row of a table that follows its values is drawn faded.
// Selected tables get two highlight frames, one outside and one inside.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "render/axis_drawing.h"

namespace vel {

struct DrawContext;
struct GObj;

// Cell texts are formatted texts, which the text library draws for us
// (`TextPainter::PaintTableCell`).
struct TableDrawing {
  // Paints the table at drawing opacity `opacity`, skipping rows that
  // start below the clip (device pixels).
  static void Paint(RenderContext* context, GObj* obj, float opacity, const ShortRect& clip);
  // At fade level 15 while provisional and in the mark colour while
  // emphasized, clipped to the area being painted.
  static void Draw(DrawContext* dc, GObj* obj);
  // Draw, then highlight frames at (left − 2, top − 2, right + 3,
  // bottom + 3) and (left + 2, top + 2, right − 2, bottom − 2).
  static void DrawSelection(DrawContext* dc, GObj* obj);
};

}  // namespace vel
