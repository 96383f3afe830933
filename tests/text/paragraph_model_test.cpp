// Paragraphs in the node model (break lists, wrap settings, conversion to
// one row, normalisation) and the structures the editor inserts.
#include <gtest/gtest.h>

#include <string>

#include "fakes/failing_allocator.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text_test_support.h"

namespace vel {
namespace {

using testing_text::Parse;
using testing_text::Tree;
using testing_text::Write;

// Exercises paragraph nodes from parsing to written text: trees are read from template strings,
// wrapped and given soft breaks, edited or normalised, then compared in written form, and the last
// test builds new structures directly. The break list holds an entry for each line boundary, where
// 0 is a hard break and a character is the one a soft break took out of the text. Test strings
// spell that 0 as '0', both when setting entries and when reading them back. Calls that take a
// TextNode** or return a root may replace the node, so ownership is released first where a new
// root is expected.
std::u16string Breaks(const TextNode* paragraph, int32_t count) {
  std::u16string out;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t ch = ParagraphBreakEntry(paragraph, i);
    out.push_back(ch == 0 ? u'0' : ch);
  }
  return out;
}

// A paragraph read with its wrap width and soft breaks.
Tree Wrapped(const char16_t* text, int32_t width, const char16_t* breaks) {
  Tree p = Parse(text);
  TextNode* node = p.get();
  // The text must already have a paragraph at its root. A bare run would get a new paragraph
  // around it, and p would go on holding the run instead of the new root.
  EXPECT_EQ(SetParagraphWrap(&node, 1, width), 1);
  for (int32_t i = 0; breaks[i] != 0; ++i) {
    // '0' stands in for a zero entry because the loop ends at the first real zero in the string.
    SetParagraphBreakEntry(p.get(), i, breaks[i] == u'0' ? u'\0' : breaks[i]);
  }
  return p;
}

TEST(ParagraphModelTest, BreakEntriesFollowInsertedAndRemovedLines) {
  Tree p = Wrapped(u"<VL<T'a'><T'b'><T'c'>>", 100, u" 0");
  EXPECT_EQ(Breaks(p.get(), 4), u" 000") << "entries past the count read as 0";
  // Inserting moves the later entries up by one, so the space goes from index 0 to 1.
  ASSERT_EQ(InsertParagraphBreakEntry(p.get(), 0, u'-'), 1);
  EXPECT_EQ(Breaks(p.get(), 4), u"- 00");
  // An index well past the entries in use is accepted. The removal below then shifts this x from 9
  // down to 8.
  ASSERT_EQ(InsertParagraphBreakEntry(p.get(), 9, u'x'), 1);
  EXPECT_EQ(ParagraphBreakEntry(p.get(), 9), u'x');
  RemoveParagraphBreakEntry(p.get(), 0);
  EXPECT_EQ(Breaks(p.get(), 3), u" 00");
  EXPECT_EQ(ParagraphBreakEntry(p.get(), 8), u'x');
  // The list grows by 32.
  ASSERT_EQ(SetParagraphBreakEntry(p.get(), 40, u' '), 1);
  // Index 40 does not fit in the first 32 entries, so one growth step gives 32 + 32 = 64.
  EXPECT_EQ(AsParagraph(p.get())->breakCapacity, 64);

  Tree plain = Parse(u"<VL<T'a'><T'b'>>");
  // The call still reports success, so a result of 1 does not prove that an entry was stored.
  ASSERT_EQ(InsertParagraphBreakEntry(plain.get(), 0, u' '), 1);
  EXPECT_EQ(ParagraphBreakEntry(plain.get(), 0), 0) << "no list while the paragraph does not wrap";
}

TEST(ParagraphModelTest, InfoLooksThroughStyleWrappers) {
  Tree styled = Parse(u"<SW2<VR<T'a'><T'b'>>>");
  TextNode* paragraph = nullptr;
  // Starting at -1 shows that each value is really written, since 0 is a valid result for
  // alignment and width.
  int32_t alignment = -1;
  int32_t lines = -1;
  int32_t width = -1;
  GetParagraphInfo(styled.get(), &paragraph, &alignment, &lines, &width);
  EXPECT_EQ(paragraph, styled->firstChild);
  EXPECT_EQ(alignment, 2);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(width, 0);
  Tree run = Parse(u"<T'a'>");
  // The pointer still holds the paragraph of the first query, so the call has to clear it and not
  // just leave it alone.
  GetParagraphInfo(run.get(), &paragraph, &alignment, &lines, &width);
  EXPECT_EQ(paragraph, nullptr);
  EXPECT_EQ(alignment, 0);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(width, 0);
}

TEST(ParagraphModelTest, SettingTheWrapMakesAndFreesTheBreakList) {
  Tree holder = Parse(u"<T'abc'>");
  // The run ends up as a child of a new paragraph. Ownership is given up before the call and the
  // new root is taken over after it, so that the run does not have two owners.
  TextNode* text = holder.release();
  ASSERT_EQ(SetParagraphWrap(&text, 1, 200), 1);
  Tree p(text);
  ASSERT_EQ(p->type, TextNodeKind::Paragraph) << "a text without a paragraph gets one";
  EXPECT_EQ(Write(p.get()), u"<VL<T'abc'>>");
  const TextParagraphNode* node = AsParagraph(p.get());
  EXPECT_EQ(node->wrapWidth, 200);
  EXPECT_EQ(node->grow, 1);
  EXPECT_GE(node->breakCapacity, 32);

  // Marked as measured by hand, so that any reset of the layout by the next calls becomes visible.
  p->layoutState = kLayoutMeasured;
  p->firstChild->layoutState = kLayoutMeasured;
  text = p.get();
  SetParagraphWrap(&text, 1, 200);
  EXPECT_EQ(p->firstChild->layoutState, kLayoutMeasured) << "unchanged values change nothing";
  // Turning the wrap off keeps the paragraph node itself, which is why the node pointer can still
  // be read below.
  SetParagraphWrap(&text, 0, 0);
  EXPECT_EQ(p->firstChild->layoutState, kLayoutDirty);
  EXPECT_EQ(node->breaks, nullptr);
  EXPECT_EQ(node->grow, 0);
}

TEST(ParagraphModelTest, ToRowPutsTheSoftBreakCharactersBack) {
  Tree fraction = Parse(u"</<VC<T'ab'><T'cd'><T'ef'>><T'2'>>");
  TextNode* paragraph = fraction->firstChild;
  TextNode* text = paragraph;
  SetParagraphWrap(&text, 1, 50);
  SetParagraphBreakEntry(paragraph, 0, u' ');
  // Entry 0 holds a space and entry 1 is zero, so the lines join as ab + space + cd + ef. The row
  // also takes the paragraph's place as the numerator, and text is moved on to it.
  ASSERT_EQ(ParagraphToRow(&text), 1);
  EXPECT_EQ(fraction->firstChild, text);
  EXPECT_EQ(Write(fraction.get()), u"</<T'ab cdef'><T'2'>>")
      << "a hard break puts nothing between its lines";

  Tree alone = Parse(u"<VL<T'a'>>");
  text = alone.release();
  ASSERT_EQ(ParagraphToRow(&text), 1);
  Tree row(text);
  EXPECT_EQ(Write(row.get()), u"<T'a'>");
}

TEST(ParagraphModelTest, ToRowThatRunsOutOfMemoryKeepsTheParagraph) {
  Tree p = Parse(u"<VL<T'a'><T'b'>>");
  TextNode* text = p.get();
  {
    // The failing allocator lives only in this block, so that writing the tree afterwards can
    // allocate again.
    fakes::FailingAllocator fail(1);
    EXPECT_EQ(ParagraphToRow(&text), 0);
  }
  // On failure the caller's pointer must not move, because p still owns that node.
  EXPECT_EQ(text, p.get());
  EXPECT_EQ(Write(p.get()), u"<VL<T'a'><T'b'>>");
}

TEST(ParagraphModelTest, NormalisingParagraphs) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"<VL<T'a'>>", u"<T'a'>"},
      // Lines that are paragraphs become lines of the outer one.
      {u"<VC<T'a'><VL<T'b'><T'c'>><T'd'>>", u"<VC<T'a'><T'b'><T'c'><T'd'>>"},
      // ... also inside a style wrapper, which each line then keeps.
      {u"<VL<T'a'><SW2<VL<T'b'><T'c'>>>>", u"<VL<T'a'><SW2<T'b'>><SW2<T'c'>>>"},
      // A style every line shares goes around the paragraph.
      {u"<VL<SW2<T'a'>><SW2<T'b'><!70>>>", u"<SW2<VL<T'a'><H<T'b'><!70>>>>"},
  };
  for (const Case& c : cases) {
    // NormalizeText takes over the released tree and returns the root to keep, which may be a
    // different node, as when a single line loses its paragraph.
    Tree root(NormalizeText(Parse(c.in).release(), nullptr));
    EXPECT_EQ(Write(root.get()), c.out);
  }
  // With a wrap width one line stays a paragraph.
  Tree wrapped = Wrapped(u"<VL<T'a'>>", 80, u"");
  Tree kept(NormalizeText(wrapped.release(), nullptr));
  EXPECT_EQ(kept->type, TextNodeKind::Paragraph);
}

