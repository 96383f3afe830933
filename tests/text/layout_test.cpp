// Layout, drawing, fitting and hit testing of formatted text, and the text
// runs, symbols, choices and structures it stands on.
#include <gtest/gtest.h>

#include <cmath>

#include "layout_fixture.h"
#include "render/font_fallback.h"
#include "render/paint_resource.h"
#include "render/text_runs.h"
#include "text/symbol_table.h"
#include "text/text_node_types.h"
#include "text/text_references.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

using testing_text::BlackStyle;
using testing_text::LayoutFixture;
using testing_text::Parse;
using testing_text::Tree;
using testing_text::Write;

// Expected sizes are measured through the same dc and the same style as the layout, so the tests
// hold for the font at hand instead of fixed pixel counts. Only rules that do not depend on glyph
// shapes are written as plain numbers.
class TextLayoutTest : public LayoutFixture {
 protected:
  // Width and metrics of a text in the state's font, measured directly.
  int32_t Width(const QString& text, const TextStyle& style) {
    // The font that was selected before is put back after measuring, so that a measurement does
    // not change what the dc uses next.
    const PaintResourceHandle previous = dc.SelectObject(MakeFontObject(TextFontForStyle(style)));
    int32_t w = 0;
    dc.GetTextExtent(text, &w, nullptr);
    dc.SelectObject(previous);
    return w;
  }
  TextMetricsInfo Metrics(const TextStyle& style) {
    // Selects the style's font, reads its metrics and restores the previous font, in the same way
    // as Width.
    const PaintResourceHandle previous = dc.SelectObject(MakeFontObject(TextFontForStyle(style)));
    TextMetricsInfo m;
    dc.GetTextMetrics(&m);
    dc.SelectObject(previous);
    return m;
  }
};

TEST_F(TextLayoutTest, StyleFontsComeFromTheFontTableAtTheStyleSize) {
  TextStyle s = BlackStyle(20);
  QFont font = TextFontForStyle(s);
  EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans")) << "Arial's stand-in";
  EXPECT_EQ(font.pixelSize(), 20);
  // Qt must not swap in other faces by itself: SplitFontFallback picks them, and the width of a
  // run is the sum over its segments.
  EXPECT_EQ(font.styleStrategy() & QFont::NoFontMerging, QFont::NoFontMerging);
  s.sizeSteps = 1;
  // 20 x 0.64 is 12.8, which rounds to 13 pixels.
  EXPECT_EQ(TextFontForStyle(s).pixelSize(), 13) << "20 x 0.8 x 0.8";
  s.font = testing_text::FontOf(u"Times New Roman");
  // The value 2 switches an attribute on, for the weight as well as for the slant.
  s.weight = 2;
  s.slant = 2;
  font = TextFontForStyle(s);
  EXPECT_EQ(font.family(), QStringLiteral("Liberation Serif"));
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.italic());
  s = BlackStyle(20);
  s.font = 1;
  EXPECT_EQ(TextFontForStyle(s).family(), QStringLiteral("DejaVu Sans"))
      << "the default face, Tahoma's stand-in";
  s.font = 30000;
  EXPECT_EQ(TextFontForStyle(s).family(), QStringLiteral("DejaVu Sans")) << "P beyond the table";
}

TEST_F(TextLayoutTest, RunMeasuresWithItsFontMetrics) {
  Tree run = Laid(u"<T'Hello'>");
  const TextMetricsInfo m = Metrics(state.style);
  EXPECT_EQ(run->width, Width(QStringLiteral("Hello"), state.style));
  EXPECT_EQ(run->ascent, m.ascent);
  EXPECT_EQ(run->textAscent, m.ascent);
  EXPECT_EQ(run->descent, m.descent);
  EXPECT_EQ(run->caretLength, 5);
  EXPECT_EQ(run->overhang, 0);
  // An empty run is zero wide but keeps the font's full ascent and descent, so an empty place in a
  // formula does not collapse in height.
  Tree empty = Laid(u"<T''>");
  EXPECT_EQ(empty->width, 0);
  EXPECT_EQ(empty->ascent, m.ascent);
  EXPECT_EQ(empty->descent, m.descent);
  EXPECT_EQ(empty->caretLength, 0);
  Tree slanted = Laid(u"<SS2<T'Hello'>>");
  // The slanted run leans out to the right by an eighth of the ascent plus one: an ascent of 18
  // gives 18 / 8 + 1 = 3.
  EXPECT_EQ(slanted->overhang, m.ascent / 8 + 1);
}

