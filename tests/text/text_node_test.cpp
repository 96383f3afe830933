// The node model: creation, edits, marks, cloning, normalisation, style
// arithmetic, the symbol table and reference links.
#include "text/text_node.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "fakes/failing_allocator.h"
#include "text/symbol_table.h"
#include "text/text_node_types.h"
#include "text/text_references.h"
#include "text/text_style_ops.h"
#include "text/text_template.h"
#include "text_test_support.h"

namespace vel {
namespace {

using testing_text::Parse;
using testing_text::Tree;
using testing_text::Write;

// Builds small trees, mostly parsed from template literals, changes them through the node
// functions and checks the result as written text, layout marks or caret counts. Tree owns a root
// and frees it at the end of the test, so raw pointers into it are only borrowed, and a node cut
// loose from it has to be freed by hand. Marks are first reset to kLayoutMeasured, so that
// whatever is set afterwards comes from the call under test. The out-of-memory tests put a
// FailingAllocator in a block of its own around the call and look at the tree after the block.
// Style, symbol, run, choice and reference link functions are checked the same way.
TEST(TextNodeTest, CreateAppendsAndMarksForMeasuring) {
  Tree row(CreateTextNode(TextNodeKind::Row, nullptr, 0));
  row->layoutState = kLayoutMeasured;
  TextNode* run = NewTextRun(row.get(), u"ab", 2);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->parent, row.get());
  EXPECT_EQ(row->firstChild, run);
  EXPECT_EQ(run->layoutState, kLayoutDirty);
  EXPECT_NE(row->layoutState, kLayoutMeasured);
  EXPECT_EQ(run->changed, 1);
  EXPECT_EQ(CreateTextNode(TextNodeKind::Key, row.get(), 0), nullptr)
      << "keys exist only in templates";
  EXPECT_EQ(CreateTextNode(static_cast<TextNodeKind>(99), row.get(), 0), nullptr);
}

// Templates name node kinds by letter; the kinds keep the numbers the type
// table is indexed by. The run letter comes before the two kinds that share
// "0" (empty run and custom box), so "0" reads as an empty run.
TEST(TextNodeTest, TemplateLettersNameTheirKinds) {
  // The expected numbers are written out rather than taken from the enum, so reordering the kinds
  // fails here instead of silently shifting the rows of the type table.
  const struct {
    char16_t letter;
    TextNodeKind kind;
    int32_t number;
  } cases[] = {
      {u'H', TextNodeKind::Row, 0},          {u'V', TextNodeKind::Paragraph, 1},
      {u'(', TextNodeKind::Parens, 2},       {u'[', TextNodeKind::SquareBrackets, 3},
      {u'{', TextNodeKind::Braces, 4},       {u'|', TextNodeKind::Bars, 5},
      {u'R', TextNodeKind::Radical, 6},      {u'T', TextNodeKind::Run, 7},
      {u'/', TextNodeKind::Fraction, 8},     {u'S', TextNodeKind::Style, 9},
      {u'+', TextNodeKind::Superscript, 10}, {u'!', TextNodeKind::Symbol, 11},
      {u'-', TextNodeKind::Subscript, 12},   {u'0', TextNodeKind::Empty, 13},
      {u'%', TextNodeKind::Key, 14},         {u'?', TextNodeKind::Choice, 15},
      {u'F', TextNodeKind::Extension, 16},
  };
  for (const auto& c : cases) {
    // Custom has no row among the cases, so a lookup that returned true without storing a kind
    // would show up in the next checks.
    TextNodeKind kind = TextNodeKind::Custom;
    ASSERT_TRUE(TextNodeKindForLetter(c.letter, &kind)) << static_cast<int>(c.letter);
    EXPECT_EQ(kind, c.kind) << static_cast<int>(c.letter);
    EXPECT_EQ(ToIndex(kind), c.number);
    EXPECT_EQ(TextNodeTypeOf(kind).letter, c.letter);
  }
  TextNodeKind untouched = TextNodeKind::Run;
  EXPECT_FALSE(TextNodeKindForLetter(u'Z', &untouched));
  EXPECT_EQ(untouched, TextNodeKind::Run) << "an unknown letter leaves the kind alone";
  // Custom must stay the last kind: the count is its number plus one, and the check below uses
  // that count as the first index past the table.
  EXPECT_EQ(ToIndex(TextNodeKind::Custom) + 1, kTextNodeKindCount);
  EXPECT_EQ(TextNodeTypeOf(static_cast<TextNodeKind>(kTextNodeKindCount)).letter,
            TextNodeTypeOf(TextNodeKind::Empty).letter)
      << "a kind past the table reads as an empty node";
}

// One allocation is allowed, which serves the node itself, and the next one fails. The row must
// then have no child, since a link to a half-made choice would be followed when the row is freed.
TEST(TextNodeTest, CreateThatRunsOutOfMemoryLinksNothing) {
  Tree row(CreateTextNode(TextNodeKind::Row, nullptr, 0));
  {
    // The choice's Init needs a second allocation for its alternatives.
    fakes::FailingAllocator fail(1);
    EXPECT_EQ(CreateTextNode(TextNodeKind::Choice, row.get(), 0), nullptr);
  }
  EXPECT_EQ(row->firstChild, nullptr);
}

// The tree is a row, a style, an inner row and three runs. Freeing "b" has to join "a" to "c" and
// also report the change upwards, because the ancestors cache what they measured.
TEST(TextNodeTest, FreeingAMiddleChildMendsTheChainAndMarks) {
  Tree root = Parse(u"<H<S<H<T'a'><T'b'><T'c'>>>>");
  TextNode* inner = root->firstChild->firstChild;
  TextNode* b = inner->firstChild->next;
  // Parsing leaves its own marks, so they are cleared on the whole path from the inner row to the
  // root. Otherwise the checks below would pass without FreeTextNode doing anything.
  for (TextNode* n : {root.get(), root->firstChild, inner}) {
    n->changed = 0;
    n->layoutState = kLayoutMeasured;
  }
  FreeTextNode(b);
  EXPECT_EQ(Write(inner), u"<H<T'a'><T'c'>>");
  EXPECT_EQ(inner->changed, 1);
  EXPECT_EQ(root->firstChild->changed, 1);
  EXPECT_EQ(root->changed, 1);
  EXPECT_EQ(inner->layoutState, kLayoutDirty);
}

// Each step is checked by writing the row again, which shows both the nesting and that the sibling
// "b" keeps its place.
TEST(TextNodeTest, WrapUnwrapAndReplace) {
  Tree row = Parse(u"<H<T'a'><T'b'>>");
  TextNode* a = row->firstChild;
  // The style is made without a parent, because WrapTextNode itself puts it where "a" stood and
  // hangs "a" beneath it.
  TextNode* s = CreateTextNode(TextNodeKind::Style, nullptr, 0);
  WrapTextNode(a, s);
  EXPECT_EQ(Write(row.get()), u"<H<S<T'a'>><T'b'>>");
  UnwrapTextNode(s);
  EXPECT_EQ(Write(row.get()), u"<H<T'a'><T'b'>>");
  // Symbol codes are written in hexadecimal, so code 112 appears as 70 in the text below.
  TextNode* sym = NewSymbolNode(nullptr, 112);
  ReplaceTextChild(a, sym, row.get());
  EXPECT_EQ(Write(row.get()), u"<H<!70><T'b'>>");
  // After the replacement "a" is no longer in the row, so freeing the row would not reach it and
  // the test has to free it.
  FreeTextNode(a);
}

// The climb relies on a rule: a node that is marked already has marked ancestors, so going further
// would be wasted work. The test breaks that rule on purpose, with a dirty node under a measured
// root, to make the stopping point visible.
TEST(TextNodeTest, MarkDirtyClimbsToTheFirstMarkedAncestor) {
  Tree root = Parse(u"<H<H<H<T'a'>>>>");
  TextNode* mid = root->firstChild;
  TextNode* leaf = mid->firstChild->firstChild;
  for (TextNode* n = leaf; n != nullptr; n = n->parent) n->layoutState = kLayoutMeasured;
  mid->layoutState = kLayoutDirty;
  MarkTextDirty(leaf);
  EXPECT_EQ(leaf->layoutState, kLayoutDirty);
  // The parent gets the weaker mark, as only something below it changed. The edited leaf itself is
  // kLayoutDirty.
  EXPECT_EQ(leaf->parent->layoutState, kLayoutDescendantDirty);
  EXPECT_EQ(mid->layoutState, kLayoutDirty);
  EXPECT_EQ(root->layoutState, kLayoutMeasured) << "stops at the first marked ancestor";
}

// An alternative is not an ordinary child. Its edit makes the choice itself dirty, not merely
// dirty below, and only from the choice upwards does the weaker mark apply.
TEST(TextNodeTest, EditInsideAChoiceAlternativeMarksTheChoice) {
  Tree root = Parse(u"<H<?1<T'a'>>>");
  TextNode* choice = root->firstChild;
  // Alternatives are numbered from 1, as in the template, where ?1 chooses the first.
  TextNode* run = ChoiceAlternative(choice, 1);
  for (TextNode* n : {root.get(), choice, run}) n->layoutState = kLayoutMeasured;
  SetRunText(run, u"xy", 2);
  EXPECT_EQ(choice->layoutState, kLayoutDirty);
  EXPECT_EQ(root->layoutState, kLayoutDescendantDirty);
}

TEST(TextNodeTest, CloneCopiesEverythingDeeply) {
  // The text mixes node kinds that carry data of their own: a style with size and weight, a choice
  // with a chosen number and a value, a symbol, and a paragraph with an alignment. A clone that
  // copied only the links would write a different text.
  const std::u16string text =
      u"<H<S#18W2<T2xab>><?2x7<T1xa><!70>><VC<T1xp><T1xq>><0><-<T1xx><T1x1>>>";
  Tree root = Parse(text.c_str());
  Tree copy(CloneTextNode(root.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(Write(copy.get()), Write(root.get()));
  // Equal text alone would also hold for a shared subtree, so the first children must be different
  // nodes.
  EXPECT_NE(copy->firstChild, root->firstChild);
  TextNode* into = nullptr;
  EXPECT_EQ(CloneTextNodeInto(root.get(), &into), 0);
  Tree owned(into);
  EXPECT_EQ(Write(into), Write(root.get()));
}

// Each round lets one more allocation succeed, so the failure moves through the clone step by
// step: first the root, later a node or a text further in. Every failing round must return 2 and
// hand out no partial tree. The first round that succeeds ends the test.
TEST(TextNodeTest, CloneThatRunsOutOfMemoryLeavesNothing) {
  Tree root = Parse(u"<H<T'a'><T'b'><T'c'><T'd'>>");
  for (int successes = 0; successes < 12; ++successes) {
    TextNode* out = nullptr;
    int32_t r = 0;
    {
      fakes::FailingAllocator fail(successes);
      r = CloneTextNodeInto(root.get(), &out);
    }
    if (r == 0) {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(Write(out), Write(root.get()));
      FreeTextNode(out);
      return;
    }
    EXPECT_EQ(r, 2);
    EXPECT_EQ(out, nullptr);
  }
  FAIL() << "the clone never succeeded";
}

// A run counts its characters, a symbol 1, and a row or style the sum of its content. Brackets add
// 2, as do the radical and the superscript, and a fraction adds 3. A paragraph adds one for each
// break between lines: 2 + 1 + 2 characters and 2 breaks give 7. A choice counts 1 however long
// its chosen text is, and 0 with none chosen.
TEST(TextNodeTest, CaretCountsFollowTheCaretModel) {
  struct Case {
    const char16_t* text;
    int32_t carets;
  } cases[] = {
      {u"<T'abc'>", 3},        {u"<T''>", 0},           {u"<0>", 0},
      {u"<!70>", 1},           {u"<H<T'ab'><!70>>", 3}, {u"<VL<T'ab'><T'c'><T'de'>>", 7},
      {u"<(<T'ab'>>", 4},      {u"<R<T'a'>>", 3},       {u"</<T'ab'><T'c'>>", 6},
      {u"<+<T'x'><T'2'>>", 4}, {u"<?1<T'abc'>>", 1},    {u"<?<T'abc'>>", 0},
      {u"<S#C<T'ab'>>", 2},
  };
  for (const Case& c : cases) {
    Tree root = Parse(c.text);
    // Parents use the counts of their children, so the whole tree is counted before the root's
    // length is read.
    CountCaretsDeep(root.get());
    EXPECT_EQ(root->caretLength, c.carets) << std::string(c.text, c.text + 1);
  }
}

TEST(TextNodeTest, ChildCaretOffsetsCountFromTheWholeText) {
  Tree root = Parse(u"<H<T'ab'></<T'cd'><T'e'>><VL<T'f'><T'gh'>>>");
  // The offsets below are sums of stored caret lengths, so the count has to come first.
  CountCaretsDeep(root.get());
  TextNode* fraction = root->firstChild->next;
  TextNode* denominator = fraction->firstChild->next;
  TextNode* paragraph = fraction->next;
  // "ab" 2, then the fraction: its start 2, numerator at 3, denominator at
  // 3 + 2 + 1.
  EXPECT_EQ(ChildCaretOffsetInText(fraction->firstChild), 3);
  EXPECT_EQ(ChildCaretOffsetInText(denominator), 6);
  // The fraction takes 2 + 1 characters and 3 extra positions, 6 in all, so the paragraph after it
  // starts at 8.
  EXPECT_EQ(ChildCaretOffsetInText(paragraph), 2 + 6);
  // The second line starts after "f" and the line break: 8 + 1 + 1 = 10.
  EXPECT_EQ(ChildCaretOffsetInText(paragraph->firstChild->next), 2 + 6 + 2);
  int32_t base = -1;
  // Caret 4 lies inside the fraction, which covers the positions from 2 up to 8. The base handed
  // back is where that child starts, so 4 - 2 = 2 is the position within it.
  EXPECT_EQ(FindChildAtCaret(root.get(), 4, &base), fraction);
  EXPECT_EQ(base, 2);
}

TEST(TextNodeTest, NormalizeMergesNestedStyleWrappers) {
  Tree root = Parse(u"<SP2#10+1<SW2#C+2<T'a'>>>");
  // NormalizeText takes the tree over and may return a different root, so the Tree has to let go
  // of the old one before the call and a Tree must hold the result.
  TextNode* n = NormalizeText(root.release(), nullptr);
  Tree result(n);
  ASSERT_EQ(n->type, TextNodeKind::Style);
  const TextStyle& s = AsStyleNode(n)->style;
  EXPECT_EQ(s.font, 2);
  // The sizes are hexadecimal: #10 outside is 16 and #C inside is 12. The steps are 1 outside and
  // 2 inside.
  EXPECT_EQ(s.size, 12) << "the inner attribute wins";
  EXPECT_EQ(s.weight, 2);
  EXPECT_EQ(s.sizeSteps, 3) << "size steps add";
  EXPECT_EQ(n->firstChild->type, TextNodeKind::Run);
}

// A wrapper can go when what it sets is already inherited. Weight 2 inside weight 2 changes
// nothing, so only the run remains.
TEST(TextNodeTest, NormalizeDropsWrappersThatAddNothing) {
  TextStyle inherited;
  inherited.weight = 2;
  inherited.red = 1;
  inherited.green = 1;
  inherited.blue = 1;
  Tree same(NormalizeText(Parse(u"<SW2<T'a'>>").release(), &inherited));
  EXPECT_EQ(Write(same.get()), u"<T'a'>");
  // The red value equals the inherited one, but green and blue are not set in this style. The
  // colour counts as a whole, so a match in one part is not enough to drop it.
  Tree colour(NormalizeText(Parse(u"<SR1<T'a'>>").release(), &inherited));
  EXPECT_EQ(colour->type, TextNodeKind::Style) << "a partly set colour stays";
  // A style around nothing but an empty node styles nothing, so the empty node takes its place
  // even with no inherited style.
  Tree empty(NormalizeText(Parse(u"<SW2<0>>").release(), nullptr));
  EXPECT_EQ(empty->type, TextNodeKind::Empty);
}

// The rule that an empty child swallows its style must look at all the children, not just the
// first. Otherwise "a" would lose its weight here.
TEST(TextNodeTest, NormalizeKeepsTheStyleOfSiblingsAfterAnEmptyFirstChild) {
  Tree root(NormalizeText(Parse(u"<H<SW2<0><T'a'>><T'b'>>").release(), nullptr));
  EXPECT_EQ(Write(root.get()), u"<H<SW2<0><T'a'>><T'b'>>");
}

// Nested rows dissolve into the outer row, neighbouring runs join, empty nodes go, and a row or
// paragraph with one child left becomes that child. Equal styles join only when adjacent, so the
// symbol between them keeps them apart. In the last case the paragraph takes over the row: "a"
// joins the first line "b" and "d" the last line "c".
TEST(TextNodeTest, NormalizeAppliesTheRowRules) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"<H<T'a'><T'b'>>", u"<T'ab'>"},
      {u"<H<T'a'><H<T'b'><!70>>>", u"<H<T'ab'><!70>>"},
      {u"<H<T''><0><!70>>", u"<!70>"},
      {u"<H<SW2<T'a'>><SW2<T'b'>>>", u"<SW2<T'ab'>>"},
      {u"<H<SW2<T'a'>><!70><SW2<T'b'>>>", u"<H<SW2<T'a'>><!70><SW2<T'b'>>>"},
      {u"<+<T'x'><0>>", u"<T'x'>"},
      {u"<VL<T'a'>>", u"<T'a'>"},
      {u"<H<T'a'><VL<T'b'><T'c'>><T'd'>>", u"<VL<T'ab'><T'cd'>>"},
  };
  for (const Case& c : cases) {
    Tree root(NormalizeText(Parse(c.in).release(), nullptr));
    EXPECT_EQ(Write(root.get()), c.out);
  }
}

