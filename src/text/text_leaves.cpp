// Runs, empty nodes, symbols, choices, style wrappers and custom nodes:
// their measure, draw, edges and hit rules, the decorations of the O
// attribute, the line-drawn symbols, and the drawing layer's hooks.
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "engine/services/modules.h"
#include "render/colors.h"
#include "render/font_fallback.h"
#include "render/output_state.h"
#include "render/style_fonts.h"
#include "render/text_fills.h"
#include "render/text_marks.h"
#include "render/text_painter.h"
#include "render/text_runs.h"
#include "text/captions_draw.h"
#include "text/font_table.h"
#include "text/font_table_qt.h"
#include "text/symbol_table.h"
#include "text/text_layout.h"
#include "text/text_layout_internal.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

// Null when there is no state, context or device, so every caller has to test the result before
// drawing.
DeviceContext* Dc(TextDrawState* state) {
  return state != nullptr && state->context != nullptr ? state->context->hdc : nullptr;
}

// Reads the context's background without a test, so callers obtain a device or painter through Dc
// first.
ColorRef TextColour(const TextDrawState* state) {
  return TextColourOfStyle(state->style, state->context->background, state->opacity);
}

// Room for the lean of slanted text past its advance: a font ascent of 16 gives 3 pixels, and a
// slant below 2 gives none.
int32_t Overhang(const TextStyle& style, int32_t fontAscent) {
  return style.slant >= 2 ? fontAscent / 8 + 1 : 0;
}

// Both edges of a run or symbol are text-like at offset 0. The text ascent is reported without
// decoration height, so a decorated run does not shift the structures beside it in a row.
int32_t TextEdge(TextNode* node, bool, int32_t* ascent, int32_t* offset) {
  *ascent = node->textAscent;
  *offset = 0;
  return 1;
}

// Hit rule for nodes that count as one caret step: with width 10, x = 5 still answers 0 and x = 6
// answers 1.
int32_t HalfWidth(TextNode* node, TextDrawState*, int32_t x, int32_t, TextNode** hit) {
  *hit = node;
  return x * 2 > node->width ? 1 : 0;
}

// --- runs, empty nodes, extension placeholders ---

int32_t MeasureRun(TextNode* node, TextDrawState* state) {
  TextRunNode* run = AsRun(node);
  const TextMetricsInfo m = GetTextMetricsOf(state->context);
  if (node->type == TextNodeKind::Run && run->chars != nullptr && run->length > 0) {
    int32_t width = 0;
    // The widths go into the node's measureCache, which DrawRun and RunCaretFromPoint pass on
    // later, so measuring comes before both.
    MeasureTextRunWidths(state, &run->measureCache, run->chars, run->length, &width);
    // Decoration height is added to the full ascent only, rounded up so that a fraction of a pixel
    // still gets room. At font size 13, decoration 3 needs 5 * 1 + 2 = 7 more pixels.
    const auto extra = static_cast<int32_t>(std::ceil(DecorationHeight(state->style, width)));
    return SetTextGeometry(node, width, Overhang(state->style, m.ascent), m.ascent,
                           m.ascent + extra, m.descent, run->length);
  }
  // A node without characters keeps the height of its font, so a row that holds nothing else still
  // has the height of a line.
  return SetTextGeometry(node, 0, 0, m.ascent, m.ascent, m.descent, 0);
}

void DrawRun(TextNode* node, TextDrawState* state) {
  TextRunNode* run = AsRun(node);
  if (node->type == TextNodeKind::Run && run->chars != nullptr && run->length > 0) {
    // The glyphs are placed by the text ascent; the full ascent would include the room kept for
    // the decoration.
    DrawTextRun(&run->measureCache, state, run->chars, run->length, node->textAscent,
                node->descent);
  }
  if (state->style.decoration > 1) DrawDecoration(node, state);
}

int32_t RunCaretFromPoint(TextNode* node, TextDrawState* state, int32_t x, int32_t,
                          TextNode** hit) {
  *hit = node;
  TextRunNode* run = AsRun(node);
  if (node->type != TextNodeKind::Run || run->chars == nullptr || run->length <= 0) return 0;
  int32_t count = 0;
  int32_t split = 0;
  FitTextRun(&run->measureCache, state, run->chars, run->length, x, &count, &split);
  return std::clamp(count, 0, run->length);
}

