// Paragraphs laid out: word wrap and its re-flow, the grow flag, fitting a
// wrapped paragraph to its lines, and the caret walks across lines.
#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"
#include "render/paint_resource.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

using testing_text::LayoutFixture;
using testing_text::Parse;
using testing_text::Tree;
using testing_text::Write;

// Checks how paragraphs break into lines at a wrap width, flow again after edits, and are cut,
// split and hit by points. Wrapped builds a paragraph from a template and lays it out, and Lines
// turns the outcome into a string that shows each line with its break. Most wrap widths are
// measured with Width in the font of `state.style`, so the expected breaks do not hang on fixed
// pixel counts. The word wrap switch lives outside the fixture, so TearDown turns it on again for
// the tests that follow.
class ParagraphLayoutTest : public LayoutFixture {
 protected:
  void TearDown() override {
    SetWordWrapEnabled(true);
    LayoutFixture::TearDown();
  }
  int32_t Width(const char16_t* text) {
    // The font is selected only for the measurement; the previous one goes back afterwards so that
    // `dc` is left as it was found.
    const PaintResourceHandle previous =
        dc.SelectObject(MakeFontObject(TextFontForStyle(state.style)));
    int32_t w = 0;
    dc.GetTextExtent(QString::fromUtf16(text), &w, nullptr);
    dc.SelectObject(previous);
    return w;
  }
  // A paragraph read from a template, wrapped at a width, with soft breaks
  // ("0" for a hard one), laid out.
  Tree Wrapped(const char16_t* text, int32_t width, const char16_t* breaks = u"",
               int32_t grow = 1) {
    Tree p = Parse(text);
    TextNode* node = p.release();
    EXPECT_EQ(SetParagraphWrap(&node, grow, width), 1);
    for (int32_t i = 0; breaks[i] != 0; ++i) {
      SetParagraphBreakEntry(node, i, breaks[i] == u'0' ? u'\0' : breaks[i]);
    }
    MarkTextSubtreeDirty(node);
    LayoutText(&state, node);
    return Tree(node);
  }
  // The lines as plain text, each followed by its break entry ("|" hard).
  std::u16string Lines(TextNode* paragraph) {
    std::u16string out;
    int32_t i = 0;
    for (TextNode* line = paragraph->firstChild; line != nullptr; line = line->next, ++i) {
      const std::string plain = WritePlainTextUtf8(line);
      // The UTF-8 bytes are widened one by one, which gives the right characters only for ASCII;
      // the templates compared through Lines keep to that.
      out += std::u16string(plain.begin(), plain.end());
      // A space entry is shown as "_" to tell a soft break from a space within the line; other
      // entries, such as "-", appear as themselves.
      const char16_t ch = ParagraphBreakEntry(paragraph, i);
      out.push_back(ch == 0 ? u'|' : ch == u' ' ? u'_' : ch);
    }
    return out;
  }
};

TEST_F(ParagraphLayoutTest, LongLinesBreakAtTheLastSpaceThatFits) {
  // The width holds "aaa bbb" with 2 pixels to spare, so "ccc" goes down. The space at the break
  // leaves the line and lives on as its break entry.
  const int32_t w = Width(u"aaa bbb") + 2;
  Tree p = Wrapped(u"<VL<T'aaa bbb ccc ddd eee'>>", w);
  EXPECT_EQ(Lines(p.get()), u"aaa bbb_ccc ddd_eee|");
  EXPECT_EQ(p->width, w) << "a wrapped paragraph is as wide as its wrap width";
  for (TextNode* line = p->firstChild; line != nullptr; line = line->next) {
    EXPECT_LT(line->width, w);
  }
  EXPECT_EQ(AsParagraph(p.get())->wrapWidth, w);
  // The soft breaks go back into the text as spaces.
  TextNode* node = p.release();
  ASSERT_EQ(ParagraphToRow(&node), 1);
  Tree row(node);
  EXPECT_EQ(Write(row.get()), u"<T'aaa bbb ccc ddd eee'>");
}

TEST_F(ParagraphLayoutTest, ASoftBrokenLineRejoinsWhenItFits) {
  // At 400 pixels everything would fit on one line, yet only the soft break after "aaa" is undone;
  // the hard break keeps "x" apart.
  Tree p = Wrapped(u"<VL<T'aaa'><T'bbb'><T'x'>>", 400, u" 0");
  EXPECT_EQ(Lines(p.get()), u"aaa bbb|x|");
  // Only part of the next line fits behind a line: that part moves up.
  const int32_t w = Width(u"aaa bbb") + 2;
  Tree q = Wrapped(u"<VL<T'aaa'><T'bbb ccc ddd'>>", w, u" ");
  EXPECT_EQ(Lines(q.get()), u"aaa bbb_ccc ddd|");
}

