// Brackets, radicals, fractions and scripts: geometry, drawing, edges and
// hit rules. A missing part (the reader does not count children) measures,
// draws and hits as an empty one.
#include <algorithm>
#include <cmath>

#include "render/colors.h"
#include "render/output_state.h"
#include "render/style_fonts.h"
#include "render/text_fills.h"
#include "render/text_marks.h"
#include "text/text_layout_internal.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

constexpr int32_t kBarThickness = 1;
constexpr int32_t kBarMargin = 2;
constexpr int32_t kBarGap = 3;

// Child measurements copied by value, so the geometry code can add and compare them without
// testing for a null child each time.
struct Part {
  int32_t width = 0;
  int32_t overhang = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t textAscent = 0;
  int32_t carets = 0;
};

Part PartOf(const TextNode* node) {
  Part p;
  if (node != nullptr) {
    // Filled by position, so this order has to match the field order of Part; two swapped int32_t
    // values would still compile.
    p = Part{node->width,   node->overhang,   node->ascent,
             node->descent, node->textAscent, node->caretLength};
  }
  return p;
}

// Converts a pixel constant to the active output's scale. The floor of 1 keeps thin parts visible:
// at scale 0.2 a thickness of 1 rounds to 0 and comes back as 1. With no active output the value
// passes through unchanged.
int32_t Scaled(int32_t pixels) {
  const OutputState& o = CurrentOutputState();
  if (o.active == 0) return pixels;
  return std::max(1, static_cast<int32_t>(std::lround(pixels * o.scale)));
}

ColorRef TextColour(const TextDrawState* state) {
  return TextColourOfStyle(state->style, state->context->background, state->opacity);
}

void FillBox(TextDrawState* state, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Without a device context there is nothing to paint on, so the fill is skipped while callers
  // can still run their geometry.
  if (state->context->hdc == nullptr) return;
  state->context->hdc->FillRect(ShortRect::FromEdges(left, top, right, bottom), TextColour(state));
}

// Clamps a point into a child's box and asks the child.
int32_t HitChild(TextNode* node, TextNode* child, TextDrawState* state, int32_t x, int32_t y,
                 TextNode** hit) {
  // The child is asked under its own style, so the style is swapped and selected first, then put
  // back and selected again. Leaving out either restore step would let the child's style leak into
  // the parent's later work.
  const TextStyle saved = state->style;
  state->style = ChildTextStyle(node, child, saved);
  SelectTextStyle(state);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; a child of width 0 yields x = 0.
  const int32_t cx = std::clamp(x - child->x, 0, std::max(0, child->width - 1));
  // Here y is relative to the child's baseline and negative above it, so the valid range runs from
  // -ascent to descent - 1.
  const int32_t cy =
      std::clamp(y - child->y, -child->ascent, std::max(-child->ascent, child->descent - 1));
  const int32_t index = TextLayoutOpsOf(child->type).caretFromPoint(child, state, cx, cy, hit);
  state->style = saved;
  SelectTextStyle(state);
  return index;
}

// --- brackets and the radical ---

char16_t OpenChar(TextNodeKind type) {
  return type == TextNodeKind::SquareBrackets ? u'[' : type == TextNodeKind::Braces ? u'{' : u'(';
}
char16_t CloseChar(TextNodeKind type) {
  return type == TextNodeKind::SquareBrackets ? u']' : type == TextNodeKind::Braces ? u'}' : u')';
}

// The pair of bracket glyphs stretched to a height: the style's font in
// the Symbol face with that character height.
QFont StretchedFont(const TextStyle& style, int32_t height) {
  QFont font = CreateStyleFontInSymbolFace(style);
  // The requested height comes from the content, so it is bounded to 1 through 2000 pixels: empty
  // content cannot ask for size 0, nor very tall content for an enormous font.
  font.setPixelSize(std::clamp(height, 1, 2000));
  return font;
}

struct SymbolPair {
  int32_t openWidth = 0;
  int32_t closeWidth = 0;
  int32_t ascent = 0;   // the font's ascent without internal leading
  int32_t descent = 0;  // the font's descent
  int32_t fullAscent = 0;
};

