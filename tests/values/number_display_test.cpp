/*
 * Checks how a number becomes display text, first as plain strings and then as text nodes. The
 * plain tests call ComposeNumberText and DashFirstMinus directly and compare layout, sign, digits
 * and exponent. The fixture tests install TreeText as the text node service, put one run in slot 4
 * of a parts list, and read the results back from the fake tree. Writing a non-plain layout for
 * the first time adds a choice node and its runs to that list; later writes only switch its
 * alternative. The fail flags on TreeText drive the fallback and cleanup paths.
 */
#include "values/number_display.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/constants.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"

namespace vel {
namespace {

// The fake's node: a tree with run texts, symbol codes and a selected
// alternative for choice nodes. The code under test sees it as TextNode.
struct FakeNode {
  // The fake makes runs as 7, symbols as 11 and the choice node as 15; the tests find nodes again
  // by these numbers.
  int32_t type = 0;
  FakeNode* parent = nullptr;
  std::vector<FakeNode*> children;
  std::u16string text;
  int32_t code = 0;
  int32_t alternative = 0;
  // Set in place of a real delete, so a test can still look at a node after it was freed.
  bool freed = false;
};

// The cast works because the nodes handed out by TreeText are FakeNode objects underneath. A null
// pointer stays null in both directions, which lets a failed Make reach the caller as a null
// TextNode.
FakeNode* N(TextNode* node) {
  return reinterpret_cast<FakeNode*>(node);
}
TextNode* TextOf(FakeNode* node) {
  return reinterpret_cast<TextNode*>(node);
}

constexpr char16_t kDash = u'\u2013';

// Builds the number choice template as the text library would: a wrapper
// whose choice node holds the five alternatives, reporting every node.
class TreeText : public TextNodeServices {
 public:
  TextNode* CreateTextNode(TextNodeKind type, TextNode* parent, int32_t) override {
    return TextOf(Make(ToIndex(type), N(parent)));
  }
  void FreeTextNode(TextNode* node) override { Free(N(node)); }
  TextNode* ParentTextNode(TextNode* node) override { return TextOf(N(node)->parent); }
  void AppendTextNode(TextNode* parent, TextNode* child) override { Append(N(parent), N(child)); }
  // The new node has no parent; whoever asked for it must attach it. Within the template this is
  // done by the pi lambda of ParseTextTemplate.
  TextNode* NewSymbolNode(int32_t code) override {
    if (failSymbol) return nullptr;
    FakeNode* node = Make(11, nullptr);
    node->code = code;
    return TextOf(node);
  }
  void SetRunText(TextNode* run, const char16_t* text, int32_t length) override {
    N(run)->text.assign(text, static_cast<size_t>(length));
  }
  // Copies at most capacity - 1 characters and then the terminator, which the returned count
  // leaves out: "1.23" with a capacity of 3 gives "1." and returns 2. The capacity must be at
  // least 1.
  int32_t GetRunText(TextNode* run, char16_t* out, int32_t capacity) override {
    const std::u16string& text = N(run)->text;
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), capacity - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return n;
  }
  int32_t ChoiceAlternative(TextNode* choice) override { return N(choice)->alternative; }
  void SelectChoiceAlternative(TextNode* choice, int32_t alternative) override {
    N(choice)->alternative = alternative;
    // Counts each call, even one that selects the alternative already shown, so a test can notice
    // a needless selection.
    ++selections;
  }
  // Builds a fixed tree whatever the template text says, and reports nodes through the context
  // callback. A child is reported before its parent, with the choice node and the top wrapper
  // last. Returns 0 on success; on failure the result is nonzero and *out stays null.
  int32_t ParseTextTemplate(const TextTemplateContext& context, TextNode** out,
                            const char16_t* text) override {
    *out = nullptr;
    // Stored before the failure check, so the text is known even when parsing is made to fail.
    parsedTemplate = text;
    if (failParse) return 3;
    auto made = [&](FakeNode* node) {
      context.nodeCreated(context.data, TextOf(node), static_cast<TextNodeKind>(node->type));
      return node;
    };
    // The text is set before the node is reported, so the callback sees a finished run.
    auto run = [&](FakeNode* parent, const char16_t* t) {
      FakeNode* node = Make(7, parent);
      node->text = t;
      return made(node);
    };
    // Asks the caller to supply the node for the one-letter name "p" instead of making it here. A
    // nonzero answer stops the build, and the callers of this lambda then free what exists so far.
    auto pi = [&](FakeNode* parent) {
      TextNode* node = nullptr;
      if (context.substitute(context.data, u"p", 1, &node) != 0) return false;
      Append(parent, N(node));
      made(N(node));
      return true;
    };
    FakeNode* top = Make(0, nullptr);
    FakeNode* choice = Make(15, top);
    // The order in which children are added gives the alternative its index: 0 is this node, 1 the
    // power of ten, 2 the lone type 11 node, 3 the multiple of pi and 4 the fraction.
    made(Make(13, choice));
    FakeNode* sup = Make(0, choice);
    run(sup, u"10");
    run(sup, u"");  // exponent
    made(sup);
    // Has the type of a symbol node, but its code stays 0, so the count in PiSymbolsAreSymbolNodes
    // passes over it.
    made(Make(11, choice));
    FakeNode* multiple = Make(0, choice);
    run(multiple, u"");
    if (!pi(multiple)) {
      // Each node was linked to its parent when made, so freeing the top also marks the choice
      // node and all alternatives built up to here.
      Free(top);
      return 2;
    }
    FakeNode* fraction = Make(0, choice);
    run(fraction, u"");
    if (!pi(fraction)) {
      Free(top);
      return 2;
    }
    // The fraction has its numerator run before the pi node and its denominator run after it.
    run(fraction, u"");
    made(choice);
    *out = TextOf(made(top));
    return 0;
  }