TEST_F(ParagraphLayoutTest, AnEditReflowsTheParagraph) {
  const int32_t w = Width(u"aaa bbb") + 2;
  Tree p = Wrapped(u"<VL<T'aaa bbb ccc'>>", w);
  ASSERT_EQ(Lines(p.get()), u"aaa bbb_ccc|");
  // The test marks nothing dirty here, so the edit alone has to make LayoutText flow the lines
  // again: "ccc" now fits behind "a".
  SetRunText(p->firstChild, u"a", 1);
  LayoutText(&state, p.get());
  EXPECT_EQ(Lines(p.get()), u"a ccc|");
}

TEST_F(ParagraphLayoutTest, AWordLongerThanTheWidthStaysOnItsOwnLine) {
  // Wide enough for "a ww" but not for the long word, which has no space to break at. When the
  // paragraph may grow, its wrap width becomes the word's width plus 1, in keeping with lines
  // being narrower than the wrap width.
  const int32_t w = Width(u"a ww") + 1;
  Tree fixed = Wrapped(u"<VL<T'a wwwwwwww b'>>", w, u"", 0);
  EXPECT_EQ(Lines(fixed.get()), u"a_wwwwwwww_b|");
  EXPECT_EQ(AsParagraph(fixed.get())->wrapWidth, w) << "without the grow flag the width stays";
  Tree grown = Wrapped(u"<VL<T'a wwwwwwww b'>>", w);
  EXPECT_EQ(Lines(grown.get()), u"a_wwwwwwww_b|");
  EXPECT_EQ(AsParagraph(grown.get())->wrapWidth, Width(u"wwwwwwww") + 1)
      << "the grow flag widens the paragraph to the line that cannot break";
}

TEST_F(ParagraphLayoutTest, RowsAndStyleWrappersSplitInTheChildAtTheWidth) {
  const int32_t w = Width(u"aa bb") + 2;
  // The first break falls inside the style wrapper and the second inside the plain run "dd ee", so
  // both kinds of split are covered.
  Tree p = Wrapped(u"<VL<H<SU2<T'aa bb cc'>><!70><T'dd ee'>>>", w);
  ASSERT_EQ(CountTextChildren(p.get()), 3);
  EXPECT_EQ(Write(p->firstChild), u"<SU2<T'aa bb'>>") << "the style follows each half";
  EXPECT_EQ(Write(p->firstChild->next), u"<H<SU2<T'cc'>><!70><T'dd'>>");
  EXPECT_EQ(ParagraphBreakEntry(p.get(), 0), u' ');
  EXPECT_EQ(ParagraphBreakEntry(p.get(), 1), u' ');
  TextNode* node = p.release();
  ASSERT_EQ(ParagraphToRow(&node), 1);
  Tree row(node);
  // The first break returns as a run of its own, since styled text stands on both sides of it; the
  // second goes back into the plain run, making "dd ee" one again.
  EXPECT_EQ(Write(row.get()), u"<H<SU2<T'aa bb'>><T' '><SU2<T'cc'>><!70><T'dd ee'>>")
      << "the break characters come back between the halves";
}

TEST_F(ParagraphLayoutTest, WithWordWrapSwitchedOffLinesStay) {
  // The call returns the previous setting: true here, false at the end of the test.
  EXPECT_TRUE(SetWordWrapEnabled(false));
  Tree p = Wrapped(u"<VL<T'aaa bbb ccc'>>", Width(u"aaa") + 2);
  EXPECT_EQ(CountTextChildren(p.get()), 1);
  EXPECT_EQ(p->width, p->firstChild->width) << "the lines alone decide the width";
  EXPECT_FALSE(SetWordWrapEnabled(true));
}