// MeasureSymbolPair: both widths and the stretched font's ascent and
// descent.
SymbolPair MeasureSymbolPair(DeviceContext* dc, const TextStyle& style, char16_t open,
                             char16_t close, int32_t size) {
  SymbolPair pair;
  const PaintResourceHandle previous = dc->SelectObject(MakeFontObject(StretchedFont(style, size)));
  dc->GetTextExtent(QString(QChar(open)), &pair.openWidth, nullptr);
  dc->GetTextExtent(QString(QChar(close)), &pair.closeWidth, nullptr);
  TextMetricsInfo m;
  dc->GetTextMetrics(&m);
  // The previous font goes back before returning, since the same device context serves the rest of
  // the measuring pass.
  dc->SelectObject(previous);
  // Internal leading is taken off so that the height compared with the content leaves out the
  // blank space above the glyphs.
  pair.ascent = m.ascent - m.internalLeading;
  pair.descent = m.descent;
  pair.fullAscent = m.ascent;
  return pair;
}

// DrawSymbolPair: the opening glyph at x, the closing one at x + gap, on
// the baseline.
void DrawSymbolPair(TextDrawState* state, char16_t open, char16_t close, int32_t size, int32_t x,
                    int32_t gap, int32_t baseline) {
  DeviceContext* dc = state->context->hdc;
  // SaveDC and RestoreDC bracket the font, text colour and background mode changes, so none of
  // them outlives this call.
  const int32_t saved = dc->SaveDC();
  dc->SelectObject(MakeFontObject(StretchedFont(state->style, size)));
  dc->SetTextColor(TextColour(state));
  dc->SetBkMode(kBkTransparent);
  TextMetricsInfo m;
  dc->GetTextMetrics(&m);
  // Subtracting the full ascent, internal leading included, turns the baseline into the top of the
  // character cell, where the text is placed.
  dc->TextOut(x, baseline - m.ascent, QString(QChar(open)));
  dc->TextOut(x + gap, baseline - m.ascent, QString(QChar(close)));
  dc->RestoreDC(saved);
}

// Brackets take the edge class, ascent and offset of their content, so neighbours space against
// what is inside. With no content they report class 1 at the node's own text ascent.
int32_t BracketEdge(TextNode* node, bool left, int32_t* ascent, int32_t* offset) {
  TextNode* c = node->firstChild;
  if (c == nullptr) {
    *ascent = node->textAscent;
    *offset = 0;
    return 1;
  }
  const int32_t cls = TextLayoutOpsOf(c->type).edgeClass(c, left, ascent, offset);
  if (!left) *offset += c->y;
  return cls;
}

// Chooses one of three forms and stores its sizes in the node for DrawBracket and
// BracketCaretFromPoint, so it has to run before them. Mode 0 is drawn with lines or boxes, mode 1
// with ordinary symbol glyphs, and mode 2 with a pair stretched to the content height.
int32_t MeasureBracket(TextNode* node, TextDrawState* state) {
  TextBracketNode* b = static_cast<TextBracketNode*>(node);
  const Part c = PartOf(node->firstChild);
  const int32_t a = c.ascent;
  const int32_t d = c.descent;
  const TextNodeKind type = node->type;
  int32_t ascent = a;
  int32_t descent = d;
  int32_t textAscent = c.textAscent;
  if (type == TextNodeKind::Radical || type == TextNodeKind::Bars) {
    b->mode = 0;
    // Stroke unit, about one eightieth of the content height, rounded and at least 1. For ascent
    // 70 and descent 30, t = 140 / 80 = 1, h = 102, strokeWidth = 122 / 40 = 3 and radicalGap =
    // 127 / 70 = 1.
    const int32_t t = std::max(1, (a + d + 40) / 80);
    const int32_t h = a + d + 2 * t;
    b->stroke = t;
    b->strokeWidth = std::max(1, (h + 20) / 40);
    b->radicalGap = std::max(1, (h + 25) / 70);
    b->totalHeight = h;
    if (type == TextNodeKind::Bars) {
      // Each bar has 2 * t of space on both sides, so with t = 1 and a stroke of 3 each side takes
      // 7 pixels.
      b->openWidth = b->closeWidth = b->strokeWidth + 4 * t;
      ascent = a + 2 * t;
      descent = d + 2 * t;
    } else {
      // The rising part of the sign is half as wide as h. DrawBracket recovers the same k by
      // subtracting radicalGap / 2 from totalHeight, so the two formulas must change together.
      const int32_t k = h / 2;
      b->openWidth = k + 2 * t;
      b->closeWidth = 2 * t;
      ascent = a + 2 * t + b->radicalGap;
      b->totalHeight = h + b->radicalGap / 2;
    }
    b->offset = b->openWidth;
  } else {
    const TextMetricsInfo m = GetTextMetricsOf(state->context);
    // Content with exactly the font's own ascent and descent counts as one plain line, and so does
    // no content at all; both use unstretched glyphs.
    const bool sameLine = node->firstChild == nullptr || (m.ascent == a && m.descent == d);
    b->mode = sameLine ? 1 : 2;
    DeviceContext* dc = state->context->hdc;
    if (b->mode == 1 || dc == nullptr) {
      // Both sides get the wider of the two glyph widths, so the content sits between equal
      // margins.
      b->offset = std::max(MeasureSymbolGlyph(state, OpenChar(type), m.ascent),
                           MeasureSymbolGlyph(state, CloseChar(type), m.ascent));
      textAscent = m.ascent;
      if (node->firstChild == nullptr) {
        ascent = m.ascent;
        descent = m.descent;
      }
    } else {
      const SymbolPair pair =
          MeasureSymbolPair(dc, state->style, OpenChar(type), CloseChar(type), a + d);
      b->offset = std::max(pair.openWidth, pair.closeWidth);
      b->glyphAscent = pair.ascent;
      b->glyphDescent = pair.descent;
      // Height by which the stretched pair exceeds the content. It is shared between top and
      // bottom, the odd pixel going below: e = 5 adds 2 to the ascent and 3 to the descent. When e
      // is not positive, the content's own extents stand.
      const int32_t e = b->glyphAscent + b->glyphDescent - a - d;
      if (e > 0) {
        ascent = a + e / 2;
        descent = d + (e - e / 2);
      }
      textAscent = ascent;
    }
    b->openWidth = b->closeWidth = b->offset;
  }
  if (node->firstChild != nullptr) {
    node->firstChild->x = ClampPen(b->offset);
    node->firstChild->y = 0;
  }
  // The two extra caret positions are those outside the brackets. Content with caret length 3
  // occupies 1 to 4, with 0 before the opening and 5 after the closing bracket.
  return SetTextGeometry(node, b->openWidth + c.width + b->closeWidth, 0, textAscent, ascent,
                         descent, c.carets + 2);
}