  // The list owns the nodes until the fixture ends. Holding them by unique_ptr keeps their
  // addresses valid while the vector grows, which matters because parents, children and the parts
  // list keep raw pointers.
  FakeNode* Make(int32_t type, FakeNode* parent) {
    if (failCreate) return nullptr;
    nodes.push_back(std::make_unique<FakeNode>());
    FakeNode* node = nodes.back().get();
    node->type = type;
    if (parent != nullptr) Append(parent, node);
    return node;
  }
  static void Append(FakeNode* parent, FakeNode* child) {
    child->parent = parent;
    parent->children.push_back(child);
  }
  // Marks the whole subtree but leaves the links and the memory in place.
  static void Free(FakeNode* node) {
    node->freed = true;
    for (FakeNode* child : node->children) Free(child);
  }

  std::vector<std::unique_ptr<FakeNode>> nodes;
  std::u16string parsedTemplate;
  bool failCreate = false;
  bool failSymbol = false;
  bool failParse = false;
  int32_t selections = 0;
};

class NumberFormatDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramModules().Service<TextNodeServices>().Install(&text);
    label = text.Make(0, nullptr);
    // Four empty slots come first, so the number starts at slot 4 and code that forgot to add the
    // slot offset would fail. The run made next brings the list to five entries.
    parts.assign(4, nullptr);
    ASSERT_TRUE(NewNumberRunInSlot(TextOf(label), nullptr, &parts, 4));
  }

  // Counts from the number's first slot: 0 is the plain run. Higher offsets exist only once the
  // choice nodes were created, since the index isn't checked.
  FakeNode* Part(int32_t i) { return N(parts[static_cast<size_t>(4 + i)]); }

  TreeText text;
  FakeNode* label = nullptr;
  LabelParts parts;
};

// Lets expected texts be typed with an ordinary hyphen: "-3" becomes the same text with an en
// dash. It calls the function under test, so the replacement itself is checked against kDash in
// DashOnlyInShortTexts.
std::u16string Dashed(std::u16string s) {
  DashFirstMinus(&s);
  return s;
}