TEST(ParagraphModelTest, FlatteningAWrappedParagraphCarriesTheEntries) {
  // Outer: lines a | inner | d, soft break after a. Inner wraps with a
  // soft break after b.
  Tree outer = Wrapped(u"<VL<T'a'><VL<T'b'><T'c'>><T'd'>>", 120, u"-00");
  TextNode* inner = outer->firstChild->next;
  // A second pointer is passed because the call may redirect it, while inner is still needed for
  // the entry below.
  TextNode* text = inner;
  SetParagraphWrap(&text, 1, 60);
  SetParagraphBreakEntry(inner, 0, u' ');
  inner->changed = 1;
  Tree root(NormalizeText(outer.release(), nullptr));
  ASSERT_EQ(root->type, TextNodeKind::Paragraph);
  EXPECT_EQ(Write(root.get(), kWriteFlattenParagraphs),
            u"<H<T'a'><T1x ><T'b'><T1x ><T'c'><T1x ><T'd'>>");
  // Entry 0 is the outer break after a, entry 1 the inner soft break after b, and entry 2 the
  // outer hard break that followed the inner paragraph and now follows c. Entry 3 lies past the
  // last boundary and reads as 0.
  EXPECT_EQ(Breaks(root.get(), 4), u"- 00");
}

TEST(ParagraphModelTest, ScriptsAndFractionsKeepTheirPartsWhenAStyleIsHoisted) {
  Tree fraction(NormalizeText(Parse(u"</<SW2<T'a'><!70>><SW2<T'b'>>>").release(), nullptr));
  // Once the shared style moves outside, the numerator's two nodes need a row around them, or the
  // fraction would have three children instead of two.
  EXPECT_EQ(Write(fraction.get()), u"<SW2</<H<T'a'><!70>><T'b'>>>");
  Tree script(NormalizeText(Parse(u"<+<T'x'><H<0>>>").release(), nullptr));
  EXPECT_EQ(Write(script.get()), u"<T'x'>") << "an exponent that became empty goes";
}