// The row inside the alternative would become the single run 'ab' by the row rules. It stays as it
// is, because the alternatives are not walked like children.
TEST(TextNodeTest, NormalizeLeavesChoiceAlternativesAlone) {
  Tree root(NormalizeText(Parse(u"<H<T'='><?1<H<T'a'><T'b'>>>>").release(), nullptr));
  EXPECT_EQ(Write(root.get()), u"<H<T'='><?1<H<T'a'><T'b'>>>>");
}

// Size 0 means unset: it stays 0 without steps and gives 8 with two. One step takes 20 down to 13
// and two take 24 down to 12, while a negative step count leaves 12 unchanged.
TEST(TextStyleTest, FontSizeFollowsTheStepRules) {
  struct Case {
    int16_t size;
    int16_t steps;
    int32_t expected;
  } cases[] = {{0, 0, 0}, {0, 2, 8}, {20, 1, 13}, {12, 0, 12}, {12, -3, 12}, {24, 2, 12}};
  for (const Case& c : cases) {
    TextStyle s;
    s.size = c.size;
    s.sizeSteps = c.steps;
    EXPECT_EQ(TextStyleFontSize(s), c.expected) << c.size << " " << c.steps;
  }
  // The scale is installed after the table has been checked, since it changes the results: an
  // unset size gave 0 above and now gives 24.
  ProgramModules().Hooks<TextOutputScaleSource>().Install({[] { return 2.0; }});
  TextStyle s;
  EXPECT_EQ(TextStyleFontSize(s), 24) << "output scaling gives a size and scales it";
}