TEST_F(TextLayoutTest, DecorationsRaiseTheAscent) {
  const TextMetricsInfo m = Metrics(state.style);
  // Decorations scale with the font size. At 20 the unit is about 1.54, so the bar adds ceil(1.54)
  // = 2 and the arrow ceil(7.69 + 2) = 10 pixels.
  const double r = 20 / 13.0;
  Tree bar = Laid(u"<SO2<T'MM'>>");
  EXPECT_EQ(bar->ascent, m.ascent + static_cast<int32_t>(std::ceil(r)));
  Tree arrow = Laid(u"<SO3<T'MM'>>");
  EXPECT_EQ(arrow->ascent, m.ascent + static_cast<int32_t>(std::ceil(5 * r + 2)));
  Tree arc = Laid(u"<SO5<T'MM'>>");
  const int32_t w = arc->width;
  // The arc's height grows with the width it spans: for a width of 30 it adds ceil(1.54 + 6.21) =
  // 8 pixels.
  EXPECT_EQ(arc->ascent, m.ascent + static_cast<int32_t>(std::ceil(r + w * 0.20710678)));
  // The decoration counts in ascent only. textAscent stays at the font's value, so the difference
  // of the two is the room the decoration takes.
  EXPECT_EQ(arc->textAscent, m.ascent);
}

TEST_F(TextLayoutTest, ArrowHeadsFollowTheDecoration) {
  struct Case {
    const char16_t* text;
    bool left;
    bool right;
  } cases[] = {{u"<SO2<T'MMMM'>>", false, false},
               {u"<SO3<T'MMMM'>>", false, true},
               {u"<SO4<T'MMMM'>>", true, true}};
  for (const Case& c : cases) {
    // The cases draw into one image, so the ink of the case before has to be wiped or it would be
    // counted again.
    image.fill(Qt::white);
    Tree t = Laid(c.text);
    DrawText(t.get(), &state, nullptr);
    // Between ascent and textAscent lies the decoration alone, so ink counted in that band is not
    // mixed with letters.
    const int top = state.baseline - t->ascent;
    const int text = state.baseline - t->textAscent;
    // A head spreads above and below the shaft near its end: more ink
    // there than along the bare shaft in the middle.
    const int middle = InkPixels(state.x + t->width / 2 - 2, top, state.x + t->width / 2 + 2, text);
    const int left = InkPixels(state.x, top, state.x + 4, text);
    const int right = InkPixels(state.x + t->width - 4, top, state.x + t->width, text);
    EXPECT_GT(middle, 0);
    EXPECT_EQ(left > middle, c.left) << left << " " << middle;
    EXPECT_EQ(right > middle, c.right) << right << " " << middle;
  }
}

TEST_F(TextLayoutTest, RowRaisesStructuresToTheMiddleOfTheText) {
  Tree row = Laid(u"<H<T'ab'></<T'1'><T'2'>><T'cd'>>");
  TextNode* before = row->firstChild;
  TextNode* fraction = before->next;
  TextNode* after = fraction->next;
  EXPECT_EQ(before->y, 0);
  // A negative y raises a child. With a textAscent of 19 the fraction goes up by 9.
  EXPECT_EQ(fraction->y, -(before->textAscent / 2));
  // Text after the fraction comes down again by half its own textAscent, so with equal fonts it is
  // back on the baseline: -9 + 9 = 0.
  EXPECT_EQ(after->y, -(before->textAscent / 2) + after->textAscent / 2);
  EXPECT_EQ(after->x, before->width + fraction->width);
  EXPECT_EQ(row->width, before->width + fraction->width + after->width);
  // The fraction counts 5 positions: one character in each part and three of its own, for the
  // steps into, between and out of the parts.
  EXPECT_EQ(row->caretLength, 2 + 5 + 2);
  EXPECT_EQ(row->ascent, std::max(before->ascent, fraction->ascent - fraction->y));
}