void DrawBracket(TextNode* node, TextDrawState* state) {
  TextBracketNode* b = static_cast<TextBracketNode*>(node);
  DrawTextChildren(node, state);
  DeviceContext* dc = state->context->hdc;
  if (dc == nullptr) return;
  const Part c = PartOf(node->firstChild);
  const int32_t x = state->x;
  const int32_t y = state->baseline;
  const int32_t t = b->stroke;
  switch (node->type) {
    case TextNodeKind::Bars: {
      const int32_t top = y - c.ascent - t;
      const int32_t bottom = y + c.descent + t;
      // The bar starts 2 * t inside the edge and reaches t beyond the content above and below,
      // leaving another t of the measured box free.
      FillBox(state, x + 2 * t, top, x + 2 * t + b->strokeWidth, bottom);
      const int32_t right = x + node->width - 2 * t;
      FillBox(state, right - b->strokeWidth, top, right, bottom);
      break;
    }
    case TextNodeKind::Radical: {
      const int32_t pen = (node->ascent + node->descent) / 50 + 1;
      SelectTextPen(state, pen);
      const int32_t k = (b->totalHeight - b->radicalGap / 2) / 2;
      const int32_t x0 = x + t;
      const int32_t top = y - node->ascent + t;
      const int32_t h = b->totalHeight;
      const int32_t bottom = top + h;
      // Five points trace the sign from left to right: a short flat lead-in, the drop to the low
      // point, the rise to the top, then the line over the content. The low point is lifted by the
      // pen width plus 1 to keep the thick stroke inside the box.
      const QPoint points[] = {{x0, bottom - h / 3},
                               {x0 + k / 4, bottom - h / 3},
                               {x0 + k / 2, bottom - pen - 1},
                               {x0 + k, top},
                               {x + node->width - t, top}};
      dc->Polyline(points, 5);
      break;
    }
    default: {
      if (b->mode == 1) {
        DrawSymbolGlyph(state, OpenChar(node->type), 0, node->textAscent, node->descent);
        // The pen is moved for the closing glyph and then restored, because the caller's state
        // must leave this method with its x unchanged.
        const int16_t saved = state->x;
        state->x = ClampPen(x + b->offset + c.width);
        DrawSymbolGlyph(state, CloseChar(node->type), 0, node->textAscent, node->descent);
        state->x = saved;
      } else {
        // The pair is centred on the content.
        const int32_t middle = y + (c.descent - c.ascent) / 2;
        // Puts the middle of the glyphs on the middle of the content. With content 30 up and 10
        // down and glyphs 40 up and 8 down, middle is y - 10 and baseline is y + 6, so the glyphs
        // span y - 34 to y + 14, exactly the measured box.
        const int32_t baseline = middle + (b->glyphAscent - b->glyphDescent) / 2;
        DrawSymbolPair(state, OpenChar(node->type), CloseChar(node->type), c.ascent + c.descent, x,
                       b->offset + c.width, baseline);
      }
      break;
    }
  }
}