// --- symbols ---

int32_t SymbolWidth(TextDrawState* state, int32_t code, int32_t a) {
  int32_t width = 0;
  // The line-drawn symbols take their width from the font ascent by formula; other codes are
  // measured as glyphs.
  if (SpecialSymbolWidth(code, a, &width) != 0) return width;
  return MeasureSymbolGlyph(state, code, a);
}

int32_t MeasureSymbol(TextNode* node, TextDrawState* state) {
  const TextMetricsInfo m = GetTextMetricsOf(state->context);
  const int32_t width = SymbolWidth(state, SymbolCodeOf(node), m.ascent);
  const auto extra = static_cast<int32_t>(std::ceil(DecorationHeight(state->style, width)));
  return SetTextGeometry(node, width, Overhang(state->style, m.ascent), m.ascent, m.ascent + extra,
                         m.descent, 1);
}

void DrawSymbol(TextNode* node, TextDrawState* state) {
  DrawSymbolGlyph(state, SymbolCodeOf(node), 0, node->textAscent, node->descent);
  if (state->style.decoration > 1) DrawDecoration(node, state);
}

// --- choices ---

void MarkAllForMeasuring(TextNode* node) {
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) MarkAllForMeasuring(c);
  node->layoutState = kLayoutDirty;
}

int32_t ChoiceEdge(TextNode* node, bool left, int32_t* ascent, int32_t* offset) {
  TextNode* chosen = ChoiceChosen(node, nullptr);
  if (chosen == nullptr) {
    *ascent = 0;
    *offset = 0;
    // With no entry chosen the choice is text-like and has no height, which matches the zero
    // geometry MeasureChoice stores.
    return 1;
  }
  return TextLayoutOpsOf(chosen->type).edgeClass(chosen, left, ascent, offset);
}

// Lays out the chosen entry only. The others stay flagged with needsLayout, and DrawChoice lays
// one out if it has become the chosen entry by then.
int32_t MeasureChoice(TextNode* node, TextDrawState* state) {
  TextChoiceNode* c = AsChoice(node);
  for (int32_t i = 0; i < c->count; ++i) c->entries[i].needsLayout = 1;
  int32_t index = 0;
  TextNode* chosen = ChoiceChosen(node, &index);
  if (chosen == nullptr) return SetTextGeometry(node, 0, 0, 0, 0, 0, 0);
  MarkAllForMeasuring(chosen);
  LayoutTextPass(chosen, state);
  // ChoiceChosen counts entries from 1, hence the index - 1.
  c->entries[index - 1].needsLayout = 0;
  chosen->x = 0;
  chosen->y = 0;
  // The size is the chosen entry's, but the choice is a single caret step however long that entry
  // is.
  return SetTextGeometry(node, chosen->width, chosen->overhang, chosen->textAscent, chosen->ascent,
                         chosen->descent, 1);
}

void DrawChoice(TextNode* node, TextDrawState* state) {
  TextChoiceNode* c = AsChoice(node);
  int32_t index = 0;
  TextNode* chosen = ChoiceChosen(node, &index);
  if (chosen == nullptr) return;
  if (c->entries[index - 1].needsLayout != 0 || chosen->layoutState != kLayoutMeasured) {
    MarkAllForMeasuring(chosen);
    // Drawing already runs inside an open text level with the style selected, so the pass can be
    // called directly, without LayoutText.
    LayoutTextPass(chosen, state);
    c->entries[index - 1].needsLayout = 0;
  }
  TextLayoutOpsOf(chosen->type).draw(chosen, state);
}

// --- style wrappers ---

int32_t StyleEdge(TextNode* node, bool left, int32_t* ascent, int32_t* offset) {
  TextNode* child = left ? node->firstChild : LastTextChild(node);
  if (child == nullptr) {
    *ascent = node->textAscent;
    *offset = 0;
    return 1;
  }
  const int32_t cls = TextLayoutOpsOf(child->type).edgeClass(child, left, ascent, offset);
  // As in RowEdge, the last child's y is added so that an enclosing row goes on at the level where
  // the wrapper's content ended.
  if (!left) *offset += child->y;
  return cls;
}

