/*
 * Paints a table from measures kept in its own cells: row 0 holds the column widths and column 0
 * the row heights, so texts start at row 1, column 1. Draw sets the fade, the emphasis colour and
 * the object scope and then calls Paint; DrawSelection calls Draw and adds its frames on the
 * device context. Paint puts the texts down first and the frame and lines after them, through pen
 * state shared with other drawing code.
 */
#include "render/table_drawing.h"

#include <new>

#include "engine/base/object_class.h"
#include "engine/objects/table_object.h"
#include "engine/services/text_node_services.h"
#include "render/box_fade.h"
#include "render/class_drawing.h"
#include "render/colors.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/paint_resource.h"
#include "render/primitive_pen.h"
#include "render/render_context.h"
#include "render/render_ports.h"

namespace vel {
namespace {

// Centres one text in its cell; a cell with no text, or with one that cannot be measured, stays
// blank.
void DrawCellText(TextPainter& painter, RenderContext* context, const Table* table, TextNode* text,
                  int32_t x, int32_t y, int32_t w, int32_t h, float opacity,
                  const ShortRect& clip) {
  if (text == nullptr) return;
  int32_t width = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  if (!TheRenderPorts().TextNodes().MeasureTextNode(text, table->textStyle, &width, &ascent,
                                                    &descent))
    return;
  const int32_t left = x + (w - width) / 2;
  // Ascent and descent are centred as one block: y 100, height 20, ascent 9 and descent 3 give 100
  // + 4 + 9 = 113.
  const int32_t baseline = y + (h - (ascent + descent)) / 2 + ascent;
  painter.PaintTableCell(context, text, table->textStyle, left, baseline, opacity, &clip);
}

}  // namespace

void TableDrawing::Paint(RenderContext* context, GObj* obj, float opacity, const ShortRect& clip) {
  if (context == nullptr || obj == nullptr || ClassOf(obj) != ObjectClass::Table) return;
  const Table* table = static_cast<const Table*>(obj);
  if (table->cells == nullptr) return;
  const int32_t m = CurrentTableMetrics().spacing;
  const int32_t left = table->screenRect.left;
  const int32_t top = table->screenRect.top;
  const int32_t right = table->screenRect.right;
  const int32_t bottom = table->screenRect.bottom;
  const int32_t clipBottom = clip.bottom;
  // The smaller count bounds the row loops, so they read no row beyond the allocated ones.
  const int32_t rows =
      table->shownRows < table->allocatedRows ? table->shownRows : table->allocatedRows;
  // The live row of a table that follows its values, under a frozen entry.
  const int32_t liveRow =
      RowOf(*obj) == ConstraintRow::Table && table->followsValues != 0 && rows - 1 >= 3 ? rows - 1
                                                                                        : -1;

  // 1-2. Cells, row by row, centred in their cell.
  TextPainter& painter = TheRenderPorts().Text();
  // Each cell starts one spacing after the end of the one before. With left 10, spacing 4 and a
  // first column 30 wide, the columns start at 18 and 52. The line loops in step 4 retrace these
  // positions, so both must change together.
  int32_t y = top + 2 * m;
  for (int32_t r = 1; r < rows && y <= clipBottom; ++r) {
    const int32_t h = TableCellAt(table, r, 0)->measure;
    // Five rows make row 4 the live one; with three rows the last index is 2, below the required
    // 3, and no row is faded.
    const float rowOpacity = r == liveRow ? opacity / 2 : opacity;
    int32_t x = left + 2 * m;
    for (int32_t c = 1; c < table->columns; ++c) {
      const int32_t w = TableCellAt(table, 0, c)->measure;
      DrawCellText(painter, context, table, TableCellAt(table, r, c)->text, x, y, w, h, rowOpacity,
                   clip);
      x += w + m;
    }
    y += h + m;
  }

  // 3. The frame in the table's colour.
  RenderContext* previous = PrimitiveContext();
  // The primitive calls take their target from shared state, so the context found there is kept
  // and put back at the end.
  SetPrimitiveContext(context);
  SetPrimitiveColor(obj->color, opacity);
  SetPrimitiveStroke(2, m);
  // The right and bottom sides run one spacing inside the rectangle, which leaves its outer edges
  // to the shadow lines. The first point is repeated to close the outline.
  const PointD frame[5] = {{double(left), double(top)},
                           {double(right - m), double(top)},
                           {double(right - m), double(bottom - m)},
                           {double(left), double(bottom - m)},
                           {double(left), double(top)}};
  DrawCurrentPolyline5(frame);

  // 4. At half strength with the text's colour: shadow edges and the lines
  // between columns and rows.
  SetPrimitiveColor(TextColourOfStyle(table->textStyle, context->background, 1.0), opacity / 2);
  DrawCurrentLine(right, top + 1, right, bottom);
  DrawCurrentLine(right, bottom, left + m, bottom);
  int32_t x = left + 2 * m;
  for (int32_t c = 1; c < table->columns; ++c) {
    // Column 1 gets no line, as the frame already bounds it on the left.
    if (c > 1) DrawCurrentLine(x, top + m, x, bottom - 2 * m);
    x += TableCellAt(table, 0, c)->measure + m;
  }
  y = top + 2 * m;
  for (int32_t r = 1; r < rows; ++r) {
    if (r > 1) {
      DrawCurrentLine(left + m, y, right - 2 * m, y);
      // Tested after drawing, so the first line more than a spacing below the clip is still drawn
      // and the later ones are skipped.
      if (y > clipBottom + m) break;
    }
    y += TableCellAt(table, r, 0)->measure + m;
  }
  // 5. A thin pen again for whoever draws next.
  SetPrimitiveStroke(2, 1);
  SetPrimitiveContext(previous);
}

void TableDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr) return;
  ProvisionalFadeScope fade(obj);
  // Emphasized tables draw in the mark colour for the call.
  struct ColourBack {
    GObj* obj;
    uint32_t colour;
    // Runs on each way out, a caught bad_alloc included, so the table does not keep the mark
    // colour after the call.
    ~ColourBack() { obj->color = colour; }
  } colourBack{obj, obj->color};
  // Paint reads the frame's colour from the object, so the swap has to come before it.
  if ((obj->displayFlags & kDisplayEmphasized) != 0) obj->color = context->markColour;
  try {
    ObjectDrawScope scope(context, obj);
    Paint(context, obj, ObjectAlphaFactor(obj), context->paintRect);
  } catch (const std::bad_alloc&) {
  }
}

void TableDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr) return;
  HdcModeGuard mode(context);
  const ShortRect box = obj->screenRect;
  Draw(dc, obj);
  // Draw may leave another mode set, and the rectangles below go straight to the device context.
  if (context->mode != kModeDevice) context->SetDrawingMode(kModeDevice);
  DeviceContext* hdc = context->hdc;
  if (hdc == nullptr) return;
  try {
    SavedDeviceState saved(hdc);
    // With the null brush the rectangles are outlines only; a filled one would cover the table
    // just drawn.
    hdc->SelectObject(StockNullBrush());
    hdc->SelectObject(MakeSolidPen(1, context->highlight));
    hdc->Rectangle(ShortRect::FromEdges(box.left - 2, box.top - 2, box.right + 3, box.bottom + 3));
    hdc->Rectangle(ShortRect::FromEdges(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2));
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vel
