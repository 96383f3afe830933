/*
 * Measures and draws symbol codes and strokes the small marks of formatted text. A symbol is tried
 * as a line-drawn shape, then as a character of the symbol table, and last as a byte in the symbol
 * face. The arcs, caret and arrow set the pen width through the text cache before they draw, while
 * the parallel sign uses the pen already selected. DrawSymbolGlyph moves the state's baseline for
 * its helpers and puts it back before returning.
 */
#include "render/text_marks.h"

#include <algorithm>
#include <cmath>

#include "render/device_context.h"
#include "render/primitive_pen.h"
#include "render/render_context.h"
#include "render/render_ports.h"
#include "render/style_fonts.h"
#include "render/text_cache.h"
#include "render/text_runs.h"

namespace vel {
namespace {

TextFaces& Symbols() {
  return TheRenderPorts().Faces();
}
// The characters the symbol table must not produce (string 1440).
constexpr char16_t kExcludedSymbolChars[] = u"p";

DeviceContext* Dc(TextDrawState* state) {
  return state && state->context ? state->context->hdc : nullptr;
}

// A 30-pixel font gives a width of 3; below 9 pixels the division yields 0 and the floor of 1
// keeps the stroke.
int32_t StrokeWidthOf(TextDrawState* state) {
  return std::max(1, StylePixelSize(state->style) / 9);
}

QString CodeByte(int32_t code) {
  return QString(QChar(static_cast<char16_t>(code & 0xFF)));
}

// Selects the font just for the measurement and puts the previous one back, so the caller's later
// drawing keeps its font.
int32_t WidthInFont(DeviceContext* dc, const QFont& font, const QString& text) {
  const PaintResourceHandle previous = dc->SelectObject(MakeFontObject(font));
  int32_t width = 0;
  dc->GetTextExtent(text, &width, nullptr);
  dc->SelectObject(previous);
  return width;
}

}  // namespace

char16_t SymbolCodeToChar(int32_t code) {
  // The table is asked only for codes 0 to 259, which include the four named codes 256 to 259.
  if (code < 0 || code >= 260) return 0;
  const char16_t ch = Symbols().SymbolChar(code);
  for (char16_t excluded : kExcludedSymbolChars) {
    // The loop also visits the literal's terminating zero. Without the test for it, a code with no
    // table entry would read as 0xFFFF instead of 0.
    if (excluded != 0 && ch == excluded) return 0xFFFF;
  }
  return ch;
}

int32_t MeasureSymbolGlyph(TextDrawState* state, int32_t code, int32_t size) {
  // These widths follow from the size alone, so they are answered before the null check and work
  // without a state. For the parallel sign, size 32 gives 28.
  if (code == kSymbolCodeSquare || code == kSymbolCodeWide) return size;
  if (code == kSymbolCodeParallel) return size * 7 / 8;
  if (state == nullptr) return 0;
  if (code == kSymbolCodeCell) {
    return Symbols().CellWidth(size, state->style);
  }
  DeviceContext* dc = Dc(state);
  if (dc == nullptr) return 0;
  TextMetricsInfo metrics;
  dc->GetTextMetrics(&metrics);
  int32_t width = 0;
  if (metrics.symbolCharset) {
    // A font with a symbol character set holds the glyph at the code's low byte, so no table
    // lookup is needed.
    dc->GetTextExtent(CodeByte(code), &width, nullptr);
    return width;
  }
  const char16_t ch = SymbolCodeToChar(code);
  // The null status makes the run measurement look for a fallback face on each call, as nothing is
  // remembered between glyphs.
  if (ch != 0 && ch != 0xFFFF && MeasureTextRunWidths(state, nullptr, &ch, 1, &width)) {
    return width;
  }
  // Codes without a usable character are measured in the symbol face; from 255 up a question
  // mark's width stands in.
  if (code < 255) return WidthInFont(dc, CreateStyleFontInSymbolFace(state->style), CodeByte(code));
  dc->GetTextExtent(QStringLiteral("?"), &width, nullptr);
  return width;
}

void DrawSymbolGlyph(TextDrawState* state, int32_t code, int32_t baselineOffset, int32_t size,
                     int32_t descent) {
  DeviceContext* dc = Dc(state);
  if (dc == nullptr) return;
  const int32_t t = StrokeWidthOf(state);
  const ColorRef colour =
      TextColourOfStyle(state->style, state->context->background, state->opacity);
  // The matching RestoreDC undoes the pen, background mode, text colour and font set below,
  // whichever branch draws.
  const int32_t saved = dc->SaveDC();
  dc->SelectObject(MakeSolidPen(t, colour));
  dc->SetBkMode(kBkTransparent);
  PrimitivePen& pen = CurrentPrimitivePen();
  pen = PrimitivePen{colour, 1.0f, static_cast<float>(t), 2};
  const int16_t baseline = state->baseline;
  // The helpers read the baseline from the state, so the offset is applied there. Clamping matters
  // because 32760 + 20 would otherwise wrap to a negative coordinate in 16 bits; here it becomes
  // 32767.
  state->baseline = static_cast<int16_t>(std::clamp(baseline + baselineOffset, -32768, 32767));
  // The branch is empty because the call itself draws; a true result means the glyph is done and
  // the fallbacks below are skipped.
  if (Symbols().DrawLineSymbol(state, code, size, descent)) {
  } else if (code == kSymbolCodeParallel) {
    DrawParallelSign(state, size * 7 / 8);
  } else if (const char16_t ch = SymbolCodeToChar(code); ch != 0 && ch != 0xFFFF) {
    TextMetricsInfo metrics;
    dc->GetTextMetrics(&metrics);
    dc->SetTextColor(colour);
    DrawTextRun(nullptr, state, &ch, 1, metrics.ascent, metrics.descent);
  } else {
    dc->SelectObject(MakeFontObject(CreateStyleFontInSymbolFace(state->style), true));
    TextMetricsInfo metrics;
    dc->GetTextMetrics(&metrics);
    dc->SetTextColor(colour);
    // TextOut is given the top of the text, so the ascent comes off the baseline: baseline 100
    // with ascent 12 starts at 88.
    dc->TextOut(state->x, state->baseline - metrics.ascent, CodeByte(code));
  }
  state->baseline = baseline;
  dc->RestoreDC(saved);
}

void DrawParallelSign(TextDrawState* state, int32_t width) {
  DeviceContext* dc = Dc(state);
  if (dc == nullptr) return;
  const int32_t t = StrokeWidthOf(state);
  // With width 32 and t = 1 the strokes stand at x + 8 and x + 20, and run from 1 above the
  // baseline up to 30 above it.
  const int32_t x1 = state->x + t + width * 7 / 32;
  const int32_t x2 = state->x + width * 7 / 8 - t - width * 7 / 32;
  const int32_t y0 = state->baseline - (t + 1) / 2;
  const int32_t y1 = y0 + 3 * t - width;
  const PaintResourceHandle brush = dc->SelectObject(StockNullBrush());
  dc->MoveTo(x1, y0);
  dc->LineTo(x1, y1);
  dc->MoveTo(x2, y0);
  dc->LineTo(x2, y1);
  dc->SelectObject(brush);
}

void DrawArcMark(const ShortRect& rect, TextDrawState* state, double penWidth) {
  DeviceContext* dc = Dc(state);
  if (dc == nullptr) return;
  SetTextPenWidth(state, penWidth);
  // The factor is about (1 - cos 45°) / 2, so in a square box the two points lie on the circle at
  // 45 degrees either side of the top. A box 100 wide gives an inset of 14.
  const int32_t d = static_cast<int32_t>((rect.right - rect.left) * 0.1464461);
  dc->Arc(rect, QPoint(rect.right - d, rect.top + d), QPoint(rect.left + d, rect.top + d));
}

void DrawShallowArcMark(const ShortRect& rect, TextDrawState* state, double penWidth, bool flag) {
  DeviceContext* dc = Dc(state);
  if (dc == nullptr) return;
  SetTextPenWidth(state, penWidth);
  const int32_t w = rect.right - rect.left;
  // The factor is (1 - cos 30°) / 2, and a quarter of the width is the matching height, so in a
  // square box the points lie 30 degrees above and below the middle. Width 100 gives d = 6 and h =
  // 25.
  const int32_t d = static_cast<int32_t>(w * 0.066987298);
  const int32_t h = w / 4;
  const ShortRect& box = rect;
  // The flag picks the left side of the box, otherwise the right. The order of the two points
  // matters: swapping them would select the rest of the ellipse.
  if (flag) {
    dc->Arc(box, QPoint(rect.left + d, rect.top + h), QPoint(rect.left + d, rect.bottom - h));
  } else {
    dc->Arc(box, QPoint(rect.right - d, rect.bottom - h), QPoint(rect.right - d, rect.top + h));
  }
}

void DrawCaretMark(const ShortRect& rect, TextDrawState* state, double penWidth) {
  DeviceContext* dc = Dc(state);
  if (dc == nullptr) return;
  SetTextPenWidth(state, penWidth);
  const int32_t h = (rect.bottom - rect.top) / 4;
  const int32_t centre = (rect.left + rect.right) / 2;
  // Below a height of 4 the quarter is 0 and the inner point would fall on the peak, so an open
  // line replaces the polygon.
  if (h <= 0) {
    const QPoint points[] = {
        {rect.left, rect.bottom}, {centre, rect.top}, {rect.right, rect.bottom}};
    dc->Polyline(points, 3);
    return;
  }
  // The fourth point lies a quarter of the height under the peak, so the arms thin out from the
  // middle to a point at each foot.
  const QPoint points[] = {{rect.left, rect.bottom},
                           {centre, rect.top},
                           {rect.right, rect.bottom},
                           {centre, rect.top + h}};
  const PaintResourceHandle brush = dc->SelectObject(MakeSolidBrush(Rgb(0, 0, 0)));
  dc->Polygon(points, 4);
  dc->SelectObject(brush);
}

void DrawArrowMark(const ArrowLine& line, TextDrawState* state, double penWidth, bool headAtStart,
                   bool headAtEnd) {
  DeviceContext* dc = Dc(state);
  if (dc == nullptr) return;
  SetTextPenWidth(state, penWidth);
  // The head size is the whole part of the pen width, held to 1 to 1000. A NaN or infinite width
  // becomes 1, as converting it to an integer would be undefined.
  const int32_t s = std::max(
      1, std::isfinite(penWidth) ? static_cast<int32_t>(std::clamp(penWidth, 0.0, 1000.0)) : 1);
  int32_t y = line.y;
  // Lowers the shaft so that the heads' upper tips stay below the given y. With s = 2 the shaft is
  // 5 lower, with tips at 1 and 9 below y.
  if (headAtStart || headAtEnd) y = y + 3 * s - s / 2;
  dc->MoveTo(line.x1, y);
  dc->LineTo(line.x2, y);
  // Where LineTo leaves out its end point, as in GDI, this step back paints the pixel at x2.
  dc->LineTo(line.x2 - 1, y);
  if (headAtStart) {
    dc->MoveTo(line.x1 + 2 * s, y - 2 * s);
    dc->LineTo(line.x1, y);
    dc->MoveTo(line.x1 + 2 * s, y + 2 * s);
    dc->LineTo(line.x1, y);
  }
  if (headAtEnd) {
    dc->MoveTo(line.x2 - 2 * s, y - 2 * s);
    dc->LineTo(line.x2, y);
    dc->MoveTo(line.x2 - 2 * s, y + 2 * s);
    dc->LineTo(line.x2, y);
  }
}

}  // namespace vel