TEST_F(TextLayoutTest, LayoutMeasuresOnlyTheDirtyPath) {
  Tree row = Laid(u"<H<T'ab'><T'cd'>>");
  TextNode* first = row->firstChild;
  TextNode* second = first->next;
  const int32_t before = row->width;
  // The edit marks the run itself dirty and its parent only as having a dirty descendant. The
  // sibling keeps its measured state, and the next layout can leave it alone.
  SetRunText(second, u"cdef", 4);
  EXPECT_EQ(first->layoutState, kLayoutMeasured);
  EXPECT_EQ(row->layoutState, kLayoutDescendantDirty);
  LayoutText(&state, row.get());
  EXPECT_EQ(row->layoutState, kLayoutMeasured);
  EXPECT_GT(row->width, before);
  EXPECT_EQ(second->x, first->width);
}

TEST_F(TextLayoutTest, ClipTouchingTheBoxAtAnEdgeStillDraws) {
  Tree run = Laid(u"<T'MMM'>");
  const int16_t right = static_cast<int16_t>(state.x + run->width);
  // This clip begins exactly at the run's right edge, which still counts as touching. One pixel
  // further on, nothing at all is drawn.
  const ShortRect edge{right, 0, static_cast<int16_t>(right + 20), 79};
  DrawText(run.get(), &state, &edge);
  EXPECT_GT(InkPixels(state.x, 0, right, 80), 0);
  image.fill(Qt::white);
  const ShortRect beyond{static_cast<int16_t>(right + 1), 0, static_cast<int16_t>(right + 20), 79};
  DrawText(run.get(), &state, &beyond);
  EXPECT_EQ(InkPixels(0, 0, 240, 80), 0);
}

TEST_F(TextLayoutTest, ClipSkipsChildrenItMisses) {
  Tree row = Laid(u"<H<T'MMM'><T'MMM'>>");
  const int32_t split = state.x + row->firstChild->width;
  // The clip ends two pixels short of the second child, so that child is left out as a whole. The
  // ink check starts one pixel past the border between them.
  const ShortRect left{0, 0, static_cast<int16_t>(split - 2), 79};
  DrawText(row.get(), &state, &left);
  EXPECT_GT(InkPixels(0, 0, split, 80), 0);
  EXPECT_EQ(InkPixels(split + 1, 0, 240, 80), 0);
}

TEST_F(TextLayoutTest, FitToBoxShrinksBySizeSteps) {
  Tree run = Laid(u"<T'MMMMMMMM'>");
  const int32_t wide = run->width;
  // FitTextToBox writes the steps it took into the state's style, so it works on a copy and the
  // fixture's state keeps its size.
  TextDrawState s = state;
  EXPECT_EQ(FitTextToBox(run.get(), &s, 0, wide, 100), 1);
  EXPECT_EQ(s.style.sizeSteps, 0) << "a text that fits keeps its size";
  // The third argument limits how many steps may be taken. With 0 the text is tried once at its
  // present size, and the result 0 says that it did not fit.
  EXPECT_EQ(FitTextToBox(run.get(), &s, 0, wide / 2, 100), 0) << "0 steps tries once";
  EXPECT_EQ(s.style.sizeSteps, 0);
  // The exact number of steps is left open, since glyph widths do not scale evenly with the size.
  // After success the run itself is laid out at the size found, so its width can be compared with
  // the box.
  EXPECT_EQ(FitTextToBox(run.get(), &s, 6, wide * 6 / 10, 100), 1);
  EXPECT_GE(s.style.sizeSteps, 1);
  EXPECT_LE(run->width, wide * 6 / 10);
}

