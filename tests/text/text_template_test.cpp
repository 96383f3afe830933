// Reading and writing template text: every run form, style letter, key and
// choice, wrap and fallback records, plain text and round trips.
#include "text/text_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/strings/charset.h"
#include "fakes/failing_allocator.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"
#include "text_test_support.h"

namespace vel {
namespace {

using testing_text::Parse;
using testing_text::Tree;
using testing_text::Write;

// Parses template literals, inspects the resulting nodes and writes them out again to compare the
// text. Read passes a UTF-16 literal to ParseTextTemplate and gives whatever comes out to a Tree,
// also on an error, since a failed parse can still hand out a node. The result is 0 for a clean
// read, 1 for one with something tolerated, 2 for lack of memory and 3 for a syntax error. Write
// gives runs in quotes, while WriteTemplateString without options uses the length form. Context
// and options also carry state: a callback with its data on the way in, and the lossy flag on the
// way out.
int32_t Read(const char16_t* text, Tree* out, TemplateParseContext* context = nullptr) {
  TextNode* node = nullptr;
  const int32_t r = ParseTextTemplate(
      context, &node, text, static_cast<int32_t>(std::char_traits<char16_t>::length(text)));
  out->reset(node);
  return r;
}

// The string is built from the reported length, and a node without text gives an empty string
// instead of a null pointer.
std::u16string RunText(const TextNode* node) {
  int32_t n = 0;
  const char16_t* s = GetRunText(node, &n);
  return s != nullptr ? std::u16string(s, n) : std::u16string();
}

// The '>' inside the text must not close the node. Quotes protect it, and in the length form 2x
// takes exactly the two units "a>", so the next '>' is the closing one.
TEST(TemplateTest, QuotedAndLengthFormRunsReadTheSame) {
  Tree a = Parse(u"<T'a>'>");
  Tree b = Parse(u"<T2xa>>");
  Tree c = Parse(u"<T\"a>\">");
  EXPECT_EQ(RunText(a.get()), u"a>");
  EXPECT_EQ(RunText(b.get()), u"a>");
  EXPECT_EQ(RunText(c.get()), u"a>");
  Tree empty = Parse(u"<T''>");
  EXPECT_EQ(empty->type, TextNodeKind::Run);
  EXPECT_EQ(Write(empty.get()), u"<T''>");
  // An empty run is written with quotes even by the writer that otherwise uses the length form,
  // and it stays a run instead of turning into an empty node.
  EXPECT_EQ(WriteTemplateString(empty.get()), u"<T''>");
}

// When quotes are asked for, the writer takes single ones, then double ones if the text holds a
// single quote, and falls back to the length form if it holds both. Nothing is escaped, so a quote
// inside the text would otherwise end it early.
TEST(TemplateTest, RunFormsTheWriterChooses) {
  struct Case {
    const char16_t* text;
    const char16_t* quoted;
    const char16_t* plain;
  } cases[] = {
      {u"ab", u"<T'ab'>", u"<T2xab>"},
      {u"a'b", u"<T\"a'b\">", u"<T3xa'b>"},
      {u"a'\"", u"<T3xa'\">", u"<T3xa'\">"},
      {u"中文", u"<T'中文'>", u"<T2x中文>"},
  };
  for (const Case& c : cases) {
    Tree run(NewTextRun(nullptr, c.text, static_cast<int32_t>(std::u16string(c.text).size())));
    EXPECT_EQ(Write(run.get()), c.quoted);
    EXPECT_EQ(WriteTemplateString(run.get()), c.plain);
    // Only the quoted form is read back here. For the text with both quotes this is the length
    // form as well.
    Tree back = Parse(c.quoted);
    EXPECT_EQ(RunText(back.get()), c.text);
  }
}

TEST(TemplateTest, StyleLettersReadInOrderWithTheFontCallback) {
  TemplateParseContext context;
  // The callback maps the stored font number only: P1 becomes 1 + 4 = 5. The size #18 is
  // hexadecimal, 24, and like the weight it does not pass through the callback.
  context.translateFont = [](int32_t stored, TemplateParseContext*) { return stored + 4; };
  Tree node;
  ASSERT_EQ(Read(u"<SP1#18W2<T'a'>>", &node, &context), 0);
  const TextStyle& s = AsStyleNode(node.get())->style;
  EXPECT_EQ(s.font, 5);
  EXPECT_EQ(s.size, 24);
  EXPECT_EQ(s.weight, 2);
  // A character that is not a style letter is read over with its number.
  Tree other = Parse(u"<Sz12W2<T'a'>>");
  EXPECT_EQ(AsStyleNode(other.get())->style.weight, 2);
}

// Each attribute gets a value of its own, its index plus one, so two letters swapped in the reader
// or writer would show.
TEST(TemplateTest, EveryStyleAttributeRoundTrips) {
  Tree node(CreateTextNode(TextNodeKind::Style, nullptr, 0));
  NewTextRun(node.get(), u"x", 1);
  TextStyle& s = AsStyleNode(node.get())->style;
  for (int32_t i = 0; i < kTextStyleAttributeCount; ++i) {
    SetStyleAttribute(&s, i, static_cast<int16_t>(i + 1));
  }
  // Steps may be negative. Numbers are written as unsigned 32-bit hexadecimal, so -1 becomes
  // FFFFFFFF and has to come back as -1. The attribute before it holds 10 and is written as A.
  s.sizeSteps = -1;
  const std::u16string text = Write(node.get());
  EXPECT_EQ(text, u"<SP1#2W3S4U5O6T7R8G9LA+FFFFFFFF<T'x'>>");
  Tree back = Parse(text.c_str());
  EXPECT_EQ(AsStyleNode(back.get())->style, s);
}

TEST(TemplateTest, ParagraphAlignmentOtherThanLcrIsCentredAndTolerated) {
  Tree node;
  // The space takes the place of the alignment letter. The read still yields a paragraph, but
  // returns 1 instead of 0 to report it.
  EXPECT_EQ(Read(u"<V <T'a'>>", &node), 1);
  ASSERT_TRUE(node);
  EXPECT_EQ(AsParagraph(node.get())->alignment, 1);
  EXPECT_EQ(Read(u"<VR<T'a'><T'b'>>", &node), 0);
  EXPECT_EQ(AsParagraph(node.get())->alignment, 2);
  EXPECT_EQ(CountTextChildren(node.get()), 2);
}

TEST(TemplateTest, WrapRecordOfAThreeLineParagraph) {
  Tree node = Parse(u"<VL<T'a'><T'b'><T'c'>>");
  TextParagraphNode* p = AsParagraph(node.get());
  p->wrapWidth = 200;
  SetParagraphBreakEntry(node.get(), 0, u' ');
  SetParagraphBreakEntry(node.get(), 1, u' ');
  const std::u16string text = Write(node.get());
  EXPECT_EQ(text, u"<VL<T'a'><T'b'><T'c'><F19xxC8x20xCx>>");
  TemplateParseContext keep;
  // The stored width is used only with this flag. The same text read without it, below, gives
  // another width.
  keep.flags = kTemplateKeepWrapWidth;
  Tree back;
  ASSERT_EQ(Read(text.c_str(), &back, &keep), 0);
  EXPECT_EQ(AsParagraph(back.get())->wrapWidth, 200);
  EXPECT_EQ(ParagraphBreakEntry(back.get(), 0), u' ');
  EXPECT_EQ(ParagraphBreakEntry(back.get(), 1), u' ');
  EXPECT_EQ(ParagraphBreakEntry(back.get(), 2), 0);
  EXPECT_EQ(CountTextChildren(back.get()), 3) << "records are not lines";
  Tree fit = Parse(text.c_str());
  // Without the flag the width becomes -1, but the break entries are kept. Writing it shows
  // FFFFFFFF for the width, the same mask C, and a length of F for the 15 units.
  EXPECT_EQ(AsParagraph(fit.get())->wrapWidth, -1);
  TemplateParseContext ignore;
  ignore.flags = kTemplateIgnoreWrapRecords;
  ASSERT_EQ(Read(text.c_str(), &back, &ignore), 0);
  // Ignoring the records leaves the paragraph unwrapped, with width 0, although the text still
  // contains the record.
  EXPECT_EQ(AsParagraph(back.get())->wrapWidth, 0);
  EXPECT_EQ(Write(fit.get()),
            u"<VL<T'a'><T'b'><T'c'><F1Fx"
            u"xFFFFFFFFx20xCx>>");
}

// A record has room for one break character, so a second character goes into a record nested in
// the first. Five lines need two hexadecimal digits of mask: spaces at entries 1 and 3 give 0101
// 0000, which is 50, and the hyphen at entry 0 gives 1000 0000, which is 80. Entry 2 is in neither
// mask and reads back as 0.
TEST(TemplateTest, NestedWrapRecordsForSeveralBreakCharacters) {
  Tree node = Parse(u"<VC<T'a'><T'b'><T'c'><T'd'><T'e'>>");
  AsParagraph(node.get())->wrapWidth = 90;
  SetParagraphBreakEntry(node.get(), 0, u'-');
  SetParagraphBreakEntry(node.get(), 1, u' ');
  SetParagraphBreakEntry(node.get(), 3, u' ');
  const std::u16string text = Write(node.get());
  EXPECT_EQ(text,
            u"<VC<T'a'><T'b'><T'c'><T'd'><T'e'><F1Ax"
            u"x5Ax20x50x<F1Ax"
            u"x5Ax2Dx80x>>>");
  TemplateParseContext keep;
  keep.flags = kTemplateKeepWrapWidth;
  Tree back;
  ASSERT_EQ(Read(text.c_str(), &back, &keep), 0);
  EXPECT_EQ(ParagraphBreakEntry(back.get(), 0), u'-');
  EXPECT_EQ(ParagraphBreakEntry(back.get(), 1), u' ');
  EXPECT_EQ(ParagraphBreakEntry(back.get(), 2), 0);
  EXPECT_EQ(ParagraphBreakEntry(back.get(), 3), u' ');
  // The comparison covers the order of the two records and the width 90, 5A, as well, which the
  // single entries do not show.
  EXPECT_EQ(Write(back.get()), text);
}

TEST(TemplateTest, ChoicesPickTheirAlternative) {
  Tree node = Parse(u"<?2<T'a'><T'b'>>");
  EXPECT_EQ(RunText(ChoiceChosen(node.get(), nullptr)), u"b");
  Tree bad;
  // The chosen number has to exist: 3 with one alternative is a syntax error and gives no node.
  EXPECT_EQ(Read(u"<?3<T'a'>>", &bad), 3);
  EXPECT_FALSE(bad);
  Tree valued = Parse(u"<?1x1F<T'a'>>");
  // The x after the chosen number introduces a hexadecimal value that belongs to the choice node,
  // not to an alternative.
  EXPECT_EQ(valued->value, 0x1F);
  EXPECT_EQ(Write(valued.get()), u"<?1x1F<T'a'>>");
  Tree none = Parse(u"<?<T'a'>>");
  EXPECT_EQ(Write(none.get()), u"<?<T'a'>>");
  // With nothing chosen, resolving writes an empty node, so the surrounding text still has a node
  // in that place.
  EXPECT_EQ(Write(none.get(), kWriteResolveChoices), u"<0>");
  EXPECT_EQ(Write(valued.get(), kWriteResolveChoices), u"<T'a'>");
}

// Resolving puts the chosen run in place of the choice, and the value 1F goes with the choice.
// Dropping font and size removes only P and #, so the style node stays for its weight.
TEST(TemplateTest, FlattenedCopiesShowWhatTheReferenceShowsAndOwnNothing) {
  Tree tree = Parse(u"<SP1#18W2<T'a'><?1x1F<T'b'>>>");
  struct Case {
    bool resolve;
    bool dropFontAndSize;
    const char16_t* expected;
  };
  const Case cases[] = {
      {false, false, u"<SP1#18W2<T'a'><?1x1F<T'b'>>>"},
      {true, false, u"<SP1#18W2<T'a'><T'b'>>"},
      {true, true, u"<SW2<T'a'><T'b'>>"},
  };
  for (const Case& c : cases) {
    // Each copy is freed at the end of its round. The source tree is used again in the next round,
    // so a copy that shared nodes with it would break here.
    Tree copy(FlattenTextCopy(tree.get(), c.resolve, c.dropFontAndSize));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), tree.get());
    EXPECT_EQ(Write(copy.get()), c.expected);
  }
  // The original is untouched by the copies.
  EXPECT_EQ(Write(tree.get()), u"<SP1#18W2<T'a'><?1x1F<T'b'>>>");
  EXPECT_EQ(FlattenTextCopy(nullptr, true, true), nullptr);
}

