#pragma once
// Measuring, drawing and fitting runs of text in a style, with the font
// fallback for characters the style's font lacks. A status word per text
// remembers the outcome: the style's font in the high 16 bits, low byte 1
// not yet known, 2 one font, 3 substitute font needed.
#include <QString>
#include <cstdint>

#include "render/text_draw_state.h"

namespace vel {

class DeviceContext;

inline constexpr uint32_t kFallbackUnknown = 1;
inline constexpr uint32_t kFallbackSingleFont = 2;
inline constexpr uint32_t kFallbackSubstitute = 3;

// Resets a word made for another font to "not yet known".
void ResetFallbackStatus(uint32_t* status, int16_t font);

bool MeasureTextRunWidths(TextDrawState* state, uint32_t* status, const char16_t* text,
                          int32_t length, int32_t* width);
void DrawTextLine(TextDrawState* state, const QString& text, int32_t ascent, int32_t descent);
void DrawTextRun(uint32_t* status, TextDrawState* state, const char16_t* text, int32_t length,
                 int32_t ascent, int32_t descent);
// How many characters fit into the width; split is 1 when the break falls
// inside the next character.
void FitTextRun(uint32_t* status, TextDrawState* state, const char16_t* text, int32_t length,
                int32_t available, int32_t* count, int32_t* split);
bool FitTextInWidth(int32_t available, DeviceContext* dc, const QString& text, int32_t* count,
                    int32_t* split);

}  // namespace vel