TEST(StructureTest, NewStructuresHoldPlaceholders) {
  for (TextNodeKind type : {TextNodeKind::Parens, TextNodeKind::SquareBrackets,
                            TextNodeKind::Braces, TextNodeKind::Bars, TextNodeKind::Radical}) {
    StructurePlaceholders p;
    Tree node(NewTextStructure(type, &p));
    ASSERT_TRUE(node) << ToIndex(type);
    EXPECT_EQ(node->type, type);
    EXPECT_EQ(p.atCaret, node->firstChild);
    EXPECT_EQ(p.afterWrap, node->firstChild);
    // With a single part, all three placeholders are the same child. Structures with two parts,
    // below, tell them apart.
    EXPECT_EQ(p.receiver, node->firstChild);
  }
  StructurePlaceholders f;
  Tree fraction(NewTextStructure(TextNodeKind::Fraction, &f));
  EXPECT_EQ(Write(fraction.get()), u"</<T'?'><T'?'>>");
  EXPECT_EQ(f.atCaret, fraction->firstChild);
  EXPECT_EQ(f.receiver, fraction->firstChild) << "a selection becomes the numerator";
  EXPECT_EQ(f.afterWrap, fraction->firstChild->next);
  StructurePlaceholders s;
  Tree script(NewTextStructure(TextNodeKind::Subscript, &s));
  EXPECT_EQ(Write(script.get()), u"<-<T'?'><T'?'>>");
  EXPECT_EQ(s.receiver, script->firstChild) << "a selection becomes the base";
  EXPECT_EQ(s.afterWrap, script->firstChild->next);

  StructurePlaceholders none;
  // A run is not a structure with parts, so nothing is built and the placeholders stay null.
  EXPECT_EQ(NewTextStructure(TextNodeKind::Run, &none), nullptr);
  EXPECT_EQ(none.atCaret, nullptr);
  {
    fakes::FailingAllocator fail(2);
    EXPECT_EQ(NewTextStructure(TextNodeKind::Fraction, &none), nullptr);
  }
}

}  // namespace
}  // namespace vel