// Collects what the callback is given. It reaches the callback through the data pointer of the
// context, because the callback is a plain function without state of its own.
struct KeyLog {
  std::vector<std::u16string> keys;
  std::vector<TextNode*> parents;
};

// The key points into units of the template's own charset, UTF-16 in this test, and is bounded by
// its length and not by a terminator. Creating the run with the parent already links it, so the
// callback has nothing to append.
int32_t LogKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
               TemplateParseContext* context) {
  auto* log = static_cast<KeyLog*>(context->data);
  const auto* k = static_cast<const char16_t*>(key);
  log->keys.emplace_back(k, k + length);
  log->parents.push_back(parent);
  *out = NewTextRun(parent, u"K", 1);
  return 0;
}

// A bare key ends at '>', while the length, bracket and quote forms may contain one, as "x>y"
// does. Empty quotes and no key at all both reach the callback as a key of length 0.
TEST(TemplateTest, KeysInEveryForm) {
  KeyLog log;
  TemplateParseContext context;
  context.substitute = LogKey;
  context.data = &log;
  Tree node;
  ASSERT_EQ(Read(u"<H<%A><%3xabc><%[x>y]><%'q'><%\"\"><%>>", &node, &context), 0);
  const std::vector<std::u16string> expected = {u"A", u"abc", u"x>y", u"q", u"", u""};
  EXPECT_EQ(log.keys, expected);
  // The parent passed in is the row still being read, so the callback can already attach nodes to
  // it.
  EXPECT_EQ(log.parents[0], node.get());
  EXPECT_EQ(Write(node.get()), u"<H<T'K'><T'K'><T'K'><T'K'><T'K'><T'K'>>");
  Tree plain;
  EXPECT_EQ(Read(u"<H<%A><%3xabc>>", &plain), 1) << "without a callback keys are tolerated";
  // Each key that nobody replaces leaves an empty node, so the positions of its siblings do not
  // shift.
  EXPECT_EQ(Write(plain.get()), u"<H<0><0>>");
}