TEST(NumberFormatDisplayText, PlainNumbersByContext) {
  struct Case {
    double x;
    int32_t precision;
    int32_t context;
    std::u16string text;
  };
  // Two effects combine here. The added contexts put a spaced sign in front, and the coefficient
  // contexts drop a magnitude of 1, so 1 as an added coefficient leaves just " + ". Zero vanishes
  // as an added term but stays as a coefficient. A precision of -1 shows up to six significant
  // digits without trailing zeros.
  const Case cases[] = {
      {3, 0, kNumberAlone, u"3"},
      {-3, 0, kNumberAlone, Dashed(u"-3")},
      {3, 0, kNumberAddedTerm, u" + 3"},
      {-3, 2, kNumberAddedTerm, Dashed(u" - 3.00")},
      {0, 2, kNumberAddedTerm, u""},  // a zero term shows nothing
      {0, 2, kNumberAlone, u"0.00"},
      {0, 2, kNumberAddedCoefficient, u" + 0.00"},
      {-0.0, 2, kNumberAlone, u"0.00"},
      {1, 2, kNumberCoefficient, u""},
      {-1, 2, kNumberCoefficient, Dashed(u"-")},
      {1, 2, kNumberAddedCoefficient, u" + "},
      {-1, 2, kNumberAddedCoefficient, Dashed(u" - ")},
      {1, 2, kNumberAlone, u"1.00"},
      {-1, 2, kNumberAddedTerm, Dashed(u" - 1.00")},
      {2.5, -1, kNumberAlone, u"2.5"},
      {1.0 / 3, -1, kNumberAlone, u"0.333333"},
      {1.0 / 3, 9, kNumberAlone, u"0.333333333"},
      {1.0 / 3, 40, kNumberAlone, u"0.333333333"},  // at most nine decimals
      {2.5, 0, kNumberAlone, u"2"},                 // round half to even of the C library
      {999999, 6, kNumberAlone, u"999999.000000"},
      {1000000, 2, kNumberAlone, u"1000000.00"},  // not above the threshold
  };
  for (const Case& c : cases) {
    const NumberDisplayText t = ComposeNumberText(c.x, c.precision, c.context);
    EXPECT_EQ(t.layout, kLayoutPlain) << c.x;
    EXPECT_EQ(t.plain, c.text) << c.x << " p" << c.precision << " c" << c.context;
  }
}

TEST(NumberFormatDisplayText, NegativeZeroThresholds) {
  // Just above -0.5 x 10^-p prints as zero alone; in other contexts it keeps its sign.
  const double above[] = {-0.49, -0.049, -0.0049, -0.00049, -4.9e-05, -4.9e-06, -4.9e-07};
  // Looks for both characters, since a leftover sign could be a dash or an unreplaced hyphen.
  for (int32_t p = 0; p <= 6; ++p) {
    const NumberDisplayText t = ComposeNumberText(above[p], p, kNumberAlone);
    EXPECT_EQ(t.plain.find(kDash), std::u16string::npos) << p;
    EXPECT_EQ(t.plain.find(u'-'), std::u16string::npos) << p;
  }
  // With three decimals the limit is -0.0005: -0.0004 loses its sign, while -0.0006 rounds to
  // -0.001 and keeps it.
  EXPECT_EQ(ComposeNumberText(-0.0004, 3, kNumberAlone).plain, u"0.000");
  EXPECT_EQ(ComposeNumberText(-0.0004, 3, kNumberAddedTerm).plain, Dashed(u" - 0.000"));
  EXPECT_EQ(ComposeNumberText(-0.0006, 3, kNumberAlone).plain, Dashed(u"-0.001"));
  EXPECT_EQ(ComposeNumberText(-4e-7, -1, kNumberAlone).plain, u"0");
  // Beyond six decimals there is no threshold.
  EXPECT_EQ(ComposeNumberText(-1e-9, 7, kNumberAlone).plain, Dashed(u"-0.0000000"));
}