TEST_F(ParagraphLayoutTest, FittingAWrappedParagraphReportsTheShift) {
  // The box is 120 wide, and fitting keeps 1 pixel more, so the paragraph narrows from 200 to 121.
  // Alignment 1 shifts by half of the 79 pixels freed, 39 in integers, alignment 2 by all 79, and
  // alignment 0 not at all. Unwrapping counts the bare 120, so the shift is 80 / 2 = 40 and the
  // wrap width becomes 0.
  struct Case {
    int32_t alignment;
    bool unwrap;
    int32_t shift;
    int32_t wrapWidth;
  } cases[] = {
      {1, false, 39, 121},  // (200 - 121) / 2
      {2, false, 79, 121},
      {0, false, 0, 121},
      {1, true, 40, 0},  // unwrapped: the line's own width counts
  };
  for (const Case& c : cases) {
    Tree p(CreateTextNode(TextNodeKind::Paragraph, nullptr, 0));
    TextNode* box = CreateTextNode(TextNodeKind::Custom, p.get(), 0);
    SetCustomFixedSize(box, 30, 120, 5);
    SetParagraphAlignment(p.get(), c.alignment);
    TextNode* node = p.get();
    SetParagraphWrap(&node, 1, 200);
    LayoutText(&state, p.get());
    ASSERT_EQ(p->width, 200);
    EXPECT_EQ(FitParagraphWidth(p.get(), &state, c.unwrap), c.shift) << c.alignment;
    EXPECT_EQ(AsParagraph(p.get())->wrapWidth, c.wrapWidth);
  }
  Tree run = Parse(u"<T'a'>");
  EXPECT_EQ(FitParagraphWidth(run.get(), &state, false), 0) << "nothing wraps";
}

TEST_F(ParagraphLayoutTest, ACutAcrossLinesJoinsThemAndHandsTheLinesOut) {
  // With wrapping on, the layout would join the soft-broken lines at this width; switched off,
  // they stay as the template gives them.
  SetWordWrapEnabled(false);
  Tree p = Wrapped(u"<VL<T'abc'><T'def'><T'ghi'>>", 500, u" -0");
  TextNode* root = p.release();
  TextNode* removed = nullptr;
  int32_t caret = -1;
  // "c", the separator, "de": line 0 keeps "ab" and takes "f" with line
  // 1's ending.
  ASSERT_EQ(ExtractRange(&root, &state, 2, 6, &removed, &caret), 1);
  Tree rest(root);
  Tree cut(removed);
  EXPECT_EQ(Lines(root), u"abf-ghi|");
  EXPECT_EQ(caret, 2);
  ASSERT_EQ(cut->type, TextNodeKind::Paragraph);
  EXPECT_EQ(Write(cut.get()), u"<VL<T'c'><T'de'>>");

  Tree plain = Parse(u"<VC<T'abc'><T'def'><T'ghi'>>");
  root = plain.release();
  // The third line starts at 8, so 1 to 9 leaves "a" and "hi". The paragraph gives way to a single
  // run, so `root` gets an owner only after the call.
  ASSERT_EQ(ExtractRange(&root, &state, 1, 9, &removed, &caret), 1);
  Tree joined(root);
  Tree lines(removed);
  EXPECT_EQ(Write(joined.get()), u"<T'ahi'>") << "one line left: no paragraph";
  EXPECT_EQ(Write(lines.get()), u"<VC<T'bc'><T'def'><T'g'>>");
}

TEST_F(ParagraphLayoutTest, NewLinesInAWrappedParagraph) {
  SetWordWrapEnabled(false);
  Tree p = Wrapped(u"<VL<T'ab'><T'cd'>>", 500, u" ");
  TextNode* root = p.release();
  // Inside a soft-broken line the left half ends with the new hard break.
  ASSERT_EQ(BreakLineAtCaret(&root, 1, &state), 1);
  EXPECT_EQ(Lines(root), u"a|b_cd|");
  // At the end of a line an empty line with a hard break follows it.
  ASSERT_EQ(BreakLineAtCaret(&root, 3, &state), 1);
  Tree owned(root);
  EXPECT_EQ(Lines(root), u"a|b_|cd|");
}

TEST_F(ParagraphLayoutTest, HitsAndCaretsAcrossLines) {
  Tree p = Laid(u"<VL<T'ab'><T'cd'>>");
  TextNode* second = p->firstChild->next;
  int32_t caret = -1;
  CaretFromPoint(&state, p.get(), state.x + 1, state.baseline + second->y, &caret);
  EXPECT_EQ(caret, 3) << "the second line starts after the separator";
  CaretLine line;
  ASSERT_TRUE(CaretGeometry(p.get(), &state, 2, &line));
  EXPECT_EQ(line.x, state.x + p->firstChild->width) << "the separator is the end of the line";
  ASSERT_TRUE(CaretGeometry(p.get(), &state, 3, &line));
  EXPECT_EQ(line.x, state.x);
  EXPECT_GT(line.top, state.baseline);
}

}  // namespace
}  // namespace vel