TEST(TextStyleTest, ResolveMergeAndReduce) {
  TextStyle inherited;
  inherited.font = 3;
  inherited.size = 10;
  inherited.sizeSteps = 1;
  TextStyle own;
  own.size = 14;
  own.sizeSteps = 2;
  TextStyle out;
  // Zero stands for "not set", so the font comes from the inherited style, while the node's own
  // size 14 beats the inherited 10. Steps are relative and add up: 1 + 2 = 3.
  ResolveTextStyle(&out, inherited, own);
  EXPECT_EQ(out.font, 3);
  EXPECT_EQ(out.size, 14);
  EXPECT_EQ(out.sizeSteps, 3);
  TextStyle into;
  into.sizeSteps = 5;
  MergeTextStyle(own, &into);
  EXPECT_EQ(into.size, 14);
  EXPECT_EQ(into.sizeSteps, 5) << "size steps are not merged";
  TextStyle reduced = out;
  // With the steps cleared, reducing is about font and size. Font 3 equals the inherited font and
  // is cleared to 0. Size 14 differs from 10 and stays.
  reduced.sizeSteps = 0;
  EXPECT_TRUE(ReduceTextStyle(&reduced, inherited));
  EXPECT_EQ(reduced.font, 0);
  EXPECT_EQ(reduced.size, 14);
  EXPECT_EQ(TextStyleLetterIndex(u'+'), 10);
  // A character that is no style letter gives 11, one past the index of '+', so callers can tell
  // it from a real attribute.
  EXPECT_EQ(TextStyleLetterIndex(u'x'), 11);
  EXPECT_EQ(TextStyleLetter(7), u'R');
}