// The key is not converted: the callback sees the bytes of the template. The text of a run is
// converted, so byte E9 in Windows-1252 becomes é.
TEST(TemplateTest, KeysInEightBitTemplatesArriveAsBytes) {
  std::vector<std::string> keys;
  TemplateParseContext context;
  context.charset = kTemplateWindows1252;
  context.data = &keys;
  context.substitute = [](TextNode** out, const void* key, int32_t length, TextNode*,
                          TemplateParseContext* c) {
    static_cast<std::vector<std::string>*>(c->data)->emplace_back(static_cast<const char*>(key),
                                                                  length);
    *out = nullptr;
    return 0;
  };
  const char text[] = "<H<%2x12><T'\xe9'>>";
  TextNode* node = nullptr;
  ASSERT_EQ(ParseTextTemplate(&context, &node, text, static_cast<int32_t>(std::strlen(text))), 0);
  // ParseTextTemplate is called directly here and not through Read, so the root needs an owner of
  // its own.
  Tree owned(node);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], "12");
  // The callback handed out no node, yet the run is the second child: the key still takes up a
  // place in the row.
  EXPECT_EQ(RunText(node->firstChild->next), u"é");
}

// The callback's code is returned as the result of the whole parse, and the row already holding
// 'a' is not handed out.
TEST(TemplateTest, FailingKeyAbortsTheParse) {
  TemplateParseContext context;
  context.substitute = [](TextNode** out, const void*, int32_t, TextNode*, TemplateParseContext*) {
    *out = nullptr;
    return 3;
  };
  Tree node;
  EXPECT_EQ(Read(u"<H<T'a'><%x>>", &node, &context), 3);
  EXPECT_FALSE(node);
}

