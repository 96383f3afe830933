#pragma once
// Fills in the text colours and the metrics of the current font.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "render/device_context.h"
#include "render/text_draw_state.h"

namespace vel {

class RenderContext;

// Outlined with the current pen, filled with the pushed text colour
// (fraction bars, radical strokes).
void FillTextColorRect(TextDrawState* state, const ShortRect& rect);
void FillBackgroundRect(const ShortRect& rect, TextDrawState* state);
// The text selection fill.
void FillHighlightRect(RenderContext* context, const ShortRect& rect);
// Ascent, descent and internal leading of the current font; zero when they
// cannot be read.
TextMetricsInfo GetTextMetricsOf(RenderContext* context);

}  // namespace vel