int32_t MeasureStyle(TextNode* node, TextDrawState*) {
  // The children were measured before this in the wrapper's child style, so their size is simply
  // taken over; an empty wrapper gets zero geometry.
  return TakeChildGeometry(node, node->firstChild);
}

// The wrapper's style reaches the children as their child style.
void DrawStyle(TextNode* node, TextDrawState* state) {
  DrawTextChildren(node, state);
}

// --- custom nodes ---

int32_t CustomEdge(TextNode* node, bool left, int32_t* ascent, int32_t* offset) {
  const TextCustomNode* c = AsCustom(node);
  *ascent = node->textAscent;
  *offset = 0;
  // Each side has its own class, so a custom node can meet text on one side and act as a structure
  // on the other.
  return left ? c->leftEdge : c->rightEdge;
}

int32_t MeasureCustom(TextNode* node, TextDrawState* state) {
  TextCustomNode* c = AsCustom(node);
  // Without a measure function the node reports a change, which makes its parent measure again.
  int32_t changed = 1;
  if (c->measure != nullptr) changed = c->measure(c, state);
  // Set after the callback and overriding its value, because HalfWidth answers only 0 or 1 for a
  // custom node.
  node->caretLength = 1;
  return changed;
}

void DrawCustom(TextNode* node, TextDrawState* state) {
  TextCustomNode* c = AsCustom(node);
  if (c->draw != nullptr) c->draw(c, state);
}

// The default drawing of custom nodes: a square of 50 pixels standing on the baseline, whatever
// size the node was measured with.
void OutlineSquare(TextCustomNode*, TextDrawState* state) {
  DeviceContext* dc = Dc(state);
  if (dc == nullptr) return;
  const int32_t saved = dc->SaveDC();
  SelectTextPen(state, 1);
  dc->SelectObject(StockNullBrush());
  dc->Rectangle(
      ShortRect::FromEdges(state->x, state->baseline - 50, state->x + 50, state->baseline));
  dc->RestoreDC(saved);
}

// The framed box of measurement values: content at (5, 0), 5 pixels left
// and right of it, 3 above and below. Words 1..3 keep the content's last
// width, ascent and descent for while the content is not shown.
int32_t MeasureFramedBox(TextCustomNode* node, TextDrawState*) {
  const TextNode* content = node->firstChild;
  // Bit 0 of word 0 means the content is not shown. The saved words are then left alone, so the
  // box keeps its last size.
  if ((node->data[0] & 1) == 0 && content != nullptr) {
    // The overhang is counted into the width so that slanted content ends inside the frame; the
    // box itself reports none. Content of width 40, overhang 2, ascent 12 and descent 4 gives a
    // box of width 52, ascent 15 and descent 7.
    node->data[1] = content->width + content->overhang;
    node->data[2] = content->ascent;
    node->data[3] = content->descent;
  }
  if (content != nullptr) {
    node->firstChild->x = kFramedBoxMarginX;
    node->firstChild->y = 0;
  }
  const auto width = static_cast<int32_t>(node->data[1]);
  const auto ascent = static_cast<int32_t>(node->data[2]);
  const auto descent = static_cast<int32_t>(node->data[3]);
  const int32_t textAscent = content != nullptr ? content->textAscent : ascent;
  return SetTextGeometry(node, width + 2 * kFramedBoxMarginX, 0, textAscent + kFramedBoxMarginY,
                         ascent + kFramedBoxMarginY, descent + kFramedBoxMarginY, 1);
}

void DrawFramedBox(TextCustomNode* node, TextDrawState* state) {
  if ((node->data[0] & 1) == 0) DrawTextChildren(node, state);
  DeviceContext* dc = Dc(state);
  QPainter* p = dc != nullptr ? dc->Prepared(false) : nullptr;
  if (p == nullptr) return;
  p->save();
  p->setRenderHint(QPainter::Antialiasing, true);
  QPen pen(ToQColor(TextColour(state)));
  pen.setWidthF(1.5);
  pen.setJoinStyle(Qt::MiterJoin);
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  const double top = state->baseline - node->ascent;
  // The rectangle is inset by half the 1.5 pixel pen, so the stroke stays inside the node's box:
  // at width 52 the line is centred on 0.75 and 51.25 and covers 0 to 52.
  p->drawRect(
      QRectF(state->x + 0.75, top + 0.75, node->width - 1.5, node->ascent + node->descent - 1.5));
  p->restore();
}