TEST_F(TextLayoutTest, CentreInBoxRoundsTowardZero) {
  Tree run = Laid(u"<T'M'>");
  TextDrawState s = state;
  // Seven spare pixels give x = 7 / 2 = 3. Vertically, an ascent of 19 and a descent of 5 in a
  // height of 41 give (41 - 24) / 2 + 19 = 27 for the baseline.
  CentreTextInBox(run->width + 7, 41, run.get(), &s);
  EXPECT_EQ(s.x, 3);
  EXPECT_EQ(s.baseline, (41 - run->ascent - run->descent) / 2 + run->ascent);
}

TEST_F(TextLayoutTest, HitOnASymbolByHalves) {
  Tree row = Laid(u"<H<!70><!70>>");
  TextNode* first = row->firstChild;
  int32_t caret = -1;
  // Two pixels left of the symbol's middle belong to the position before it, two pixels right of
  // it to the position after.
  CaretFromPoint(&state, row.get(), state.x + first->width / 2 - 2, state.baseline - 2, &caret);
  EXPECT_EQ(caret, 0);
  CaretFromPoint(&state, row.get(), state.x + first->width / 2 + 2, state.baseline - 2, &caret);
  EXPECT_EQ(caret, 1);
  CaretFromPoint(&state, row.get(), state.x + 1000, state.baseline, &caret);
  EXPECT_EQ(caret, 2) << "points are clamped into the text";
}

TEST_F(TextLayoutTest, HitInARunFindsTheNearestBoundary) {
  Tree run = Laid(u"<T'MMMM'>");
  const int32_t m = Width(QStringLiteral("M"), state.style);
  int32_t caret = -1;
  // For an M 16 pixels wide the point is at 42: the boundary at 48 is 6 away and the one at 32 is
  // 10 away, so the caret is 3. Four pixels further left the nearest boundary is 32.
  TextNode* hit = CaretFromPoint(&state, run.get(), state.x + m * 2 + m / 2 + 2, 30, &caret);
  EXPECT_EQ(hit, run.get());
  EXPECT_EQ(caret, 3);
  CaretFromPoint(&state, run.get(), state.x + m * 2 + m / 2 - 2, 30, &caret);
  EXPECT_EQ(caret, 2);
}

TEST_F(TextLayoutTest, HitInAFractionAndInABracket) {
  // Position 0 is before the fraction, 1 to 3 are in the numerator, 4 to 6 in the denominator and
  // 7 is after it. The ranges below allow any place inside a part, since only the part is in
  // question.
  Tree fraction = Laid(u"</<T'MM'><T'NN'>>");
  int32_t caret = -1;
  const int32_t middle = state.x + fraction->width / 2;
  CaretFromPoint(&state, fraction.get(), middle, state.baseline - fraction->ascent + 2, &caret);
  EXPECT_GE(caret, 1);
  EXPECT_LE(caret, 3);
  CaretFromPoint(&state, fraction.get(), middle, state.baseline + fraction->descent - 2, &caret);
  EXPECT_GE(caret, 4);
  EXPECT_LE(caret, 6);
  CaretFromPoint(&state, fraction.get(), middle, state.baseline, &caret);
  EXPECT_EQ(caret, 3) << "on the bar, on or above the baseline: the numerator's end";
  // Positions 0 and 4 are outside the bracket and 1 to 3 inside, so a hit on the opening or
  // closing sign lands outside the content.
  Tree bracket = Laid(u"<(<T'MM'>>");
  CaretFromPoint(&state, bracket.get(), state.x, state.baseline - 4, &caret);
  EXPECT_EQ(caret, 0);
  CaretFromPoint(&state, bracket.get(), state.x + bracket->width - 1, state.baseline - 4, &caret);
  EXPECT_EQ(caret, 4);
}