// Code 256 is a gap although 258 above it is mapped, and -1 and 260 give the same answer as a gap,
// so a caller needs no range check of its own.
TEST(SymbolTableTest, MapsCodesBothWays) {
  EXPECT_EQ(SymbolCodeToUnicode(112), u'π');
  EXPECT_EQ(SymbolCodeToUnicode(208), u'∠');
  EXPECT_EQ(SymbolCodeToUnicode(258), u'△');
  EXPECT_EQ(SymbolCodeToUnicode(256), kNoSymbolChar);
  EXPECT_EQ(SymbolCodeToUnicode(65), kNoSymbolChar);
  EXPECT_EQ(SymbolCodeToUnicode(-1), kNoSymbolChar);
  EXPECT_EQ(SymbolCodeToUnicode(260), kNoSymbolChar);
  EXPECT_EQ(SymbolCodeForUnicode(u'θ'), 113);
  EXPECT_EQ(SymbolCodeForUnicode(0x2013), 45);
  int32_t mapped = 0;
  // Counting the mapped codes catches an entry added or lost anywhere in the table, not just at
  // the codes tested above.
  for (int32_t code = 0; code < kSymbolCodeCount; ++code) {
    if (SymbolCodeToUnicode(code) != kNoSymbolChar) ++mapped;
  }
  EXPECT_EQ(mapped, 55);
}