// --- drawing-layer hooks ---

char16_t CodeToChar(int32_t code) {
  const char16_t ch = SymbolCodeToUnicode(code);
  // The table's marker for a missing symbol is turned into 0 for the drawing layer.
  return ch == kNoSymbolChar ? 0 : ch;
}

int32_t CellWidth(int32_t size) {
  int32_t bearing = 0;
  // The cell plus its bearing on both sides: size 32 gives 16 + 2 * 1 = 18.
  return GetSymbolCellMetrics(size, &bearing) + 2 * bearing;
}

bool DrawLineSymbol(TextDrawState* state, int32_t code, int32_t size, int32_t descent) {
  return DrawSpecialSymbolGlyph(state, size, code, descent, state->x, state->baseline) != 0;
}

double OutputScale() {
  const OutputState& o = CurrentOutputState();
  // A scale of 0 tells the drawing layer that no output is active.
  return o.active != 0 ? o.scale : 0.0;
}

int32_t FindFaceInTable(const QString& family) {
  const int32_t index = FindFontFace(std::u16string(
      reinterpret_cast<const char16_t*>(family.utf16()), static_cast<size_t>(family.size())));
  // Index 0 is treated as not found too, so a positive index or -1 comes back.
  return index > 0 ? index : -1;
}

// The font table's faces and symbols, for the drawing layer.
class FontTableFaces final : public TextFaces {
 public:
  QFont FontForStyle(const TextStyle& style) override { return FontForTextStyle(style); }
  QFont SymbolFont(const TextStyle& style) override { return SymbolFaceFontForStyle(style); }
  int32_t FindFace(const QString& family) override { return FindFaceInTable(family); }
  int32_t PixelSize(const TextStyle& style) override {
    const int32_t pixels = FontForTextStyle(style).pixelSize();
    // QFont answers -1 when its size was set in points; the base class then supplies the size.
    return pixels > 0 ? pixels : TextFaces::PixelSize(style);
  }
  char16_t SymbolChar(int32_t code) override { return CodeToChar(code); }
  int32_t CellWidth(int32_t size, const TextStyle& /*style*/) override {
    // The qualifier is needed: the bare name would find this member, which hides the free
    // function.
    return vel::CellWidth(size);
  }
  bool DrawLineSymbol(TextDrawState* state, int32_t code, int32_t size, int32_t descent) override {
    return vel::DrawLineSymbol(state, code, size, descent);
  }
};

// Tick labels, table cells and the texts of boxes, for the drawing layer.
class FormattedTextPainter final : public TextPainter {
 public:
  void PaintTickLabel(RenderContext* context, TextNode* node, const TextStyle& style, int32_t x,
                      int32_t baseline, float opacity, const ShortRect* clip) override {
    DrawTextNodeAt(context, node, style, x, baseline, opacity, clip);
  }
  void PaintTableCell(RenderContext* context, TextNode* node, const TextStyle& style, int32_t x,
                      int32_t baseline, float opacity, const ShortRect* clip) override {
    DrawTextNodeAt(context, node, style, x, baseline, opacity, clip);
  }
  void PaintCaption(GObj* obj, RenderContext* context, float opacity,
                    const ShortRect& clip) override {
    DrawCaption(obj, context, opacity, clip);
  }
};

}  // namespace

const TextLayoutOps kRunLayout = {TextEdge, MeasureRun, DrawRun, RunCaretFromPoint};
// The slots are in the order edge, measure, draw, caret. Symbols, choices and custom nodes use
// HalfWidth because they count as one caret step, while style wrappers pass the point on to a
// child.
const TextLayoutOps kSymbolLayout = {TextEdge, MeasureSymbol, DrawSymbol, HalfWidth};
const TextLayoutOps kChoiceLayout = {ChoiceEdge, MeasureChoice, DrawChoice, HalfWidth};
const TextLayoutOps kStyleLayout = {StyleEdge, MeasureStyle, DrawStyle, TextChildUnderX};
const TextLayoutOps kCustomLayout = {CustomEdge, MeasureCustom, DrawCustom, HalfWidth};

