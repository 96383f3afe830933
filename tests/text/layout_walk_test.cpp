// The caret walks: finding, word bounds, selection highlight, style and
// alignment over ranges, cutting, inserting, splitting and line breaks.
#include <gtest/gtest.h>

#include "fakes/failing_allocator.h"
#include "layout_fixture.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

using testing_text::LayoutFixture;
using testing_text::Parse;
using testing_text::Tree;
using testing_text::Write;

// Caret positions count through the whole tree, with extra steps at structures. Calls that may
// replace the root take its address, so a test releases the Tree first and resets it with the root
// it gets back; otherwise the Tree would go on owning a node that may no longer be the root.
class TextWalkTest : public LayoutFixture {};

TEST_F(TextWalkTest, FindCaretNodeTakesTheLaterNodeAtABoundary) {
  Tree row = Laid(u"<H<T'ab'><!70><T'cd'>>");
  int32_t offset = -1;
  bool atStart = false;
  // The positions are 0 to 2 in ab, 2 to 3 across the symbol and 3 to 5 in cd. Position 2 belongs
  // to two nodes, and the later one wins, with atStart set.
  TextNode* n = FindCaretNode(row.get(), 2, &offset, &atStart);
  EXPECT_EQ(n->type, TextNodeKind::Symbol);
  EXPECT_TRUE(atStart);
  n = FindCaretNode(row.get(), 4, &offset, &atStart);
  EXPECT_EQ(Write(n), u"<T'cd'>");
  EXPECT_EQ(offset, 1);
  EXPECT_FALSE(atStart);
  // At the very end there is no later node, so the last run answers with its full length as
  // offset.
  n = FindCaretNode(row.get(), 5, &offset, &atStart);
  EXPECT_EQ(offset, 2);
}

TEST_F(TextWalkTest, WordBounds) {
  // The runs cover 0 to 5 and 6 to 9, with the symbol from 5 to 6. The symbol does not end a word,
  // so cd, symbol and e form one word from 3 to 7.
  Tree row = Laid(u"<H<T'ab cd'><!70><T'e f'>>");
  struct Case {
    int32_t caret;
    bool earlier;
    bool following;
    int32_t start;
    int32_t end;
  } cases[] = {
      {1, false, false, 0, 2},  // inside a word
      {2, false, false, 0, 2},  // on a space: the word before
      {2, false, true, 3, 7},   // on a space, following: the word after, across the symbol
      {4, false, false, 3, 7},  // the run's edge continues into its neighbours
      {3, true, false, 0, 2},  {9, false, false, 8, 9},
  };
  for (const Case& c : cases) {
    int32_t a = -1;
    int32_t b = -1;
    WordBounds(&a, c.caret, row.get(), &state, &b, c.earlier, c.following);
    EXPECT_EQ(a, c.start) << c.caret;
    EXPECT_EQ(b, c.end) << c.caret;
  }
  Tree fraction = Laid(u"<H<T'ab'></<T'cd'><T'ef'>>>");
  int32_t a = -1;
  int32_t b = -1;
  // The numerator covers 3 to 5, so the word stops there and does not run on into ab or the
  // denominator.
  WordBounds(&a, 4, fraction.get(), &state, &b, false);
  EXPECT_EQ(a, 3) << "structures stop words";
  EXPECT_EQ(b, 5);
}

TEST_F(TextWalkTest, SelectionFillsCoveredCharactersOrWholeNodes) {
  context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), Rgb(0, 0, 0)));
  Tree row = Laid(u"<H<T'MMMM'></<T'1'><T'2'>>>");
  TextNode* run = row->firstChild;
  // Positions 1 to 3 of four equal letters cover the second and third quarter. The checks keep a
  // pixel or two away from the edges, as the width need not divide evenly by four.
  DrawTextSelection(&state, row.get(), 1, 3, true);
  const int32_t quarter = run->width / 4;
  EXPECT_EQ(InkPixels(state.x, 20, state.x + quarter - 1, 40), 0);
  EXPECT_GT(InkPixels(state.x + quarter + 1, 20, state.x + 3 * quarter - 1, 40), 0);
  EXPECT_EQ(InkPixels(state.x + 3 * quarter + 2, 20, state.x + run->width, 40), 0);
  image.fill(Qt::white);
  // The range starts at the end of the run and takes in the fraction's five positions, 4 to 9. The
  // ink must equal the whole area of its box, with no gap between the parts.
  DrawTextSelection(&state, row.get(), 4, 9, true);
  TextNode* fraction = run->next;
  const int32_t fx = state.x + fraction->x;
  const int32_t fy = state.baseline + fraction->y;
  EXPECT_EQ(InkPixels(fx, fy - fraction->ascent, fx + fraction->width, fy + fraction->descent),
            fraction->width * (fraction->ascent + fraction->descent))
      << "a whole fraction is one rectangle";
}