TEST(NumberFormatDisplayText, ScientificLayout) {
  struct Case {
    double x;
    int32_t precision;
    int32_t context;
    std::u16string mantissa;
    std::u16string exponent;
  };
  // The mantissa takes the sign and the requested decimals; the exponent is bare digits with no
  // plus sign or padding. So 1234567.5 with two decimals splits into "1.23" and "6".
  const Case cases[] = {
      {1234567.5, 2, kNumberAlone, u"1.23", u"6"},
      {1234567.5, -1, kNumberAlone, u"1.23457", u"6"},
      {1234567.5, 0, kNumberAlone, u"1", u"6"},
      {-1234567.5, 2, kNumberAlone, Dashed(u"-1.23"), u"6"},
      {-1234567.5, 2, kNumberAddedTerm, Dashed(u" - 1.23"), u"6"},
      {1234567.5, 2, kNumberAddedCoefficient, u" + 1.23", u"6"},
      {1e100, 2, kNumberAlone, u"1.00", u"100"},
      {2.5e15, 1, kNumberAlone, u"2.5", u"15"},
  };
  for (const Case& c : cases) {
    const NumberDisplayText t = ComposeNumberText(c.x, c.precision, c.context);
    EXPECT_EQ(t.layout, kLayoutScientific) << c.x;
    EXPECT_EQ(t.plain, c.mantissa) << c.x;
    EXPECT_EQ(t.exponent, c.exponent) << c.x;
  }
  // With six decimals the printed text has no exponent and shows plainly.
  const NumberDisplayText six = ComposeNumberText(1234567.5, 6, kNumberAlone);
  EXPECT_EQ(six.layout, kLayoutPlain);
  EXPECT_EQ(six.plain, u"1234567.500000");
  // One million itself stays plain at each of these precisions, so the limit is exclusive.
  for (int32_t p = -1; p <= 9; ++p) {
    EXPECT_EQ(ComposeNumberText(999999, p, kNumberAlone).layout, kLayoutPlain) << p;
    EXPECT_EQ(ComposeNumberText(1000000, p, kNumberAlone).layout, kLayoutPlain) << p;
  }
}

// The text carries no infinity symbol because the layout stands for it. A positive infinity on its
// own therefore has an empty text.
TEST(NumberFormatDisplayText, InfinityShowsOnlyItsSign) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    int32_t context;
    std::u16string sign;
  };
  const Case cases[] = {
      {inf, kNumberAlone, u""},
      {-inf, kNumberAlone, Dashed(u"-")},
      {inf, kNumberAddedTerm, u" + "},
      {-inf, kNumberAddedTerm, Dashed(u" - ")},
      {-inf, kNumberCoefficient, Dashed(u"-")},
  };
  for (const Case& c : cases) {
    const NumberDisplayText t = ComposeNumberText(c.x, 2, c.context);
    EXPECT_EQ(t.layout, kLayoutInfinity);
    EXPECT_EQ(t.plain, c.sign);
  }
}

TEST(NumberFormatDisplayText, DashOnlyInShortTexts) {
  std::u16string s = u"a-b-c";
  DashFirstMinus(&s);
  EXPECT_EQ(s, std::u16string(u"a") + kDash + u"b-c");
  // 81 characters is the longest text that is changed; one more and it is left as it was.
  std::u16string longText(81, u'-');
  DashFirstMinus(&longText);
  EXPECT_EQ(longText[0], kDash);
  std::u16string tooLong(82, u'-');
  DashFirstMinus(&tooLong);
  EXPECT_EQ(tooLong[0], u'-');
}

TEST_F(NumberFormatDisplayTest, PlainNumberNeedsNoChoiceNode) {
  SetNumberText(-3, 4, &parts, 1, kNumberAlone);
  EXPECT_EQ(Part(0)->text, Dashed(u"-3.0"));
  EXPECT_EQ(parts.size(), 5u);  // no choice node was made
  EXPECT_EQ(label->children.size(), 1u);
}