int32_t BracketCaretFromPoint(TextNode* node, TextDrawState* state, int32_t x, int32_t y,
                              TextNode** hit) {
  const TextBracketNode* b = static_cast<const TextBracketNode*>(node);
  const Part c = PartOf(node->firstChild);
  const int32_t contentLeft = b->offset;
  if (x < contentLeft) {
    *hit = node;
    // The left half of the opening bracket gives the position before the node, the right half the
    // first position inside it.
    return x * 2 < contentLeft ? 0 : 1;
  }
  if (x >= contentLeft + c.width || node->firstChild == nullptr) {
    *hit = node;
    // Doubling both sides compares x with the middle of the closing bracket without losing half a
    // pixel. With offset 10, content 20 and total width 40, the switch from inside to outside
    // comes at x = 35.
    return x * 2 < contentLeft + c.width + node->width ? c.carets + 1 : c.carets + 2;
  }
  // Position 0 lies before the opening bracket, so the child's positions are shifted by 1.
  return 1 + HitChild(node, node->firstChild, state, x, y, hit);
}

// --- fractions ---

int32_t FractionEdge(TextNode* node, bool, int32_t* ascent, int32_t* offset) {
  *ascent = node->textAscent;
  *offset = 0;
  return 0;
}

// Stacks the two parts around a bar centred on the baseline and stores the bar's sizes for drawing
// and hit testing. With thickness 3, gap 3 and parts of ascent 10 and descent 4, the numerator's
// baseline is at -8, the denominator's at 15, the ascent is 18 and the descent 19.
int32_t MeasureFraction(TextNode* node, TextDrawState* state) {
  TextFractionNode* f = static_cast<TextFractionNode*>(node);
  TextNode* num = TextChildAt(node, 0);
  TextNode* den = TextChildAt(node, 1);
  const Part n = PartOf(num);
  const Part m = PartOf(den);
  const int32_t size = TextStyleFontSize(state->style);
  // The font size already includes the output scale, so size / 12 is not scaled again; the fixed
  // thickness for small text is. Size 36 gives a bar of 3.
  f->barThickness = size < 25 ? Scaled(kBarThickness) : size / 12;
  f->barMargin = Scaled(kBarMargin);
  f->barGap = Scaled(kBarGap);
  const int32_t thick = f->barThickness;
  const int32_t gap = f->barGap;
  const int32_t w = std::max(n.width + n.overhang, m.width + m.overhang);
  // The bar extends past the wider part by a thirty-second of its width, at least 2. For w = 64
  // with a margin of 2, the total is 64 + 4 + 4 = 72 and the bar covers 68 of it.
  f->barExtension = std::max(2, w / 32);
  const int32_t width = w + 2 * f->barMargin + 2 * f->barExtension;
  // An odd thickness puts its extra pixel below the baseline: thick / 2 counts above and (thick +
  // 1) / 2 below, which add up to the full bar.
  const int32_t ascent = n.descent + thick / 2 + n.ascent + gap;
  const int32_t descent = gap + (thick + 1) / 2 + m.ascent + m.descent;
  if (num != nullptr) {
    num->x = ClampPen((width - n.width) / 2);
    num->y = ClampPen(-(thick / 2) - n.descent - gap);
  }
  if (den != nullptr) {
    den->x = ClampPen((width - m.width) / 2);
    den->y = ClampPen((thick + 1) / 2 + m.ascent + gap);
  }
  // Caret positions run: 0 before, 1 to n + 1 in the numerator, n + 2 to n + m + 2 in the
  // denominator, and n + m + 3 after, with n and m the parts' caret lengths.
  return SetTextGeometry(node, width, 0, ascent, ascent, descent, n.carets + m.carets + 3);
}

void DrawFraction(TextNode* node, TextDrawState* state) {
  const TextFractionNode* f = static_cast<const TextFractionNode*>(node);
  DrawTextChildren(node, state);
  // Uses the same thick / 2 split as MeasureFraction; a different rounding would shift the bar
  // towards one part.
  const int32_t top = state->baseline - f->barThickness / 2;
  FillBox(state, state->x + f->barMargin, top, state->x + node->width - f->barMargin,
          top + f->barThickness);
}