TEST(TemplateTest, ExtensionRecords) {
  // The length B covers both nodes of the record: 6 units for <T'a'> and 5 for <!70>.
  Tree fallback = Parse(u"<FPBx<T'a'><!70>>");
  EXPECT_EQ(Write(fallback.get()), u"<!70>");
  Tree unknown = Parse(u"<FP6x<Q'a'><T'b'>>");
  EXPECT_EQ(unknown->type, TextNodeKind::Empty) << "a node of no type keeps the first candidate";
  // The type Z is not known, so the three units "abc" are skipped by their length and the node
  // after them is read but not kept.
  Tree other = Parse(u"<FZ3xabc<T'thrown'>>");
  EXPECT_EQ(other->type, TextNodeKind::Empty);
  // In a paragraph a wrap record adds no line. In a row it has no meaning and leaves an empty
  // node.
  Tree wrapOutside = Parse(u"<H<F19xxC8x20xCx><T'a'>>");
  EXPECT_EQ(Write(wrapOutside.get()), u"<H<0><T'a'>>");
}

// Among the cases are an unknown kind letter, a missing end, a blank between children, a length
// without its x, lengths reaching past the end of the text, an open bracket and a chosen number
// without alternatives.
TEST(TemplateTest, SyntaxErrors) {
  const char16_t* bad[] = {
      u"",
      u"T'a'>",
      u"<Q>",
      u"<T'a'",
      u"<H<T'a'> >",
      u"<T5xab>",
      u"<T3ab>",
      u"<H<T'a'>x>",
      u"<Sz",
      u"<%[abc>",
      u"<%5xab>",
      u"<V L<F1>>",
      u"<VL<T'a'><F19xx0x20xCx>>",
      u"<VL<T'a'><F12xx>>",
      u"<?1>",
      u"<FP9x<T'a'>>",
  };
  for (const char16_t* text : bad) {
    Tree node;
    EXPECT_EQ(Read(text, &node), 3) << std::string(text, text + std::u16string(text).size());
  }
  Tree unclosed;
  // A result of 3 does not mean that the output pointer is null, so a caller has to free what it
  // receives whatever the code says.
  EXPECT_EQ(Read(u"<H<T'a'>", &unclosed), 3);
  EXPECT_TRUE(unclosed) << "a root complete but for its '>' is handed out";
}