TEST(RunTest, SettingEqualTextMarksNothing) {
  Tree run(NewTextRun(nullptr, u"ab", 2));
  run->layoutState = kLayoutMeasured;
  // A recognisable value is planted in the cache, so the test can tell whether setting the text
  // touched it.
  AsRun(run.get())->measureCache = 0x20002;
  // The return value 1 means success, not change: equal text returns 1 as well but keeps both the
  // layout state and the cache.
  EXPECT_EQ(SetRunText(run.get(), u"ab", 2), 1);
  EXPECT_EQ(run->layoutState, kLayoutMeasured);
  EXPECT_EQ(AsRun(run.get())->measureCache, 0x20002u);
  EXPECT_EQ(SetRunText(run.get(), u"abc", 3), 1);
  EXPECT_EQ(run->layoutState, kLayoutDirty);
  EXPECT_EQ(AsRun(run.get())->measureCache, 1u);
  EXPECT_EQ(AppendRunText(run.get(), u"def", 3), 1);
  int32_t n = 0;
  const char16_t* s = GetRunText(run.get(), &n);
  EXPECT_EQ(std::u16string(s, n), u"abcdef");
  // The length handed back excludes a terminating zero, which has to survive setting and
  // appending.
  EXPECT_EQ(s[n], 0);
  {
    fakes::FailingAllocator fail(0);
    // Setting the text needs an allocation even though five characters are fewer than the six
    // already held. When it fails the call returns 0 and the old text must still be whole.
    EXPECT_EQ(SetRunText(run.get(), u"zzzzz", 5), 0);
  }
  EXPECT_EQ(std::u16string(GetRunText(run.get(), &n)), u"abcdef");
}

