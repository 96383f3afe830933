/*
 * Draws the text caret by inverting pixels, so a second identical call restores them. The caret's
 * device context is a shared global; drawing goes to it or, with ownContext, to the state's device
 * form after both are found to match. SlantCaretLine adjusts the end points beforehand.
 */
#include "render/caret_line.h"

#include "render/device_context.h"
#include "render/render_context.h"

namespace vel {
namespace {

DeviceContext* g_caretDc = nullptr;

void InvertLine(DeviceContext* dc, QPoint from, QPoint to) {
  const int32_t saved = dc->SaveDC();
  dc->SetROP2(kRop2Not);
  dc->SelectObject(StockBlackPen());
  dc->MoveTo(from.x(), from.y());
  dc->LineTo(to.x(), to.y());
  dc->RestoreDC(saved);
}

}  // namespace

void SetCaretDeviceContext(DeviceContext* dc) {
  g_caretDc = dc;
}
DeviceContext* CaretDeviceContext() {
  return g_caretDc;
}

void DrawXorCaretLine(TextDrawState* state, QPoint from, QPoint to, bool ownContext) {
  if (ownContext) {
    if (state == nullptr || state->context == nullptr) return;
    RenderContext* context = state->context;
    if (g_caretDc == nullptr || context->windowDc != g_caretDc) return;
    HdcModeGuard guard(context);
    if (context->hdc != nullptr) InvertLine(context->hdc, from, to);
    return;
  }
  if (g_caretDc != nullptr) InvertLine(g_caretDc, from, to);
}

void SlantCaretLine(const TextStyle& style, QPoint* bottom, QPoint* top) {
  if (bottom == nullptr || top == nullptr) return;
  if (style.slant == 2) {
    // For an upright caret from (100, 40) to (100, 20), a is 4: bottom moves to 98, top to 102.
    const int32_t a = (bottom->y() - top->y()) / 5;
    bottom->rx() -= a / 2;
    top->rx() = bottom->x() + a;
  } else {
    bottom->rx() -= 1;
    top->rx() -= 1;
  }
}

}  // namespace vel