// The reader calls itself for nested nodes, so depth has to be limited before the stack runs out.
// Both texts are properly closed, so depth is the only reason for the first to fail. The limit
// lies somewhere from 50 up to 5000 levels.
TEST(TemplateTest, NestingIsBounded) {
  std::u16string deep;
  for (int i = 0; i < 5000; ++i) deep += u"<H";
  for (int i = 0; i < 5000; ++i) deep += u">";
  Tree node;
  EXPECT_EQ(Read(deep.c_str(), &node), 3);
  std::u16string fine;
  for (int i = 0; i < 50; ++i) fine += u"<H";
  for (int i = 0; i < 50; ++i) fine += u">";
  EXPECT_EQ(Read(fine.c_str(), &node), 0);
}

// Each round allows one more allocation, which moves the failure on through the run texts, the
// style and the choice. Unlike the unclosed root above, lack of memory must return 2 and leave no
// node at all.
TEST(TemplateTest, OutOfMemoryFreesWhatWasBuilt) {
  const char16_t* text = u"<H<T'abc'><S#C<T'd'>><?1<T'e'>><!70>>";
  for (int successes = 0; successes < 30; ++successes) {
    Tree node;
    int32_t r = 0;
    {
      fakes::FailingAllocator fail(successes);
      r = Read(text, &node);
    }
    if (r == 0) {
      EXPECT_EQ(Write(node.get()), u"<H<T'abc'><S#C<T'd'>><?1<T'e'>><!70>>");
      return;
    }
    EXPECT_EQ(r, 2);
    EXPECT_FALSE(node);
  }
  FAIL() << "never read";
}