int32_t FractionCaretFromPoint(TextNode* node, TextDrawState* state, int32_t x, int32_t y,
                               TextNode** hit) {
  const TextFractionNode* f = static_cast<const TextFractionNode*>(node);
  TextNode* num = TextChildAt(node, 0);
  TextNode* den = TextChildAt(node, 1);
  const int32_t n = num != nullptr ? num->caretLength : 0;
  const int32_t band = f->barThickness / 2 + f->barGap;
  // The bar and its gaps belong to neither part. Points on or above the baseline go to the end of
  // the numerator, those below it to the start of the denominator.
  if (y >= -band && y <= band) {
    *hit = node;
    return y <= 0 ? n + 1 : n + 2;
  }
  if (y < -band) {
    if (num == nullptr) {
      *hit = node;
      return 1;
    }
    return 1 + HitChild(node, num, state, x, y, hit);
  }
  if (den == nullptr) {
    *hit = node;
    return n + 2;
  }
  return n + 2 + HitChild(node, den, state, x, y, hit);
}

// --- scripts ---

int32_t ScriptEdge(TextNode* node, bool left, int32_t* ascent, int32_t* offset) {
  // Spacing follows the base alone; the script has no say in the edge class.
  TextNode* base = node->firstChild;
  if (base == nullptr) {
    *ascent = node->textAscent;
    *offset = 0;
    return 1;
  }
  return TextLayoutOpsOf(base->type).edgeClass(base, left, ascent, offset);
}

// Finds r, the height of the script's baseline above the base's; it is negative when the script
// sits lower. A missing script leaves the base's ascent and descent as they are.
int32_t MeasureScript(TextNode* node, TextDrawState*) {
  TextNode* baseNode = TextChildAt(node, 0);
  TextNode* scriptNode = TextChildAt(node, 1);
  const Part b = PartOf(baseNode);
  const Part s = PartOf(scriptNode);
  int32_t r = 0;
  if (node->type == TextNodeKind::Superscript) {
    // Starts at three sevenths of the base's ascent, then rises until the script's top reaches the
    // base's top and its descent stays above the baseline. Base ascent 21 and script 10 up, 3
    // down: r = 9, then 11.
    r = b.ascent * 3 / 7;
    if (s.ascent + r < b.ascent) r = b.ascent - s.ascent;
    if (r < s.descent) r = s.descent;
  } else {
    // The script's top starts at half the base's ascent and is lowered if its bottom would end
    // above the base's. Base 21 up, 5 down and script 10 up, 3 down: r = 0, then -2, so both
    // bottoms lie 5 below the baseline.
    r = b.ascent / 2 - s.ascent;
    if (r - s.descent > -b.descent) r = s.descent - b.descent;
  }
  if (baseNode != nullptr) {
    baseNode->x = 0;
    baseNode->y = 0;
  }
  if (scriptNode != nullptr) {
    scriptNode->x = ClampPen(b.width);
    scriptNode->y = ClampPen(-r);
  }
  const int32_t ascent = std::max(s.ascent + r, b.ascent);
  const int32_t descent = std::max(s.descent - r, b.descent);
  return SetTextGeometry(node, b.width + s.width, s.overhang, ascent, ascent, descent,
                         b.carets + s.carets + 2);
}

int32_t ScriptCaretFromPoint(TextNode* node, TextDrawState* state, int32_t x, int32_t y,
                             TextNode** hit) {
  TextNode* base = TextChildAt(node, 0);
  TextNode* script = TextChildAt(node, 1);
  const int32_t b = base != nullptr ? base->caretLength : 0;
  // Without a script, points beyond the base's right edge still go to the base, where HitChild
  // clamps them to its last column.
  if (base != nullptr && (x < base->width || script == nullptr)) {
    return HitChild(node, base, state, x, y, hit);
  }
  if (script == nullptr) {
    *hit = node;
    return 0;
  }
  // The base owns positions 0 to b, so the script's first position is b + 1, even when the base is
  // missing and b is 0.
  return b + 1 + HitChild(node, script, state, x, y, hit);
}

void DrawChildrenOnly(TextNode* node, TextDrawState* state) {
  DrawTextChildren(node, state);
}

}  // namespace

// Entries are positional: edge, measure, draw, hit. Drawing and hit testing read what measuring
// stored in the nodes.
const TextLayoutOps kBracketLayout = {BracketEdge, MeasureBracket, DrawBracket,
                                      BracketCaretFromPoint};
const TextLayoutOps kFractionLayout = {FractionEdge, MeasureFraction, DrawFraction,
                                       FractionCaretFromPoint};
const TextLayoutOps kScriptLayout = {ScriptEdge, MeasureScript, DrawChildrenOnly,
                                     ScriptCaretFromPoint};

}  // namespace vel