TEST_F(TextLayoutTest, CaretGeometryInARunAndAtTheEnd) {
  Tree row = Laid(u"<H<T'MM'><!70>>");
  const int32_t m = Width(QStringLiteral("M"), state.style);
  CaretLine line;
  ASSERT_TRUE(CaretGeometry(row.get(), &state, 1, &line));
  EXPECT_EQ(line.x, state.x + m);
  // The caret's top comes from textAscent, not ascent, so a decoration would not make the caret
  // taller.
  EXPECT_EQ(line.top, state.baseline - row->firstChild->textAscent);
  EXPECT_EQ(line.bottom, state.baseline + row->firstChild->descent);
  // Two characters and one symbol make 3 the end of the row, where the caret stands at the row's
  // right edge.
  ASSERT_TRUE(CaretGeometry(row.get(), &state, 3, &line));
  EXPECT_EQ(line.x, state.x + row->width);
}

TEST_F(TextLayoutTest, ChoicesShowTheirChosenAlternative) {
  // Without a number no alternative is chosen, and the choice measures as nothing. Numbers count
  // from 1, so 2 picks the second alternative.
  Tree none = Laid(u"<?<T'abc'>>");
  EXPECT_EQ(none->width, 0);
  EXPECT_EQ(none->caretLength, 0);
  Tree chosen = Laid(u"<?2<T'a'><T'MMM'>>");
  EXPECT_EQ(chosen->width, Width(QStringLiteral("MMM"), state.style));
  EXPECT_EQ(chosen->caretLength, 1);
  SetChoiceChosen(chosen.get(), 1);
  // A new choice only marks the node as needing layout; the width is out of date until LayoutText
  // runs.
  EXPECT_NE(chosen->layoutState, kLayoutMeasured);
  LayoutText(&state, chosen.get());
  EXPECT_EQ(chosen->width, Width(QStringLiteral("a"), state.style));
  SetRunText(ChoiceAlternative(chosen.get(), 1), u"aa", 2);
  EXPECT_EQ(chosen->layoutState, kLayoutDirty) << "an edit in the chosen tree reaches the choice";
  LayoutText(&state, chosen.get());
  EXPECT_EQ(chosen->width, Width(QStringLiteral("aa"), state.style));
}

TEST_F(TextLayoutTest, LineDrawnSymbolsMeasureByTheFontAscent) {
  const int32_t a = Metrics(state.style).ascent;
  Tree circle = Laid(u"<!100>");
  Tree triangle = Laid(u"<!102>");
  Tree dash = Laid(u"<!103>");
  EXPECT_EQ(circle->width, a);
  EXPECT_EQ(triangle->width, a);
  // The dash is half the ascent, rounded up, with a bearing on each side that appears from an
  // ascent of 32 on: 40 gives 20 + 2 x 1 = 22.
  EXPECT_EQ(dash->width, (a + 1) / 2 + 2 * (a / 32));
  int32_t bearing = 0;
  // The same rule in its two parts for 33: a cell of (33 + 1) / 2 = 17 and a bearing of 33 / 32 =
  // 1.
  EXPECT_EQ(GetSymbolCellMetrics(33, &bearing), 17);
  EXPECT_EQ(bearing, 1);
  for (TextNode* n : {circle.get(), triangle.get(), dash.get()}) {
    image.fill(Qt::white);
    DrawText(n, &state, nullptr);
    EXPECT_GT(InkPixels(state.x, state.baseline - a, state.x + n->width + 1, state.baseline + 2),
              3);
  }
}