// Callers size their buffer by a first pass without output, so both passes must agree for each
// flag and for all four together, 1E. The buffer has one unit more than counted. Its '#' must
// survive, which shows that the writer neither overruns nor adds a terminator.
TEST(TemplateTest, CountingWritesExactlyWhatWritingWrites) {
  Tree node = Parse(u"<H<SP2<T'ab'>><VR<T'c'><T'd'>><?1x5<!70>><FP6x<T'e'>><%x><0>>");
  for (uint16_t flags : {0, 0x02, 0x04, 0x08, 0x10, 0x1E}) {
    // The options are made anew for each flag, as the writer can set bits in them itself.
    TemplateWriteOptions options;
    options.flags = flags;
    const int32_t n = WriteTextTemplate(node.get(), nullptr, &options);
    std::u16string out(static_cast<size_t>(n) + 1, u'#');
    EXPECT_EQ(WriteTextTemplate(node.get(), out.data(), &options), n);
    EXPECT_EQ(out.back(), u'#');
  }
}

TEST(TemplateTest, WriterFlags) {
  Tree node = Parse(u"<H<SW2<T'a'><T'b'>><VL<T'c'><T'd'>>>");
  // Without styles the children of the style node move up into the row, so no empty wrapper is
  // left behind.
  EXPECT_EQ(Write(node.get(), kWriteNoStyles), u"<H<T'a'><T'b'><VL<T'c'><T'd'>>>");
  // Flattening turns the paragraph into a row and puts a run with one space where the line break
  // was, so that the lines do not run together.
  EXPECT_EQ(Write(node.get(), kWriteFlattenParagraphs),
            u"<H<SW2<T'a'><T'b'>><H<T'c'><T1x ><T'd'>>>");
}

// The length in front of the text counts bytes of the output, not characters: in UTF-8 1 for a, 2
// for é and 3 for €, 6 in all. In Windows-1252 each takes one byte, so it is 3.
TEST(TemplateTest, EightBitOutputCountsConvertedBytes) {
  Tree node = Parse(u"<T'aé€'>");
  TemplateWriteOptions options;
  options.charset = kUtf8CharsetIndex;
  EXPECT_EQ(WriteTemplateNarrow(node.get(), &options), "<T6xa\xc3\xa9\xe2\x82\xac>");
  TemplateWriteOptions latin;
  latin.charset = kTemplateWindows1252;
  EXPECT_EQ(WriteTemplateNarrow(node.get(), &latin), "<T3xa\xe9\x80>");
  EXPECT_EQ(latin.flags & kWriteLossy, 0);
  Tree chinese = Parse(u"<T'中'>");
  // The options are passed in again because the writer reports through their flags. The bit was
  // clear after the first text, so this character must have set it.
  WriteTemplateNarrow(chinese.get(), &latin);
  EXPECT_NE(latin.flags & kWriteLossy, 0) << "a character the code page lacks is reported";
}

// Symbol numbers in the template are hexadecimal, so !67 is code 103 and !103 is code 259, which
// comes out as a hyphen. Lines are joined with a carriage return and line feed, or with a space
// when flattened.
TEST(TemplateTest, PlainText) {
  struct Case {
    const char16_t* text;
    const char* plain;
    uint16_t flags;
  } cases[] = {
      {u"<H<T'a'></<T'1'><T'2'>>>", "a(1/2)", 0},
      {u"<+<T'x'><T'2'>>", "(x^2)", 0},
      {u"<-<T'x'><T'1'>>", "x[1]", 0},
      {u"<H<(<T'a'>><[<T'b'>><{<T'c'>><|<T'd'>>>", "(a)[b]{c}|d|", 0},
      {u"<R<T'x'>>", "\xe2\x88\x9a(x)", 0},
      {u"<H<!70><!67><!103>>", "\xcf\x80\xce\xb3-", 0},
      {u"<?2<T'a'><T'b'>>", "b", 0},
      {u"<VL<T'a'><T'b'>>", "a\r\nb", 0},
      {u"<VL<T'a'><T'b'>>", "a b", kWriteFlattenParagraphs},
      {u"<T'x\u2013y'>", "x-y", kWriteDashAsHyphen},
      {u"<H<0><SW2<T'z'>>>", "z", 0},
  };
  for (const Case& c : cases) {
    Tree node = Parse(c.text);
    EXPECT_EQ(WritePlainTextUtf8(node.get(), c.flags), c.plain);
  }
}