// A space counts as an operator just as the plus symbol does, while letters and the symbol for pi
// do not.
TEST(RunTest, HasOperatorLooksForSpacesAndOperators) {
  Tree spaced(NewTextRun(nullptr, u"a b", 3));
  Tree plain(NewTextRun(nullptr, u"ab", 2));
  EXPECT_EQ(TextHasOperator(spaced.get()), 1);
  EXPECT_EQ(TextHasOperator(plain.get()), 0);
  Tree pi(NewSymbolNode(nullptr, 112));
  Tree plus(NewSymbolNode(nullptr, 43));
  EXPECT_EQ(TextHasOperator(pi.get()), 0);
  EXPECT_EQ(TextHasOperator(plus.get()), 1);
}

// Removing an alternative shifts the later ones down. With "b" gone, number 2 means "c", so
// keeping the old number would silently choose another text. The choice therefore ends up with
// none chosen until one is set again.
TEST(ChoiceTest, RemovingTheChosenAlternativeLeavesNoneChosen) {
  Tree choice = Parse(u"<?2<T'a'><T'b'><T'c'>>");
  EXPECT_EQ(ChoiceCount(choice.get()), 3);
  int32_t index = 0;
  EXPECT_EQ(Write(ChoiceChosen(choice.get(), &index)), u"<T'b'>");
  EXPECT_EQ(index, 2);
  RemoveChoiceAlternative(2, choice.get());
  EXPECT_EQ(ChoiceChosen(choice.get(), &index), nullptr);
  EXPECT_EQ(ChoiceCount(choice.get()), 2);
  SetChoiceChosen(choice.get(), 2);
  EXPECT_EQ(Write(ChoiceChosen(choice.get(), nullptr)), u"<T'c'>");
  // The choice takes over each run it is given, so the runs have no other owner here: 2 + 7 = 9.
  for (int i = 0; i < 7; ++i) AddChoiceAlternative(choice.get(), NewTextRun(nullptr, u"z", 1));
  EXPECT_EQ(ChoiceCount(choice.get()), 9);
}