TEST_F(NumberFormatDisplayTest, ScientificAndBackToPlain) {
  // The arguments are value, slot, parts, precision and context. The plain run keeps the mantissa,
  // while the power of ten sits in the choice node.
  SetNumberText(1234567.5, 4, &parts, 2, kNumberAlone);
  ASSERT_EQ(parts.size(), 4u + kNumberSlotCount);
  EXPECT_EQ(text.parsedTemplate, kNumberChoiceTemplate);
  FakeNode* choice = Part(kNumberChoiceSlot);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->type, 15);
  EXPECT_EQ(choice->alternative, kLayoutScientific);
  EXPECT_EQ(Part(0)->text, u"1.23");
  EXPECT_EQ(Part(kNumberExponentSlot)->text, u"6");
  // The choice node stands after the plain run, in the same parent.
  ASSERT_EQ(label->children.size(), 2u);
  EXPECT_EQ(label->children[0], Part(0));

  // The choice pointer fetched earlier is used again on purpose: going back to plain must switch
  // the existing node, not replace it.
  SetNumberText(5, 4, &parts, 2, kNumberAlone);
  EXPECT_EQ(choice->alternative, kLayoutPlain);
  EXPECT_EQ(Part(0)->text, u"5.00");
  // Showing an infinity reuses the choice node.
  SetNumberText(-std::numeric_limits<double>::infinity(), 4, &parts, 2, kNumberAlone);
  EXPECT_EQ(choice->alternative, kLayoutInfinity);
  EXPECT_EQ(Part(0)->text, Dashed(u"-"));
  EXPECT_EQ(Part(kNumberChoiceSlot), choice);
  EXPECT_EQ(label->children.size(), 2u);
}

TEST_F(NumberFormatDisplayTest, PlainWritingLeavesAPlainChoiceAlone) {
  ASSERT_TRUE(CreateNumberDisplayNodes(&parts, 4));
  // Taken after the nodes are created, so only a selection made by SetNumberText can change the
  // count.
  const int32_t before = text.selections;
  SetNumberText(2, 4, &parts, 0, kNumberAlone);
  EXPECT_EQ(text.selections, before);
}

TEST_F(NumberFormatDisplayTest, PiFractions) {
  // The arguments are slot, parts, negative, numerator and denominator. A denominator of 1 selects
  // the multiple layout, and a numerator of 1 is left blank, so 1/6 shows pi over 6 without a
  // leading 1.
  SetPiFractionText(4, &parts, true, 2, 3);
  FakeNode* choice = Part(kNumberChoiceSlot);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->alternative, kLayoutPiFraction);
  // The sign here is an ordinary hyphen, unlike the dash that SetNumberText writes.
  EXPECT_EQ(Part(0)->text, u"-");
  EXPECT_EQ(Part(kNumberNumeratorSlot)->text, u"2");
  EXPECT_EQ(Part(kNumberDenominatorSlot)->text, u"3");

  SetPiFractionText(4, &parts, false, 1, 1);
  EXPECT_EQ(choice->alternative, kLayoutPiMultiple);
  EXPECT_EQ(Part(0)->text, u"");
  EXPECT_EQ(Part(kNumberPiMultipleSlot)->text, u"");
  SetPiFractionText(4, &parts, false, 3, 1);
  EXPECT_EQ(Part(kNumberPiMultipleSlot)->text, u"3");
  SetPiFractionText(4, &parts, false, 1, 6);
  EXPECT_EQ(Part(kNumberNumeratorSlot)->text, u"");
  EXPECT_EQ(Part(kNumberDenominatorSlot)->text, u"6");

  SetPlainNumberText(4, &parts, u"7");
  EXPECT_EQ(choice->alternative, kLayoutPlain);
  EXPECT_EQ(Part(0)->text, u"7");
}

TEST_F(NumberFormatDisplayTest, PiSymbolsAreSymbolNodes) {
  ASSERT_TRUE(CreateNumberDisplayNodes(&parts, 4));
  int32_t symbols = 0;
  for (const auto& node : text.nodes) {
    if (node->type == 11 && node->code == 112) ++symbols;
  }
  // One belongs to the multiple of pi and one to the fraction.
  EXPECT_EQ(symbols, 2);
}