// Zero has no digits at all: the count is 0 and nothing is stored, so a null buffer is fine for
// it. No terminator is added, hence the string of exactly 4 characters. A 32-bit value needs at
// most 8.
TEST(TemplateTest, HexNumbers) {
  EXPECT_EQ(WriteHexNarrow(0, nullptr), 0);
  char buffer[8];
  EXPECT_EQ(WriteHexNarrow(0xBEEF, buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "BEEF");
  char16_t wide[8];
  EXPECT_EQ(WriteHexWide(0xFFFFFFFFu, wide), 8);
  Tree lower = Parse(u"<!6a>");
  EXPECT_EQ(SymbolCodeOf(lower.get()), 0x6A);
}

TEST(TemplateTest, NodeHookWritesInPlaceOfANode) {
  Tree node = Parse(u"<H<T'a'><!70><T'b'>>");
  TemplateWriteOptions options;
  options.flags = kWriteQuoteRuns;
  // Returning 0 leaves the node to the writer, and returning 1 means that the hook has dealt with
  // it. The hook is also called in the counting pass, where the buffer is null, and must then set
  // the same count of units: 7 for <T'pi'>.
  options.nodeHook = [](const TextNode* n, void* out, int32_t* count, TemplateWriteOptions*) {
    if (n->type != TextNodeKind::Symbol) return 0;
    if (out != nullptr) std::memcpy(out, u"<T'pi'>", 7 * sizeof(char16_t));
    *count = 7;
    return 1;
  };
  EXPECT_EQ(WriteTemplateString(node.get(), &options), u"<H<T'a'><T'pi'><T'b'>>");
}

// An occurrence splits the run into text, symbol and text inside a new row. When it stands at the
// start there is no text before it, and no empty run is written for it.
TEST(TemplateTest, RunWrittenWithANeedleReplaced) {
  Tree run = Parse(u"<T'a = b'>");
  Tree symbol = Parse(u"<!70>");
  TemplateWriteOptions options;
  options.flags = kWriteQuoteRuns;
  // This hook claims every node but writes nothing and sets no count. The expected text can only
  // come out if it is switched off while the pieces are written.
  options.nodeHook = [](const TextNode*, void*, int32_t*, TemplateWriteOptions*) { return 1; };
  auto write = [&](const char16_t* needle) {
    const auto n = static_cast<int32_t>(std::u16string(needle).size());
    // The first call only counts and the second fills a buffer of that size, so the two must find
    // the same occurrences.
    const int32_t count = WriteRunReplacing(needle, n, run.get(), symbol.get(), nullptr, &options);
    std::u16string out(static_cast<size_t>(count), u'#');
    WriteRunReplacing(needle, n, run.get(), symbol.get(), out.data(), &options);
    return out;
  };
  EXPECT_EQ(write(u" = "), u"<H<T'a'><!70><T'b'>>");
  EXPECT_EQ(write(u"a"), u"<H<!70><T' = b'>>");
  EXPECT_EQ(write(u"zz"), u"<T'a = b'>") << "no occurrence: the run as it is";
  EXPECT_NE(options.nodeHook, nullptr) << "the hook is back afterwards";
}

TEST(TemplateTest, RoundTripsOfWrittenText) {
  const char16_t* texts[] = {
      u"<H<T'a'><!70><SR100GCLFF<T'b'>><+<T'x'><T'2'>>>",
      u"<VC<T'line one'><H<T'two'><R<T'3'>>><F19xxC8x20x8x>>",
      u"<?3x2<0><T'b'></<T'1'><T'2'>>>",
      u"<H<(<T'a'>><[<T'b'>><{<T'c'>><|<T'd'>><-<T'x'><T'i'>>>",
  };
  for (const char16_t* text : texts) {
    Tree node = Parse(text);
    // The first written text is the reference, not the literal, because writing changes the form:
    // quoted runs become length runs, and the width C8 in the wrap record comes back as FFFFFFFF.
    // From then on, reading and writing must change nothing.
    const std::u16string first = WriteTemplateString(node.get());
    Tree again = Parse(first.c_str());
    EXPECT_EQ(WriteTemplateString(again.get()), first);
  }
}

}  // namespace
}  // namespace vel