// The height MeasureRun and MeasureSymbol reserve for what DrawDecoration draws, so the two
// functions must change together. Sizes scale with the font: r is 1 at size 13 and 2 at size 26.
double DecorationHeight(const TextStyle& style, int32_t width) {
  const double r = TextStyleFontSize(style) / 13.0;
  switch (style.decoration) {
    case 2:
      return r;
    case 3:
    case 4:
      return 5 * r + 2;
    case 5:
      // The factor is (sqrt(2) - 1) / 2, the rise of a quarter circle over a chord as wide as the
      // text: about 20.7 for width 100.
      return r + width * 0.20710678;
    case 6:
      return r + width / 4.0;
    default:
      return 0.0;
  }
}

void DrawDecoration(TextNode* node, TextDrawState* state) {
  const int32_t o = state->style.decoration;
  if (o < 2 || o > 6) return;
  const double r = TextStyleFontSize(state->style) / 13.0;
  const int32_t w = node->width;
  int32_t x = state->x;
  // Slanted text leans right at the top, so the mark moves along by a ninth of the ascent, 3
  // pixels for an ascent of 27.
  if (state->style.slant == 2) x += node->ascent / 9;
  // The full ascent includes the decoration's height, so the mark starts above the glyphs.
  const int32_t top = state->baseline - node->ascent;
  if (o <= 4) {
    const ArrowLine line{ClampPen(x), ClampPen(top + 1), ClampPen(x + w - 1)};
    // The two flags are both false for decoration 2, false and true for 3, and both true for 4.
    DrawArrowMark(line, state, r, o == 4, o >= 3);
  } else if (o == 5) {
    // A circle of diameter w * sqrt(2) has a quarter arc whose chord is w. The square is centred
    // over the text: for w = 100 and x = 0 it starts at -20 and is 141 wide.
    const double d = w * 1.414213562731;
    const auto left = static_cast<int32_t>(x + (w - d) / 2);
    const auto size = static_cast<int32_t>(d);
    DrawArcMark(
        ShortRect{ClampPen(left), ClampPen(top), ClampPen(left + size), ClampPen(top + size)},
        state, r);
  } else {
    // Text narrower than its ascent takes a third of the ascent, so the mark does not become too
    // flat: width 20 with ascent 30 gives 10, where a quarter of the width would give 5.
    const int32_t h = w < node->ascent ? node->ascent / 3 : w / 4;
    DrawCaretMark(ShortRect{ClampPen(x), ClampPen(top), ClampPen(x + w), ClampPen(top + h)}, state,
                  r);
  }
}

int32_t SpecialSymbolWidth(int32_t code, int32_t size, int32_t* width) {
  int32_t w = 0;
  if (code == kSymbolCircleDot || code == kSymbolTriangle) {
    w = size;
  } else if (code == kSymbolDash) {
    int32_t bearing = 0;
    w = GetSymbolCellMetrics(size, &bearing) + 2 * bearing;
  } else {
    // For other codes *width stays untouched, and SymbolWidth goes on to measure a glyph.
    return 0;
  }
  if (width != nullptr) *width = w;
  return 1;
}

int32_t GetSymbolCellMetrics(int32_t size, int32_t* sideBearing) {
  if (sideBearing != nullptr) *sideBearing = size / 32;
  // Adding 1 before halving rounds odd sizes up: 15 gives 8.
  return (size + 1) / 2;
}