TEST(ReferenceTest, CollectDropsLinksWhoseReferenceIsGone) {
  Tree root = Parse(u"<H<T'a'><T'b'><T'c'>>");
  TextReferenceLink* list = nullptr;
  TextNode* a = root->firstChild;
  // "c" is looked up before the first link is made, because making a link puts a choice where the
  // linked node was.
  TextNode* c = a->next->next;
  // The node goes in by address: on return "a" points to the new choice, which stands in the row
  // in place of the run.
  TextReferenceLink* la = CreateReferenceLink(&list, &a, false, 1, 11);
  TextReferenceLink* lc = CreateReferenceLink(&list, &c, false, 1, 13);
  ASSERT_NE(la, nullptr);
  ASSERT_NE(lc, nullptr);
  EXPECT_EQ(a->type, TextNodeKind::Choice);
  EXPECT_EQ(root->firstChild, a);
  // "b" is read from the new "a", which also shows that the choice took over the sibling chain.
  TextNode* b = a->next;
  TextReferenceLink* lb = CreateReferenceLink(&list, &b, false, 1, 12);
  ASSERT_NE(lb, nullptr);
  // Highlight off: underline explicitly off, pure blue.
  const TextStyle& style = AsStyleNode(ChoiceChosen(a, nullptr))->style;
  EXPECT_EQ(style.underline, 1);
  EXPECT_EQ(style.blue, 256);
  FreeTextNode(c);
  // Collecting keeps the links whose reference is still found in the tree. The links were made in
  // the order a, c, b and new ones go to the front, so the list was b, c, a and becomes b, a.
  // After this call lc must not be used.
  CollectReferenceLinks(root.get(), &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list, lb);
  EXPECT_EQ(list->next, la);
  EXPECT_EQ(list->next->next, nullptr);
  EXPECT_EQ(lb->object, 12);
  FreeReferenceLinks(&list);
}

}  // namespace
}  // namespace vel