TEST_F(TextWalkTest, ApplyStyleWrapsOnlyWhatChanges) {
  Tree row = Laid(u"<T'abcd'>");
  TextNode* root = row.release();
  // A fresh TextStyle leaves its attributes unset, so only the weight is applied and written.
  TextStyle bold;
  bold.weight = 2;
  ApplyStyleToRange(&root, &state, 1, 3, bold);
  row.reset(root);
  EXPECT_EQ(Write(root), u"<H<T'a'><SW2<T'bc'>><T'd'>>");
  EXPECT_EQ(root->layoutState, kLayoutMeasured);
  root = row.release();
  // The range now includes the part that is already bold. The result must be one wrapper around
  // one run, not three pieces with the same style.
  ApplyStyleToRange(&root, &state, 0, 4, bold);
  row.reset(root);
  EXPECT_EQ(Write(root), u"<SW2<T'abcd'>>") << "adjacent wrappers merge";
  root = row.release();
  ApplyStyleToRange(&root, &state, 2, 2, TextStyle{});
  row.reset(root);
  EXPECT_EQ(Write(root), u"<SW2<T'abcd'>>") << "an empty range changes nothing";
}

TEST_F(TextWalkTest, RangeStyleKeepsOnlyCommonAttributes) {
  Tree row = Laid(u"<H<SR100G1L1<T'red'>><SR1G1L100<T'blue'>>>");
  TextNode* root = row.get();
  TextStyle out;
  GetRangeStyle(&root, &out, &state, 0, 7);
  // Both runs have the same green, yet it comes back as 0: the three colour parts are kept or
  // dropped together, since a mixture of two colours would be neither.
  EXPECT_EQ(out.red, 0);
  EXPECT_EQ(out.green, 0);
  EXPECT_EQ(out.blue, 0);
  EXPECT_EQ(out.font, state.style.font) << "the common font stays";
  EXPECT_EQ(out.size, 20);
  GetRangeStyle(&root, &out, &state, 0, 2);
  EXPECT_EQ(out.red, 0x100);
  GetRangeStyle(&root, &out, &state, 3, 3);
  EXPECT_EQ(out, TextStyle{}) << "an empty range has no style";
}

TEST_F(TextWalkTest, AlignmentOfParagraphsInTheRange) {
  Tree p = Laid(u"<H<VL<T'a'><T'b'>><T'c'>>");
  TextNode* root = p.get();
  // The range touches only the first line, but alignment belongs to the paragraph as a whole.
  SetRangeAlignment(&root, &state, 0, 1, 2);
  EXPECT_EQ(AsParagraph(root->firstChild)->alignment, 2);
}

TEST_F(TextWalkTest, CutRemovesTheRangeAndHandsItOut) {
  Tree row = Laid(u"<T'abcdef'>");
  TextNode* root = row.release();
  TextNode* removed = nullptr;
  int32_t caret = -1;
  EXPECT_EQ(ExtractRange(&root, &state, 2, 4, &removed, &caret), 1);
  row.reset(root);
  // The removed tree belongs to the caller, and cut takes it over.
  Tree cut(removed);
  EXPECT_EQ(Write(root), u"<T'abef'>");
  EXPECT_EQ(Write(removed), u"<T'cd'>");
  // The caret comes back at the start of the cut, where the text has closed up.
  EXPECT_EQ(caret, 2);
  root = row.release();
  // The variable still holds the earlier tree here, so the call has to set it to null itself, or
  // the caller would free that tree twice.
  EXPECT_EQ(ExtractRange(&root, &state, 3, 3, &removed, &caret), 0);
  row.reset(root);
  EXPECT_EQ(removed, nullptr) << "cutting an empty range gives no tree";
}

TEST_F(TextWalkTest, CutOfAWholePartLeavesAnEmptyPart) {
  Tree row = Laid(u"<H<T'x'></<T'ab'><T'c'>>>");
  TextNode* root = row.release();
  TextNode* removed = nullptr;
  EXPECT_EQ(ExtractRange(&root, &state, 2, 4, &removed, nullptr), 1);
  row.reset(root);
  Tree cut(removed);
  // An empty node keeps the numerator's place; without it the denominator would become the first
  // child and move up.
  EXPECT_EQ(Write(root), u"<H<T'x'></<0><T'c'>>>");
  EXPECT_EQ(Write(removed), u"<T'ab'>");
  Tree whole = Laid(u"<H<T'x'></<T'a'><T'b'>><T'y'>>");
  root = whole.release();
  EXPECT_EQ(ExtractRange(&root, &state, 1, 6, &removed, nullptr), 1);
  whole.reset(root);
  cut.reset(removed);
  // The range 1 to 6 is exactly the fraction. Once it is gone, the runs on both sides touch and
  // are joined into one.
  EXPECT_EQ(Write(root), u"<T'xy'>");
  EXPECT_EQ(Write(removed), u"</<T'a'><T'b'>>");
}

