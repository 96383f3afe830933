/*
 * Fills rectangles through a context's device context, reads the current font's metrics, and
 * starts a draw state from a device context. The fills and the metrics read do nothing when the
 * context or its device context is null.
 */
#include "render/text_fills.h"

#include "render/paint_resource.h"
#include "render/render_context.h"
#include "render/style_fonts.h"
#include "render/text_cache.h"

namespace vel {
void FillTextColorRect(TextDrawState* state, const ShortRect& rect) {
  if (state == nullptr || state->context == nullptr || state->context->hdc == nullptr) return;
  DeviceContext* dc = state->context->hdc;
  // The save and restore pair takes the temporary brush out again, so later shapes keep the
  // caller's brush.
  const int32_t saved = dc->SaveDC();
  dc->SelectObject(MakeSolidBrush(PushedTextColour()));
  dc->Rectangle(rect);
  dc->RestoreDC(saved);
}

void FillBackgroundRect(const ShortRect& rect, TextDrawState* state) {
  if (state == nullptr || state->context == nullptr || state->context->hdc == nullptr) return;
  state->context->hdc->FillRect(rect, state->context->background);
}

void FillHighlightRect(RenderContext* context, const ShortRect& rect) {
  if (context == nullptr || context->hdc == nullptr) return;
  context->hdc->FillRect(rect, context->highlightOnBackground);
}

TextMetricsInfo GetTextMetricsOf(RenderContext* context) {
  TextMetricsInfo info;
  if (context != nullptr && context->hdc != nullptr) context->hdc->GetTextMetrics(&info);
  return info;
}

void InitTextDrawStateFromDC(RenderContext* context, const TextStyle* style, TextDrawState* state,
                             DeviceContext* dc, bool bold) {
  if (context == nullptr || state == nullptr) return;
  InitDrawContext(context, dc);
  *state = TextDrawState{};
  // With neither a style nor a device context, the default style from the reset above stays.
  if (style != nullptr) {
    state->style = *style;
  } else if (dc != nullptr) {
    TextMetricsInfo metrics;
    dc->GetTextMetrics(&metrics);
    const PaintResourceHandle& font = dc->CurrentFont();
    // Style font numbers are one higher than the index FindFace returns.
    state->style.font = static_cast<int16_t>(FindFace(font ? font->font.family() : QString()) + 1);
    // A line height of 16 with an internal leading of 3 gives size 13, which bold below raises to
    // 15.
    state->style.size = static_cast<int16_t>(metrics.height - metrics.internalLeading);
    state->style.weight = state->style.slant = state->style.underline = 1;
    state->style.decoration = state->style.width = 1;
    state->style.red = state->style.green = state->style.blue = 1;
    state->style.sizeSteps = 0;
  }
  state->context = context;
  state->opacity = 1.0f;
  if (bold) {
    // Only the state's copy grows; the caller's style is untouched.
    state->style.size = static_cast<int16_t>(state->style.size + 2);
    state->style.weight = 2;
  }
}

}  // namespace vel
