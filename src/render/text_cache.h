#pragma once
// Text passes and levels with their font and pen cache. Fonts and pens
// made while a level is open belong to it and go when it closes; selecting
// the same style again in a level makes no new font.
#include <cstdint>

#include "render/paint_resource.h"
#include "render/text_draw_state.h"

namespace vel {

class RenderContext;

void BeginTextDrawing(TextDrawState* state);
void EndTextDrawing(TextDrawState* state);
void PushTextState(RenderContext* context);
void PopTextState(RenderContext* context);

// Sets the text colour and, when the style's font attributes changed, makes
// and selects a font for it.
void SelectTextStyle(TextDrawState* state);
// A solid pen of the text colour (with the state's opacity) and width.
void SelectTextPen(TextDrawState* state, int32_t width);
void SetTextPenWidth(TextDrawState* state, double width);
// A 1-pixel pen of the text colour with the null brush, and its removal.
void PushTextPen(TextDrawState* state);
void PopTextPen(TextDrawState* state);
ColorRef PushedTextColour();

// The cache as it stands (for the text engine's own checks and tests).
int32_t TextCacheDepth();
int32_t TextCacheEntryCount();
PaintResourceHandle TextCacheFont();

}  // namespace vel