TEST_F(TextWalkTest, InsertInsideARunSplitsIt) {
  Tree row = Laid(u"<T'abcd'>");
  TextNode* root = row.release();
  int32_t caret = 2;
  // On success the node becomes part of the text and the caller gives it up. The number 112 is
  // written in hexadecimal, as 70, and the caret moves on by the one position the symbol takes.
  EXPECT_EQ(InsertAtCaret(&root, &caret, &state, NewSymbolNode(nullptr, 112)), 1);
  row.reset(root);
  EXPECT_EQ(Write(root), u"<H<T'ab'><!70><T'cd'>>");
  EXPECT_EQ(caret, 3);
  EXPECT_EQ(root->layoutState, kLayoutMeasured);
  root = row.release();
  caret = 5;
  // Text put in next to a run of the same style joins it, so no extra run appears.
  EXPECT_EQ(InsertAtCaret(&root, &caret, &state, NewTextRun(nullptr, u"!", 1)), 1);
  row.reset(root);
  EXPECT_EQ(Write(root), u"<H<T'ab'><!70><T'cd!'>>") << "at the end: after the last leaf";
}

TEST_F(TextWalkTest, InsertIntoAStructurePartMakesARow) {
  Tree fraction = Laid(u"</<T'a'><T'b'>>");
  TextNode* root = fraction.release();
  // Position 0 is before the fraction, so 1 is the start of the numerator. That part holds a
  // single node, and a row is needed to hold two.
  int32_t caret = 1;
  EXPECT_EQ(InsertAtCaret(&root, &caret, &state, NewSymbolNode(nullptr, 112)), 1);
  fraction.reset(root);
  EXPECT_EQ(Write(root), u"</<H<!70><T'a'>><T'b'>>");
  EXPECT_EQ(caret, 2);
}

TEST_F(TextWalkTest, SplitCopiesBothHalvesWithTheirStyles) {
  Tree row = Laid(u"<H<T'ab'><SW2<T'cd'>>>");
  TextNode* left = nullptr;
  TextNode* right = nullptr;
  // The halves are copies: row stays as it was, which is why it can be split a second time below.
  ASSERT_EQ(SplitAtCaret(row.get(), 3, &left, &right), 1);
  Tree l(left);
  Tree r(right);
  EXPECT_EQ(Write(left), u"<H<T'ab'><SW2<T'c'>>>");
  EXPECT_EQ(Write(right), u"<H<SW2<T'd'>>>");
  ASSERT_EQ(SplitAtCaret(row.get(), 0, &left, &right), 1);
  l.reset(left);
  r.reset(right);
  EXPECT_EQ(Write(left), u"<0>") << "an empty half is an empty node";
}

TEST_F(TextWalkTest, LineBreaks) {
  struct Case {
    const char16_t* text;
    int32_t caret;
    const char16_t* result;
  } cases[] = {
      {u"<T'abcd'>", 2, u"<VL<T'ab'><T'cd'>>"},
      {u"<VC<T'ab'><T'cd'>>", 4, u"<VC<T'ab'><T'c'><T'd'>>"},
      {u"<VC<T'ab'><T'cd'>>", 2, u"<VC<T'ab'><0><T'cd'>>"},
      {u"<H<T'x'></<T'ab'><T'c'>>>", 3, u"<H<T'x'></<VC<T'a'><T'b'>><T'c'>>>"},
      {u"<+<T'ab'><T'c'>>", 1, u"<+<VR<T'a'><T'b'>><T'c'>>"},
  };
  for (const Case& c : cases) {
    Tree t = Laid(c.text);
    TextNode* root = t.release();
    EXPECT_EQ(BreakLineAtCaret(&root, c.caret, &state), 1);
    t.reset(root);
    EXPECT_EQ(Write(root), c.result);
  }
}

TEST_F(TextWalkTest, OutOfMemoryInAnInsertKeepsTheText) {
  Tree row = Laid(u"<H<T'ab'><T'cd'>>");
  const std::u16string before = Write(row.get());
  TextNode* root = row.release();
  TextNode* tree = NewSymbolNode(nullptr, 112);
  int32_t caret = 1;
  int32_t r = 1;
  {
    // The allocator fails from the first request, and only for the insert: the block ends before
    // Write needs memory again.
    fakes::FailingAllocator fail(0);
    r = InsertAtCaret(&root, &caret, &state, tree);
  }
  row.reset(root);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Write(root), before);
  EXPECT_EQ(caret, 1);
  // After a failed insert the new node still belongs to the caller, who has to free it.
  FreeTextNode(tree);
}

}  // namespace
}  // namespace vel