TEST_F(TextLayoutTest, FallbackSegmentsSumToTheRunWidth) {
  // A Latin letter, a Chinese character, an angle sign and another Latin letter: each change of
  // face starts a new segment, hence four.
  const std::u16string text = u"A\u4e2d\u2220B";
  const QFont base = TextFontForStyle(state.style);
  const std::vector<FontSegment> segments =
      SplitFontFallback(base, QString::fromStdU16String(text));
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_EQ(segments[0].face, 0);
  // Face 0 is the base font, and higher numbers count the fallback faces from 1, so the index is
  // one less than the face.
  EXPECT_EQ(FallbackFaces()[static_cast<size_t>(segments[1].face - 1)],
            QStringLiteral("Noto Sans CJK SC"));
  EXPECT_EQ(FallbackFaces()[static_cast<size_t>(segments[2].face - 1)],
            QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(segments[3].face, 0);
  int32_t sum = 0;
  for (const FontSegment& s : segments) {
    const QString part = QString::fromStdU16String(text).mid(s.start, s.length);
    const PaintResourceHandle previous =
        dc.SelectObject(MakeFontObject(s.face == 0 ? base : FallbackFontFor(base, s.face)));
    int32_t w = 0;
    dc.GetTextExtent(part, &w, nullptr);
    dc.SelectObject(previous);
    sum += w;
  }
  // The run must measure each piece in the face that will draw it; measuring the whole text in the
  // base font could give another width.
  Tree run = Laid(u"<T'A\u4e2d\u2220B'>");
  EXPECT_EQ(run->width, sum);
  EXPECT_EQ(AsRun(run.get())->measureCache & 0xFF, kFallbackSubstitute);
}

TEST_F(TextLayoutTest, FramedBoxAddsItsMargins) {
  Tree box(NewCustomTextNode(nullptr));
  TextNode* content = NewTextRun(box.get(), u"3.5", 3);
  LayoutText(&state, box.get());
  // The ten pixels are the two side margins of 5, and the left one is also the content's x. The
  // overhang is added so that slanted text stays inside the frame.
  EXPECT_EQ(box->width, content->width + content->overhang + 10);
  EXPECT_EQ(box->ascent, content->ascent + 3);
  EXPECT_EQ(box->descent, content->descent + 3);
  // The caret steps over the box as one unit, although its content has three characters.
  EXPECT_EQ(box->caretLength, 1);
  EXPECT_EQ(content->x, 5);
  DrawText(box.get(), &state, nullptr);
  // Ink in the two leftmost columns, where the content does not reach, shows that the frame was
  // drawn.
  EXPECT_GT(
      InkPixels(state.x, state.baseline - box->ascent, state.x + 2, state.baseline + box->descent),
      box->ascent);
  Tree written = Parse(Write(box.get()).c_str());
  EXPECT_EQ(Write(written.get()), u"<T'3.5'>") << "a box writes its content";
}

TEST_F(TextLayoutTest, BarStrokesGrowWithTheContent) {
  struct Case {
    // The height is ascent plus descent of the content: 119 is built as 114 + 5. The stroke grows
    // from 1 to 2 between 119 and 120, and a height of 10 shows that it does not fall below 1.
    int32_t height;
    int32_t stroke;
  } cases[] = {{119, 1}, {120, 2}, {10, 1}};
  for (const Case& c : cases) {
    Tree bars(CreateTextNode(TextNodeKind::Bars, nullptr, 0));
    TextNode* content = CreateTextNode(TextNodeKind::Custom, bars.get(), 0);
    SetCustomFixedSize(content, c.height - 5, 30, 5);
    LayoutText(&state, bars.get());
    EXPECT_EQ(static_cast<TextBracketNode*>(bars.get())->stroke, c.stroke) << c.height;
    EXPECT_EQ(bars->caretLength, 3);
  }
}

TEST_F(TextLayoutTest, BracketsUseTheFontGlyphsOrStretchedOnes) {
  Tree plain = Laid(u"<(<T'ab'>>");
  const auto* b = static_cast<const TextBracketNode*>(plain.get());
  EXPECT_EQ(b->mode, 1) << "content of the current font's height";
  EXPECT_EQ(plain->ascent, plain->firstChild->ascent);
  // The offset is the room one bracket takes, so the content starts there and the width holds the
  // offset twice.
  EXPECT_EQ(plain->firstChild->x, b->offset);
  EXPECT_EQ(plain->width, 2 * b->offset + plain->firstChild->width);
  EXPECT_EQ(plain->caretLength, 4);

  Tree around = Laid(u"<[</<T'a'><T'b'>>>");
  const auto* s = static_cast<const TextBracketNode*>(around.get());
  const TextNode* fraction = around->firstChild;
  EXPECT_EQ(s->mode, 2) << "content taller than the font: stretched glyphs";
  EXPECT_GE(around->ascent, fraction->ascent);
  EXPECT_GE(around->descent, fraction->descent);
  // How much the stretched glyphs are taller than the fraction. The excess is shared out with the
  // odd pixel below: 7 becomes 3 above and 4 below. With none, the checks above still demand that
  // the brackets are no smaller than the content.
  const int32_t e = s->glyphAscent + s->glyphDescent - fraction->ascent - fraction->descent;
  if (e > 0) {
    EXPECT_EQ(around->ascent, fraction->ascent + e / 2);
    EXPECT_EQ(around->descent, fraction->descent + (e - e / 2));
  }
  EXPECT_EQ(around->textAscent, around->ascent);
  EXPECT_GT(s->offset, b->offset) << "the stretched pair is wider";
  DrawText(around.get(), &state, nullptr);
  EXPECT_GT(InkPixels(state.x, state.baseline - around->ascent, state.x + s->offset,
                      state.baseline + around->descent),
            fraction->ascent)
      << "the opening bracket spans the fraction";
}

TEST_F(TextLayoutTest, RadicalGeometry) {
  Tree radical(CreateTextNode(TextNodeKind::Radical, nullptr, 0));
  TextNode* content = CreateTextNode(TextNodeKind::Custom, radical.get(), 0);
  SetCustomFixedSize(content, 100, 40, 20);  // a + d = 120: stroke 2
  LayoutText(&state, radical.get());
  const auto* r = static_cast<const TextBracketNode*>(radical.get());
  // Worked through: h = 120 + 4 = 124 and g = 149 / 70 = 2, so the ascent is 100 + 4 + 2 = 106,
  // the content starts at 62 + 4 = 66, the width is 66 + 40 + 4 = 110 and the total height 124 + 1
  // = 125.
  const int32_t t = 2;
  const int32_t h = 120 + 2 * t;
  const int32_t g = (h + 25) / 70;
  EXPECT_EQ(r->mode, 0);
  EXPECT_EQ(r->stroke, t);
  EXPECT_EQ(r->radicalGap, g);
  EXPECT_EQ(radical->ascent, 100 + 2 * t + g);
  EXPECT_EQ(radical->descent, 20);
  EXPECT_EQ(content->x, h / 2 + 2 * t);
  EXPECT_EQ(radical->width, h / 2 + 2 * t + 40 + 2 * t);
  EXPECT_EQ(r->totalHeight, h + g / 2);
}

TEST_F(TextLayoutTest, CaretsOfScriptsAndFractionParts) {
  Tree script = Laid(u"<+<T'xy'><T'2'>>");
  int32_t caret = -1;
  // The base xy has the positions 0 to 2 and the script 3 and 4, so the end of the base and the
  // start of the script are two different positions.
  TextNode* exponent = script->firstChild->next;
  CaretFromPoint(&state, script.get(), state.x + exponent->x + exponent->width - 1,
                 state.baseline + exponent->y, &caret);
  EXPECT_EQ(caret, 2 + 1 + 1) << "the script starts after the base's end";
  CaretLine line;
  ASSERT_TRUE(CaretGeometry(script.get(), &state, 2, &line));
  EXPECT_EQ(line.x, state.x + script->firstChild->width) << "the end of the base";
  Tree fraction = Laid(u"</<T'a'><T'bb'>>");
  ASSERT_TRUE(CaretGeometry(fraction.get(), &state, 2, &line));
  const TextNode* num = fraction->firstChild;
  EXPECT_EQ(line.x, state.x + num->x + num->width) << "the numerator's right edge";
  // Six is past the fraction: 1 and 2 are in the numerator, 3 to 5 in the denominator.
  ASSERT_TRUE(CaretGeometry(fraction.get(), &state, 6, &line));
  EXPECT_EQ(line.x, state.x + fraction->width);
}

TEST_F(TextLayoutTest, FractionBarThicknessByFontSize) {
  // The size is set in the state before the text is laid out, because the thickness is worked out
  // during layout and stored in the node.
  state.style.size = 24;
  Tree small = Laid(u"</<T'1'><T'2'>>");
  EXPECT_EQ(static_cast<TextFractionNode*>(small.get())->barThickness, 1);
  state.style.size = 36;
  Tree large = Laid(u"</<T'1'><T'2'>>");
  EXPECT_EQ(static_cast<TextFractionNode*>(large.get())->barThickness, 3);
}

TEST_F(TextLayoutTest, SuperscriptRaisesAtLeastByTheScriptDescent) {
  Tree script = Laid(u"<+<T'x'><SW2#30<T'g'>>>");
  TextNode* exponent = script->firstChild->next;
  // Raised by at least its own descent, the script ends on or above the baseline, even when it is
  // set larger than the base.
  EXPECT_LE(exponent->y, -exponent->descent);
  EXPECT_EQ(exponent->x, script->firstChild->width);
  EXPECT_EQ(script->caretLength, 4);
  Tree small = Laid(u"<+<T'x'><T'2'>>");
  EXPECT_LT(small->firstChild->next->width, Width(QStringLiteral("2"), state.style))
      << "the script is a size step smaller";
}

TEST_F(TextLayoutTest, MissingPartsMeasureAsEmpty) {
  // Structures that lack one part or both must still go through layout, drawing and hit testing,
  // and the caret found must stay within the node's own range.
  for (const char16_t* text : {u"</<T'1'>>", u"<+<T'x'>>", u"<(>", u"<R>", u"</>"}) {
    Tree t = Laid(text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->layoutState, kLayoutMeasured);
    DrawText(t.get(), &state, nullptr);
    int32_t caret = -1;
    CaretFromPoint(&state, t.get(), state.x + 2, state.baseline, &caret);
    EXPECT_GE(caret, 0);
    EXPECT_LE(caret, t->caretLength);
  }
}

TEST_F(TextLayoutTest, ParagraphStacksAlignedLines) {
  Tree p = Laid(u"<VR<T'MMMM'><T'M'>>");
  TextNode* first = p->firstChild;
  TextNode* second = first->next;
  EXPECT_EQ(p->width, first->width);
  // Right alignment shifts the shorter line by the difference of the widths; the paragraph is as
  // wide as its widest line.
  EXPECT_EQ(second->x, first->width - second->width);
  // Line positions are baseline distances from the first line: its descent plus the next line's
  // ascent. The paragraph's own ascent is therefore that of the first line alone.
  EXPECT_EQ(second->y, first->descent + second->ascent);
  EXPECT_EQ(p->ascent, first->ascent);
  // The break between two lines counts as one caret position.
  EXPECT_EQ(p->caretLength, 4 + 1 + 1);
  int32_t caret = -1;
  CaretFromPoint(&state, p.get(), state.x + p->width - 1, state.baseline + second->y, &caret);
  EXPECT_EQ(caret, 6);
}

TEST_F(TextLayoutTest, ReferencesAreFoundAtTheirBoxes) {
  Tree row = Parse(u"<H<T'MM'><T'NN'>>");
  TextReferenceLink* list = nullptr;
  TextNode* second = row->firstChild->next;
  ASSERT_NE(CreateReferenceLink(&list, &second, false, 1, 7), nullptr);
  LayoutText(&state, row.get());
  TextBox box;
  ASSERT_EQ(GetTextBoxInRoot(second, &box), 1);
  EXPECT_EQ(box.left, row->firstChild->width);
  EXPECT_EQ(box.right, row->width);
  // Coordinates are relative to the root's left end and baseline, so y = -2 is just above the
  // baseline. One pixel into the second run finds the link, and a point in the first run finds
  // none.
  EXPECT_EQ(FindReferenceAtPoint(row.get(), box.left + 1, -2, list), list);
  EXPECT_EQ(FindReferenceAtPoint(row.get(), 1, -2, list), nullptr);
  // The edit is in the other run, but the second run's x depends on its width, so no box is given
  // until the row is laid out again.
  SetRunText(row->firstChild, u"M", 1);
  EXPECT_EQ(GetTextBoxInRoot(second, &box), 0) << "refused while the path needs measuring";
  // The links are freed while row still owns the node they refer to.
  FreeReferenceLinks(&list);
}

}  // namespace
}  // namespace vel
