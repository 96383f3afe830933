/*
 * Draws box-like text objects on a device context in two looks. The plain path hands the text to
 * the registered caption painter and then adds the emphasized frame; the selected path paints its
 * frame, tint and resize square first and calls the plain body last, so the text lies on top.
 * Scope objects put back the fade level, device state and display flag on every way out, and an
 * allocation failure just ends the drawing early.
 */
#include "render/box_drawing.h"

#include <new>

#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "render/box_fade.h"
#include "render/class_drawing.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/paint_resource.h"
#include "render/render_context.h"
#include "render/render_ports.h"

namespace vel {
namespace {

constexpr int32_t kEmphasisPenWidth = 3;
constexpr int32_t kResizeSquare = 5;

ShortRect Grown(const ShortRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return ShortRect::FromEdges(r.left - left, r.top - top, r.right + right, r.bottom + bottom);
}

// Measurements and calculations share this drawing but get no square, since the class must be
// Caption.
bool ShowsResizeSquare(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Caption &&
         (RowOf(*obj) == ConstraintRow::Free || RowOf(*obj) == ConstraintRow::HyperlinkText) &&
         obj->draggable != 0 && IsSelected(obj);
}

// The device form again after the painter, which may have left the vector
// form current.
DeviceContext* DeviceForm(RenderContext* context) {
  // The mode is read back after the switch, so a switch that did not take gives null and the
  // caller draws nothing.
  if (context->mode != kModeDevice) context->SetDrawingMode(kModeDevice);
  return context->mode == kModeDevice ? context->hdc : nullptr;
}

}  // namespace

void TextBoxDrawing::Draw(DrawContext* dc, GObj* obj) {
  DrawBody(dc, obj);
}

void TextBoxDrawing::DrawBody(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr) return;
  ProvisionalFadeScope fade(obj);
  HdcModeGuard mode(context);
  try {
    TheRenderPorts().Text().PaintCaption(obj, context, ObjectAlphaFactor(obj), context->paintRect);
    if ((obj->displayFlags & kDisplayEmphasized) == 0) return;
    DeviceContext* hdc = DeviceForm(context);
    if (hdc == nullptr) return;
    SavedDeviceState saved(hdc);
    hdc->SelectObject(MakeSolidPen(kEmphasisPenWidth, context->markColour));
    // The text is already painted here; with a filling brush the rectangle would cover it.
    hdc->SelectObject(StockNullBrush());
    hdc->Rectangle(Grown(obj->screenRect, 2, 2, 2, 2));
  } catch (const std::bad_alloc&) {
  }
}

void TextBoxDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr) return;
  HdcModeGuard mode(context);
  DeviceContext* hdc = context->hdc;
  if (hdc == nullptr) return;
  try {
    // Made before the device state is saved, so these handles outlive the scope that restores the
    // state.
    const PaintResourceHandle tint = MakeSolidBrush(context->highlightOnBackground);
    const PaintResourceHandle inkPen = MakeSolidPen(0, context->ink);
    const PaintResourceHandle backgroundPen = MakeSolidPen(0, context->background);
    SavedDeviceState saved(hdc);
    const ShortRect& box = obj->screenRect;
    // A one-pixel ink frame around the box.
    hdc->SelectObject(StockNullBrush());
    hdc->SelectObject(inkPen);
    hdc->SetTextColor((obj->displayFlags & kDisplayEmphasized) != 0 ? context->markColour
                                                                    : obj->color);
    hdc->Rectangle(Grown(box, 1, 1, 1, 1));
    // The box tinted inside a line of the background colour.
    hdc->SelectObject(backgroundPen);
    hdc->SelectObject(tint);
    hdc->Rectangle(box);
    if (ShowsResizeSquare(obj)) {
      hdc->SelectObject(MakeSolidBrush(context->ink));
      hdc->SelectObject(inkPen);
      // With box.right at 100 the edges are 96 and 101, five apart, reaching one past the box.
      hdc->Rectangle(ShortRect::FromEdges(box.right - (kResizeSquare - 1),
                                          box.bottom - (kResizeSquare - 1), box.right + 1,
                                          box.bottom + 1));
    }
    DisplayFlagScope selectedLook(obj, kDisplaySelectedLook);
    DrawBody(dc, obj);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vel