int32_t DrawSpecialSymbolGlyph(TextDrawState* state, int32_t size, int32_t code, int32_t descent,
                               int32_t x, int32_t y) {
  if (code != kSymbolCircleDot && code != kSymbolTriangle && code != kSymbolDash) return 0;
  DeviceContext* dc = Dc(state);
  // The code is one of the line-drawn ones, so the answer is 1 even when there is no device to
  // draw on.
  if (dc == nullptr) return 1;
  const int32_t s = size;
  // The pen grows with the symbol, 3 pixels at size 32, and the added 1 keeps it from vanishing at
  // small sizes.
  const int32_t p = s / 16 + 1;
  const ColorRef colour = TextColour(state);
  const int32_t saved = dc->SaveDC();
  dc->SelectObject(MakeSolidPen(p, colour));
  dc->SelectObject(StockNullBrush());
  if (code == kSymbolCircleDot) {
    // The radius leaves room for the pen, and the centre lies one radius above the baseline, so
    // the circle's line rests on it. At size 32 the radius is 13, centred at (x + 16, y - 13).
    const int32_t r = s / 2 - p;
    const int32_t cx = x + s / 2;
    const int32_t cy = y - (s / 2 - p);
    // Equal start and end points stand for the full circle, as in the Windows Arc call.
    dc->Arc(ShortRect::FromEdges(cx - r, cy - r, cx + r, cy + r), QPoint(cx + r, cy),
            QPoint(cx + r, cy));
    QPoint dot[12];
    // The dot is a filled polygon of twelve points, 30 degrees apart, at a distance of one pen
    // width from the centre.
    for (int32_t i = 0; i < 12; ++i) {
      const double a = i * 3.1415926535898 / 6;
      dot[i] = QPoint(cx + static_cast<int32_t>(std::lround(p * std::cos(a))),
                      cy + static_cast<int32_t>(std::lround(p * std::sin(a))));
    }
    dc->SelectObject(MakeSolidBrush(colour));
    dc->Polygon(dot, 12);
  } else if (code == kSymbolTriangle) {
    // The base is raised by half the pen and one pixel more, which keeps the stroke above the
    // baseline. At size 32 it lies at y - 2, running from x + 3 to x + 26, with the tip at y - 25.
    const int32_t base = y - (p / 2 + 1);
    const int32_t left = x + p;
    const int32_t w = s - 3 * p;
    // A polyline does not close itself, so the first point is repeated at the end.
    const QPoint points[] = {
        {left, base}, {left + w, base}, {left + w / 2, base - w}, {left, base}};
    dc->Polyline(points, 4);
  } else {
    const int32_t left = x + s / 32;
    // A larger descent moves the bar down. At size 32 with descent 8 the sum is 16 - 2.25 - 1.5 =
    // 12.25, so the bar covers y - 12 to y - 9.
    const auto top = y - static_cast<int32_t>(std::floor(s / 2.0 - descent * 0.28125 - p / 2.0));
    dc->FillRect(ShortRect::FromEdges(left, top, left + (s + 1) / 2, top + p), colour);
  }
  // Puts back the pen and brush that were selected before the symbol.
  dc->RestoreDC(saved);
  return 1;
}

QFont TextFontForStyle(const TextStyle& style) {
  return FontForTextStyle(style);
}

void InstallTextDrawing(Modules& modules) {
  modules.Hooks<GlyphQueryHook>().Install({&QueryPlatformGlyphs});
  // The font table has to exist before its symbol entry is looked up further down.
  EnsureFontTable();
  // The services are given pointers to these objects, so they are static and outlive this call.
  static FontTableFaces faces;
  modules.Service<TextFaces>().Install(&faces);
  static FormattedTextPainter painter;
  modules.Service<TextPainter>().Install(&painter);
  // The Symbol face first, then the faces for CJK text and the rest.
  const std::u16string& symbol = FontTableEntryForFont(SymbolFaceIndex() + 1).drawFace;
  // When the symbol entry names no draw face, DejaVu Sans takes its place at the head of the list.
  SetFallbackFaces({symbol.empty()
                        ? QStringLiteral("DejaVu Sans")
                        : QString::fromUtf16(symbol.data(), static_cast<qsizetype>(symbol.size())),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Serif")});
  modules.Hooks<TextOutputScaleSource>().Install({OutputScale});
  CustomNodeDrawing drawing;
  drawing.defaultDraw = OutlineSquare;
  drawing.boxMeasure = MeasureFramedBox;
  drawing.boxDraw = DrawFramedBox;
  modules.Hooks<CustomNodeDrawing>().Install(drawing);
}

}  // namespace vel
