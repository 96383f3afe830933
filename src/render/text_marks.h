#pragma once
// Symbol glyphs and the small line-drawn marks of formatted text: the
// parallel sign, arcs over text, the caret (hat) mark and arrows.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "render/text_draw_state.h"

namespace vel {

inline constexpr int32_t kSymbolCodeSquare = 256;
inline constexpr int32_t kSymbolCodeParallel = 257;
inline constexpr int32_t kSymbolCodeWide = 258;
inline constexpr int32_t kSymbolCodeCell = 259;

// The symbol code table, the symbol cell width and the line-drawn symbols
// come from the text library's faces (`TextFaces`); codes without a table
// entry have no Unicode character (0).
// The code's character; characters of the excluded set read as 0xFFFF.
char16_t SymbolCodeToChar(int32_t code);

int32_t MeasureSymbolGlyph(TextDrawState* state, int32_t code, int32_t size);
// size: the text ascent the glyph stands in; descent: the line's descent.
void DrawSymbolGlyph(TextDrawState* state, int32_t code, int32_t baselineOffset, int32_t size,
                     int32_t descent = 0);
// Two vertical strokes; t = max(1, font size / 9).
void DrawParallelSign(TextDrawState* state, int32_t width);
void DrawArcMark(const ShortRect& rect, TextDrawState* state, double penWidth);
void DrawShallowArcMark(const ShortRect& rect, TextDrawState* state, double penWidth, bool flag);
void DrawCaretMark(const ShortRect& rect, TextDrawState* state, double penWidth);

struct ArrowLine {
  int16_t x1 = 0;
  int16_t y = 0;
  int16_t x2 = 0;
};
void DrawArrowMark(const ArrowLine& line, TextDrawState* state, double penWidth, bool headAtStart,
                   bool headAtEnd);

}  // namespace vel