TEST_F(NumberFormatDisplayTest, WithoutChoiceNodeTheNumberShowsOnOneLine) {
  // With no choice node to hold the layout, exponent, infinity sign and fraction all have to go
  // into the plain run, and the parts list must not grow.
  text.failParse = true;
  SetNumberText(1234567.5, 4, &parts, 2, kNumberAlone);
  EXPECT_EQ(Part(0)->text, u"1.23e6");
  SetNumberText(std::numeric_limits<double>::infinity(), 4, &parts, 2, kNumberAddedTerm);
  EXPECT_EQ(Part(0)->text, u" + ∞");
  SetPiFractionText(4, &parts, true, 2, 3);
  EXPECT_EQ(Part(0)->text, u"-2π/3");
  EXPECT_EQ(parts.size(), 5u);
}

TEST_F(NumberFormatDisplayTest, FailedSymbolFreesThePartialTree) {
  // The first pi node can't be made, so the template build stops inside the multiple alternative.
  // Neither the parts list nor the label may keep anything of it.
  text.failSymbol = true;
  EXPECT_FALSE(CreateNumberDisplayNodes(&parts, 4));
  EXPECT_EQ(parts.size(), 5u);
  EXPECT_EQ(label->children.size(), 1u);
  for (const auto& node : text.nodes) {
    if (node->type == 15) {
      EXPECT_TRUE(node->freed);
    }
  }
}

TEST_F(NumberFormatDisplayTest, BadSlotsAreIgnored) {
  // The list has five entries, so slots 9, 40 and the negative ones lie outside it. Each call must
  // leave the list and the run untouched.
  SetNumberText(1234567.5, 9, &parts, 2, kNumberAlone);
  SetNumberText(1, -1, &parts, 2, kNumberAlone);
  SetNumberText(1, 4, nullptr, 2, kNumberAlone);
  SetPiFractionText(40, &parts, false, 1, 2);
  SetPlainNumberText(-3, &parts, u"x");
  // Slot 2 is within the list but empty, so there is no run beside which the choice node could be
  // placed.
  EXPECT_FALSE(CreateNumberDisplayNodes(&parts, 2));  // no run in that slot
  EXPECT_EQ(parts.size(), 5u);
  EXPECT_EQ(Part(0)->text, u"");
}

TEST_F(NumberFormatDisplayTest, ReplaceMinusWithDashOnRuns) {
  FakeNode* run = Part(0);
  run->text = u"x-1-2";
  ReplaceMinusWithDash(TextOf(run));
  EXPECT_EQ(run->text, std::u16string(u"x") + kDash + u"1-2");
  // The length limit of DashFirstMinus holds for runs too: 82 characters stay unchanged.
  run->text = std::u16string(82, u'-');
  ReplaceMinusWithDash(TextOf(run));
  EXPECT_EQ(run->text, std::u16string(82, u'-'));
  ReplaceMinusWithDash(nullptr);
}

TEST_F(NumberFormatDisplayTest, FormatNumberAsTextBuildsAGroup) {
  // The last argument permits the pi form. With it, 2 pi / 3 becomes a fraction; without it the
  // same value is written as 2.09 and no choice node is added.
  FakeNode* group = N(FormatNumberAsText(2 * kPi / 3, 2, true));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->type, 0);
  ASSERT_EQ(group->children.size(), 2u);
  EXPECT_EQ(group->children[0]->text, u"");
  // The group's second child is the template's wrapper, and the choice node is the wrapper's first
  // child.
  FakeNode* choice = group->children[1]->children[0];
  EXPECT_EQ(choice->alternative, kLayoutPiFraction);

  FakeNode* plain = N(FormatNumberAsText(2 * kPi / 3, 2, false));
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->children.size(), 1u);
  EXPECT_EQ(plain->children[0]->text, u"2.09");

  // Set last, because from here on the fake can make no node at all.
  text.failCreate = true;
  EXPECT_EQ(FormatNumberAsText(1, 2, false), nullptr);
}

}  // namespace
}  // namespace vel
