// Texts about objects: object keys, description keys, caret fields, lists,
// units, expressions as math text, step descriptions, information
// sentences with their links, and tips. Names and labels come from a fake
// of the label seams: an object's label is "L" and its handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/mark_slots.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/genus_table.h"
#include "fakes/scoped_service.h"
#include "text/text_builders.h"
#include "text/text_builders_internal.h"
#include "text/text_node_types.h"
#include "text/text_references.h"
#include "text_test_support.h"
#include "value_test_support.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"
#include "values/string_template.h"

namespace vel {
namespace {

using testing_text::Tree;
using testing_text::Write;

// Widens byte by byte, which is right for ASCII alone; the callers here pass the digits of a
// number.
std::u16string Utf16(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// The buffer contract of the fakes: with room for 4, a text of 6 characters is cut to 3 plus the
// terminator, and 3 is returned. Without a buffer or room nothing is written and the result is 0.
int32_t Copy(const std::u16string& text, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const auto n = std::min(static_cast<int32_t>(text.size()), capacity - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return n;
}

// Labels: "P" and the handle for points, "s" and the handle for others;
// genus words "点" and "线段".
class FakeNames : public TemplateFieldServices {
 public:
  // The expected texts below are built with this same function, so a test does not depend on which
  // handle an object happens to get. A null object has an empty label.
  static std::u16string Label(GObj* obj) {
    if (obj == nullptr) return u"";
    return (ClassOf(obj) == ObjectClass::Point ? u"P" : u"s") + Utf16(std::to_string(obj->self));
  }
  // Any nonzero plural appends the plural ending, which is how a test can tell that the plural
  // form was asked for. The two unnamed arguments do not influence the answer.
  int32_t GetGenusName(int32_t genus, int32_t, int32_t plural, char16_t* out,
                       int32_t capacity) override {
    std::u16string word = genus == ToIndex(Genus::Point) ? u"点" : u"对象";
    if (plural != 0) word += u"们";
    return Copy(word, out, capacity);
  }
  // Word, one space, label: point 1 reads "点 P1". This is the longer form that keys such as L1 and
  // fields such as ^B are expected to show.
  int32_t FormatGenusAndLabel(Sketch*, GObj* obj, int32_t, int32_t, char16_t* out,
                              int32_t capacity) override {
    return Copy((ClassOf(obj) == ObjectClass::Point ? u"点 " : u"线段 ") + Label(obj), out,
                capacity);
  }
  int32_t GetLabelText(Sketch*, GObj* obj, int32_t, char16_t* out, int32_t capacity) override {
    return Copy(Label(obj), out, capacity);
  }
};

// The name seam: the label as a run inside a row marked by a style (so
// tests see the seam was asked), counting calls.
class FakeNameNodes : public TextNodeServices {
 public:
  // Hangs a plain run under the parent it is given, so a name shows as <T'...'> in the written
  // trees. The label comes from FakeNames, which keeps both seams in agreement about an object's
  // name.
  TextNode* BuildNameText(Sketch&, GObj* obj, TextNode* parent, int32_t, int32_t flags) override {
    ++calls;
    lastFlags = flags;
    const std::u16string label = FakeNames::Label(obj);
    TextNode* run = NewTextRun(parent, label.data(), static_cast<int32_t>(label.size()));
    return run;
  }
  int32_t calls = 0;
  int32_t lastFlags = -1;
};

// Fixture for the tests below: the value fixture's sketch with both fake seams installed, and
// helpers that turn a built tree into comparable text. The helpers that build a tree also own it,
// so a test that calls them has nothing to free.
class BuilderTest : public testing::ValueFixture {
 protected:
  // The base set-up runs before the sketch is touched. With italic labels off, names come out as
  // bare runs, which is what most expected strings assume; tests of the italic form turn the
  // preference on themselves.
  void SetUp() override {
    ValueFixture::SetUp();
    sketch->defaults.italicLabels = 0;
  }
  // Writes the tree without taking it over. A null node reads "(null)", so a failed build cannot
  // be mistaken for an empty text.
  std::u16string Text(TextNode* node) { return node != nullptr ? Write(node) : u"(null)"; }
  // A nonzero result is turned into "#" and its number, so "#3" in a table of expectations means
  // that the builder refused the key with 3. The node is owned before the result is looked at, so
  // it is freed on both paths.
  std::u16string Key(GObj* obj, const std::u16string& key) {
    TextNode* out = nullptr;
    const int32_t r =
        BuildObjectKeyNode(*sketch, obj, key.data(), static_cast<int32_t>(key.size()), &out);
    Tree owned(out);
    if (r != 0) return u"#" + Utf16(std::to_string(r));
    return Text(out);
  }
  // The short form works on the fixture's sketch; the form below takes the sketch explicitly, for
  // objects that live in another one. A null from the parser comes out as "(null)".
  std::u16string Template(GObj* obj, const char16_t* text, bool description = false,
                          int32_t step = 0) {
    return Template(sketch, obj, text, description, step);
  }
  std::u16string Template(Sketch* in, GObj* obj, const char16_t* text, bool description = false,
                          int32_t step = 0) {
    Tree node(ParseObjectTemplate(*in, obj, text, description, step));
    return Text(node.get());
  }
  FakeNames names;
  FakeNameNodes nodes;
  // Declared after the fakes on purpose of lifetime: members are destroyed in reverse, so both
  // services are taken out before the objects they point to go away.
  fakes::ScopedService<TemplateFieldServices> namesInstalled{&names};
  fakes::ScopedService<TextNodeServices> nodesInstalled{&nodes};
};

std::u16string L(GObj* obj) {
  return FakeNames::Label(obj);
}
// Labels are ASCII.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(static_cast<char>(c));
  return out;
}

// Digit 0 names the object itself and higher digits its parents in order; an L in front adds the
// genus word. A segment has two parents, so 3 is out of range, and "13" fails as a whole although
// its first digit is good.
TEST_F(BuilderTest, ObjectKeys) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  struct Case {
    const char16_t* key;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"0", u"<T'" + L(ab) + u"'>"},
      {u"1", u"<T'" + L(a) + u"'>"},
      {u"2", u"<T'" + L(b) + u"'>"},
      // Each digit names an object in turn; the last one stays.
      {u"12", u"<T'" + L(b) + u"'>"},
      {u"21", u"<T'" + L(a) + u"'>"},
      {u"L0", u"<T'线段 " + L(ab) + u"'>"},
      {u"L1", u"<T'点 " + L(a) + u"'>"},
      {u"3", u"#3"},
      {u"13", u"#3"},
      {u"X0", u"#3"},
      {u"d0", u"#3"},
      {u"N0", u"#3"},
      {u"Q", u"#3"},
      {u"", u"#3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Key(ab, c.key), c.expected)
        << std::string(c.key, c.key + 0) << "key " << std::u16string(c.key).size();
  }
  // The expected strings alone would also match labels fetched some other way; the count shows
  // that the fake name seam was used.
  EXPECT_GT(nodes.calls, 0) << "names come through the name seam";
}

// Covers the two list keys and then BuildTextList itself: its limit, its separators, an empty list
// and an item that cannot be built.
TEST_F(BuilderTest, ObjectListKeysAndTextLists) {
  std::vector<GObj*> points;
  for (int i = 0; i < 8; ++i) points.push_back(Pt(10 * i, 5));
  GObj* poly = Build(ConstraintRow::Segment, {points[0], points[1]});
  // "@1" lists the parents.
  EXPECT_EQ(Key(poly, u"@1"), u"<H<T'" + L(points[0]) + u"'><T'， '><T'" + L(points[1]) + u"'>>");
  // "@2" pairs them with an arrow.
  EXPECT_EQ(Key(poly, u"@2"),
            u"<H<T'" + L(points[0]) + u"'><T' '><!AE><T' '><T'" + L(points[1]) + u"'>>");
  // A list of eight cut after six: the separator and the ellipsis.
  struct Data {
    int32_t built = 0;
  } data;
  // Item callback: appends the index as a run under the parent and reports success. It counts its
  // calls through the data pointer, since a lambda without captures has no state of its own.
  auto item = [](void* d, int32_t index, TextNode* parent) {
    ++static_cast<Data*>(d)->built;
    const std::u16string s = Utf16(std::to_string(index));
    return NewTextRun(parent, s.data(), static_cast<int32_t>(s.size())) != nullptr;
  };
  Tree eight(BuildTextList(item, &data, 8, 6, true));
  EXPECT_EQ(WritePlainTextUtf8(eight.get()), "0， 1， 2， 3， 4， 5， …");
  // The two entries past the limit are not even built, rather than built and cut off.
  EXPECT_EQ(data.built, 6);
  // As many items as the limit is still a complete list, so the last two are joined by "和" and
  // there is no ellipsis.
  Tree six(BuildTextList(item, &data, 6, 6, true));
  EXPECT_EQ(WritePlainTextUtf8(six.get()), "0， 1， 2， 3， 4 和 5") << "no ellipsis at the limit";
  // No items give an empty node. Null is kept for failure, as the last case shows.
  Tree none(BuildTextList(item, &data, 0, 6, true));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->firstChild, nullptr);
  // Indices 0 and 1 succeed and 2 refuses; the result is null, not a list of the two that worked.
  auto failing = [](void*, int32_t index, TextNode* parent) {
    return index < 2 && NewTextRun(parent, u"x", 1) != nullptr;
  };
  EXPECT_EQ(BuildTextList(failing, nullptr, 4, 6, false), nullptr);
}

// Works through the bracketed keys, which hold a template of their own, and the keys accepted in
// descriptions. Several steps change the sketch or the segment and put it back, so the order of
// the lines matters.
TEST_F(BuilderTest, NestedItalicAndDescriptionKeys) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  const std::string pa = Narrow(L(a));
  const std::string pb = Narrow(L(b));
  const std::string s = Narrow(L(ab));
  // The temporary Tree lives to the end of the full expression, so the node stays valid while it
  // is written and is freed right after. The root around the names leaves no trace in the plain
  // text.
  EXPECT_EQ(
      WritePlainTextUtf8(
          Tree(ParseObjectTemplate(*sketch, ab, u"<H<%[R<H<%1><T'-'><%2>>]>>", false, 0)).get()),
      pa + "-" + pb);
  sketch->defaults.italicLabels = 1;
  Tree italic(ParseObjectTemplate(*sketch, ab, u"<%[I<%1>]>", false, 0));
  ASSERT_NE(italic, nullptr);
  EXPECT_EQ(italic->type, TextNodeKind::Style);
  EXPECT_EQ(AsStyleNode(italic.get())->style.slant, 2);
  sketch->defaults.italicLabels = 0;
  Tree plain(ParseObjectTemplate(*sketch, ab, u"<%[I<%1>]>", false, 0));
  EXPECT_EQ(plain->type, TextNodeKind::Run);
  // Step number, the object's own name in bold, the hidden mark.
  EXPECT_EQ(
      WritePlainTextUtf8(Tree(ParseObjectTemplate(*sketch, ab, u"<H<%=><%*>>", true, 3)).get()),
      "3. " + s + " ：");
  EXPECT_EQ(
      WritePlainTextUtf8(Tree(ParseObjectTemplate(*sketch, ab, u"<H<%=><%*>>", true, 0)).get()),
      s + " ：")
      << "step 0 prints no number";
  // The same kind of template now carries the hidden mark between the name and the full stop. The
  // flag is cleared again before the bold and quoted forms are checked.
  ab->hidden = 1;
  EXPECT_EQ(WritePlainTextUtf8(
                Tree(ParseObjectTemplate(*sketch, ab, u"<H<%&><%*><T'。'>>", true, 2)).get()),
            s + "（隐藏）。");
  ab->hidden = 0;
  Tree bold(ParseObjectTemplate(*sketch, ab, u"<%&>", true, 0));
  ASSERT_NE(bold, nullptr);
  // The name is wrapped in a style of weight 2, and step 0 again adds no number.
  EXPECT_EQ(Write(bold.get()), u"<SW2<T'" + L(ab) + u"'>>");
  // A given matched by its label is quoted in dark red once its level is 3.
  ab->label.level = 3;
  ab->label.word = 1;
  Tree quoted(ParseObjectTemplate(*sketch, ab, u"<%&>", true, 0));
  EXPECT_EQ(WritePlainTextUtf8(quoted.get()), "\"" + s + "\"");
  // Back to an ordinary label, otherwise the caret fields below would be read from a quoted one.
  ab->label.level = 0;
  ab->label.word = 0;
  // Caret fields inside description keys.
  EXPECT_EQ(WritePlainTextUtf8(
                Tree(ParseObjectTemplate(*sketch, ab, u"<H<%[^a]><T'/'><%[^B]>>", true, 0)).get()),
            s + "/点 " + pa);
  EXPECT_EQ(ParseObjectTemplate(*sketch, ab, u"<%?>", true, 0), nullptr) << "unknown keys fail";
}

// Lower case letters give a bare label and their capitals add the genus word: a is the object, b,
// c and d its first three parents. The segment has two, so d is empty and x counts 2.
TEST_F(BuilderTest, CaretFields) {
  std::vector<GObj*> points;
  for (int i = 0; i < 7; ++i) points.push_back(Pt(10 * i, 5));
  GObj* ab = Build(ConstraintRow::Segment, {points[0], points[1]});
  const std::u16string pa = L(points[0]);
  const std::u16string pb = L(points[1]);
  struct Case {
    char16_t letter;
    std::u16string expected;
  };
  const Case cases[] = {
      {u'a', L(ab)},
      {u'A', u"线段 " + L(ab)},
      {u'b', pa},
      {u'c', pb},
      {u'd', u""},
      {u'B', u"点 " + pa},
      {u'x', u"2"},
      {u'X', u"2"},
      {u'y', pa + u"， " + pb},
      {u'v', pa + u" 到 " + pb},
      {u'Y', u"点们"},
      {u'r', u"→"},
      {u'T', u"{...}"},
      {u'*', u"此数值"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TemplateFieldText(*sketch, ab, c.letter, 0), c.expected)
        << static_cast<char>(c.letter);
  }
  // The last argument changes what "*" calls the object: 0 says this value, 1 says this button.
  EXPECT_EQ(TemplateFieldText(*sketch, ab, u'*', 1), u"此按钮");
  char16_t small[4];
  // Without a buffer the call measures: it returns the full length and writes nothing.
  EXPECT_EQ(FormatTemplateField(*sketch, ab, u'y', 0, nullptr, 0, nullptr),
            static_cast<int32_t>((pa + u"， " + pb).size()));
  // With points 1 and 2 the full text "P1， P2" has six characters; room for four keeps "P1，" and
  // the terminator, and the result is the three written, not the six needed.
  EXPECT_EQ(FormatTemplateField(*sketch, ab, u'y', 0, nullptr, 4, small), 3);
  EXPECT_EQ(std::u16string(small), (pa + u"， " + pb).substr(0, 3));
}

// The boundary of the list field: six parents are listed in full, while seven end in an ellipsis
// and the seventh label does not appear.
TEST_F(BuilderTest, SixLabelsHaveNoEllipsisSevenHave) {
  std::vector<GObj*> p;
  for (int i = 0; i < 7; ++i) p.push_back(Pt(10 * i, 5));
  GObj* six = Build(ConstraintRow::Polygon, {p[0], p[1], p[2], p[3], p[4], p[5]});
  GObj* seven = Build(ConstraintRow::Polygon, {p[0], p[1], p[2], p[3], p[4], p[5], p[6]});
  ASSERT_NE(six, nullptr);
  ASSERT_NE(seven, nullptr);
  const std::u16string y6 = TemplateFieldText(*sketch, six, u'y', 0);
  const std::u16string y7 = TemplateFieldText(*sketch, seven, u'y', 0);
  EXPECT_EQ(y6.find(u"…"), std::u16string::npos);
  EXPECT_EQ(y7.substr(y7.size() - 1), u"…");
  EXPECT_EQ(y7.find(L(p[6])), std::u16string::npos);
}

// The first number is the power of the angle unit, the second that of the length unit. A power of
// 2 becomes a superscript, a negative power goes under a fraction bar, and two zeros give an empty
// node.
TEST_F(BuilderTest, UnitTexts) {
  sketch->defaults.lengthUnit = 1;
  sketch->defaults.angleUnit = 1;
  struct Case {
    int32_t a;
    int32_t l;
    std::u16string expected;
  };
  const Case cases[] = {
      {0, 0, u"<0>"},
      {1, 0, u"<!B0>"},
      {0, 1, u"<T'厘米'>"},
      {0, 2, u"<H<T' '><+<T'厘米'><T'2'>>>"},
      {2, 0, u"<H<T' '><+<T'度'><T'2'>>>"},
      {1, 1, u"<H<T' 厘米'><!D7><T'度'>>"},
      {1, -1, u"<H<T' '><S+2</<T'度'><T'厘米'>>>>"},
      {-1, 1, u"<H<T' '><S+2</<T'厘米'><T'度'>>>>"},
  };
  for (const Case& c : cases) {
    Tree unit(BuildUnitText(sketch, c.a, c.l, nullptr));
    EXPECT_EQ(Text(unit.get()), c.expected) << c.a << " " << c.l;
  }
  sketch->defaults.angleUnit = 0;
  // Degrees alone are written as the degree sign, radians as a word.
  EXPECT_EQ(Text(Tree(BuildUnitText(sketch, 1, 0, nullptr)).get()), u"<T'弧度'>");
}

// The units are the given sketch's, not the current one's; with no sketch
// they are a new sketch's.
TEST_F(BuilderTest, UnitTextsFollowTheGivenSketchBesideTheCurrentOne) {
  sketch->defaults.lengthUnit = 1;
  sketch->defaults.angleUnit = 1;
  Sketch other(ProgramModules());
  other.defaults.lengthUnit = 1;
  other.defaults.angleUnit = 0;
  // The two sketches differ in their angle unit alone, so a text that used the wrong one would
  // show degrees here.
  EXPECT_EQ(Text(Tree(BuildUnitText(&other, 1, 0, nullptr)).get()), u"<T'弧度'>");
  EXPECT_EQ(Text(Tree(BuildUnitText(&other, 1, -1, nullptr)).get()),
            u"<H<T' '><S+2</<T'弧度'><T'厘米'>>>>");
  EXPECT_EQ(Text(Tree(BuildUnitText(sketch, 1, -1, nullptr)).get()),
            u"<H<T' '><S+2</<T'度'><T'厘米'>>>>");
  // Compared with a newly made sketch and not with fixed words, so the check holds whatever units
  // a new sketch starts with.
  Sketch fresh(ProgramModules());
  EXPECT_EQ(Text(Tree(BuildUnitText(nullptr, 2, 1, nullptr)).get()),
            Text(Tree(BuildUnitText(&fresh, 2, 1, nullptr)).get()));
}

// Postfix expressions over parents named a, b, c and constants.
class ExpressionTextTest : public BuilderTest {
 protected:
  // Renders a postfix token list as the writer's notation. The expression points into the two
  // vectors, which are parameters by value and so outlive the call. Value reference 0 is named a,
  // 1 is b and so on.
  std::u16string Render(std::vector<uint16_t> tokens, std::vector<double> constants = {},
                        int32_t depth = 0, bool* negative = nullptr) {
    Expression e;
    e.tokens = tokens.data();
    e.tokenCount = static_cast<int32_t>(tokens.size());
    e.constants = constants.empty() ? nullptr : constants.data();
    e.constantCount = static_cast<int32_t>(constants.size());
    ExpressionTextContext context;
    context.sketch = sketch;
    context.name = [](void*, int32_t index) {
      const char16_t name[2] = {static_cast<char16_t>(u'a' + index), 0};
      return NewTextRun(nullptr, name, 1);
    };
    std::vector<NameNestingScope*> scopes;
    // One scope alive per level stands for being inside that many nested names. They have to exist
    // while the expression is converted, and go before the text is written.
    for (int32_t i = 0; i < depth; ++i) scopes.push_back(new NameNestingScope);
    // In postfix order the outermost operator comes last, so conversion starts at the last token
    // and works back to its operands.
    TextNode* node = ExpressionToText(e, e.tokenCount - 1, nullptr, 0, 0, negative, context);
    for (auto* s : scopes) delete s;
    // Normalising joins neighbouring runs, which is why a sum is expected as the single run 'a +
    // b' and not as three. A null node skips it and reads "(null)".
    Tree owned(node != nullptr ? NormalizeText(node, nullptr) : nullptr);
    return Text(owned.get());
  }
};

// A token is its kind with an index in the low bits: these are the first three values and the
// first two constants.
constexpr uint16_t A = kTokenValueRef | 0;
constexpr uint16_t B = kTokenValueRef | 1;
constexpr uint16_t C = kTokenValueRef | 2;
constexpr uint16_t K0 = kTokenConstant | 0;
constexpr uint16_t K1 = kTokenConstant | 1;

// Brackets must survive where dropping them would change the value, as in a-(b-c), and go where
// the layout already groups: a fraction bar encloses (a+b) even though the tokens carry a bracket
// marker.
TEST_F(ExpressionTextTest, BracketRules) {
  struct Case {
    const char* what;
    std::vector<uint16_t> tokens;
    std::u16string expected;
  };
  const Case cases[] = {
      {"a-(b-c) keeps them",
       {A, B, C, kTokenMinus, kTokenMinus},
       u"<H<T'a '><!103><T' '><(<H<T'b '><!103><T' c'>>>>"},
      {"(a+b)+c loses them", {A, B, kTokenAdd, C, kTokenAdd}, u"<T'a + b + c'>"},
      {"(a+b)*c", {A, B, kTokenAdd, C, kTokenMultiply}, u"<H<(<T'a + b'>><!D7><T'c'>>"},
      {"a*b+c", {A, B, kTokenMultiply, C, kTokenAdd}, u"<H<T'a'><!D7><T'b + c'>>"},
      {"a/b is a fraction", {A, B, kTokenDivide}, u"</<T'a'><T'b'>>"},
      {"(a+b)/c loses its brackets",
       {A, B, kTokenAdd, kTokenParenMarker, C, kTokenDivide},
       u"</<T'a + b'><T'c'>>"},
      {"a^b^c", {A, B, C, kTokenPower, kTokenPower}, u"<+<T'a'><+<T'b'><T'c'>>>"},
      {"-(-a) brackets the inner negative",
       {A, kTokenNegate, kTokenNegate},
       u"<H<!103><(<H<!103><T'a'>>>>"},
      {"-(a+b)", {A, B, kTokenAdd, kTokenNegate}, u"<H<!103><(<T'a + b'>>>"},
      {"a + -b", {A, B, kTokenNegate, kTokenAdd}, u"<H<T'a + '><!103><T'b'>>"},
      {"(-a)^b", {A, kTokenNegate, B, kTokenPower}, u"<+<H<!103><T'a'>><T'b'>>"},
      {"sqrt a", {A, FunctionToken(kFnSqrt)}, u"<R<T'a'>>"},
      {"abs a", {A, FunctionToken(kFnAbs)}, u"<|<T'a'>>"},
      {"sin(a)", {A, kTokenParenMarker, FunctionToken(kFnSin)}, u"<H<T'sin'><(<T'a'>>>"},
      {"arcsin a", {A, FunctionToken(kFnArcsin)}, u"<H<+<T'sin'><T'-1'>><(<T'a'>>>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.tokens), c.expected) << c.what;
}

// The deeper the nesting, the flatter the form: at depth 1 a fraction becomes "a / b", at depth 2
// the inner of two superscripts becomes "b ^ c", and at depth 3 a root becomes "sqrt(a)".
TEST_F(ExpressionTextTest, InsideNamesFormsStayOnOneLine) {
  EXPECT_EQ(Render({A, B, kTokenDivide}, {}, 1), u"<T'a / b'>");
  EXPECT_EQ(Render({A, B, kTokenAdd, C, kTokenMultiply}, {}, 1), u"<H<T'(a + b)'><!D7><T'c'>>");
  // x^2^3 keeps superscripts up to depth 2.
  EXPECT_EQ(Render({A, B, C, kTokenPower, kTokenPower}, {}, 1), u"<+<T'a'><+<T'b'><T'c'>>>");
  EXPECT_EQ(Render({A, B, C, kTokenPower, kTokenPower}, {}, 2), u"<+<T'a'><T'b ^ c'>>");
  EXPECT_EQ(Render({A, FunctionToken(kFnSqrt)}, {}, 3), u"<T'sqrt(a)'>");
}

// Two constants are recognised by value and shown as π and e; the others are written as numbers.
TEST_F(ExpressionTextTest, Constants) {
  EXPECT_EQ(Render({K0}, {3.1415926535898}), u"<!70>");
  EXPECT_EQ(Render({K0}, {2.7182818284591}), u"<T'e'>");
  EXPECT_EQ(Render({K0}, {0.5}), u"<T'0.5'>");
  bool negative = false;
  // The sign is reported through the pointer in addition to being part of the text.
  EXPECT_EQ(Render({K0}, {-2}, 0, &negative), u"<T'-2'>");
  EXPECT_TRUE(negative);
  sketch->defaults.angleUnit = 1;
  // Angle constants are held in radians: half of π is shown as 90 with a degree sign because the
  // sketch is set to degrees.
  EXPECT_EQ(Render({kTokenAngleConstant | 0}, {1.5707963267948966}), u"<H<T'90'><!B0>>");
  EXPECT_EQ(Render({K0, K1, kTokenAdd}, {1, 2}), u"<T'1 + 2'>");
  sketch->defaults.italicLabels = 1;
  EXPECT_EQ(Render({K0}, {3.1415926535898}), u"<SS2<!70>>");
}

// Follows one sentence through its three outcomes: with links, with a hidden parent, and with no
// sentence at all.
TEST_F(BuilderTest, InformationSentenceWithLinks) {
  auto set = [&](StringList list, int32_t entry, std::u16string text) {
    // Put in front of the list and not at its end, so that a second text for the same entry is met
    // before the first. The empty sentence near the end of the test relies on this.
    services.command.strings.insert(services.command.strings.begin(), {{list, entry}, text});
  };
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* m = Build(ConstraintRow::Segment, {a, b});
  // The segment's relation text index is used as it is.
  const int32_t id = GetDescriptionTemplateId(*sketch, m, false);
  set(StringList::RelationSentence, id, u"^a 连接^b 和^c。");
  TextReferenceLink* links = nullptr;
  Tree text(BuildObjectInfoText(*sketch, m, &links, true, true));
  ASSERT_NE(text, nullptr);
  // Writing twice gives the same bytes: the writer leaves the tree as it found it.
  EXPECT_EQ(WritePlainTextUtf8(text.get()), WritePlainTextUtf8(text.get()));
  const std::string plain = WritePlainTextUtf8(text.get());
  const std::u16string s = L(m);
  EXPECT_NE(plain.find(Narrow(s) + " 连接"), std::string::npos) << plain;
  int count = 0;
  int subjects = 0;
  // Three fields in the sentence give three links. The one of kind 2 is the subject's, and a link
  // carries the object's handle, not a pointer to it.
  for (TextReferenceLink* l = links; l != nullptr; l = l->next) {
    ++count;
    if (l->kind == 2) {
      ++subjects;
      EXPECT_EQ(l->object, m->self);
    }
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(subjects, 1);
  // The links belong to the caller and are separate from the tree, so they are released before the
  // same variable is handed to the next build.
  FreeReferenceLinks(&links);
  // A hidden parent is marked once.
  a->hidden = 1;
  Tree marked(BuildObjectInfoText(*sketch, m, &links, false, true));
  const std::string withMark = WritePlainTextUtf8(marked.get());
  EXPECT_NE(withMark.find("[ 隐藏]"), std::string::npos) << withMark;
  bool hiddenLink = false;
  // The hidden mark brings a link of its own, of kind 3.
  for (TextReferenceLink* l = links; l != nullptr; l = l->next) hiddenLink |= l->kind == 3;
  EXPECT_TRUE(hiddenLink);
  FreeReferenceLinks(&links);
  a->hidden = 0;
  // Without a sentence there is no text and no link.
  set(StringList::RelationSentence, id, u"");
  EXPECT_EQ(BuildObjectInfoText(*sketch, m, &links, true, true), nullptr);
  EXPECT_EQ(links, nullptr);
}

// A link names its object in the sketch of its text, not in another open
// sketch.
TEST_F(BuilderTest, ALinkNamesTheObjectOfItsTextsSketch) {
  GObj* a = Pt(0, 0);
  TextReferenceLink link;
  link.object = a->self;
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // The lookup runs while both sketches are open, which is the situation being tested; the new
  // sketch is gone before the result is compared.
  GObj* found = ReferenceLinkObject(sketch, &link);
  DestroySketch(other);
  EXPECT_EQ(found, a);
  // A handle means nothing without a sketch, so a null sketch finds no object.
  EXPECT_EQ(ReferenceLinkObject(nullptr, &link), nullptr);
}

// The tip states the full count of eight but names six and then puts an ellipsis.
TEST_F(BuilderTest, TipOfEightDependentsListsSix) {
  GObj* a = Pt(0, 0);
  std::vector<GObj*> dependents;
  for (int i = 0; i < 8; ++i)
    dependents.push_back(Build(ConstraintRow::Segment, {a, Pt(10 * i + 10, 7)}));
  TextReferenceLink* links = nullptr;
  Tree tip(BuildObjectTipText(*sketch, a, &links, false));
  ASSERT_NE(tip, nullptr);
  const std::string plain = WritePlainTextUtf8(tip.get());
  EXPECT_NE(plain.find("有 8个子对象"), std::string::npos) << plain;
  EXPECT_NE(plain.find("， …"), std::string::npos) << plain;
  const std::u16string sixth = L(dependents[5]);
  const std::u16string seventh = L(dependents[6]);
  EXPECT_NE(plain.find(Narrow(sixth)), std::string::npos);
  EXPECT_EQ(plain.find(Narrow(seventh) + "。"), std::string::npos);
  int count = 0;
  for (TextReferenceLink* l = links; l != nullptr; l = l->next) ++count;
  // The ellipsis has no link, and neither have the two dependents it stands for.
  EXPECT_EQ(count, 7) << "the object and six dependents";
  FreeReferenceLinks(&links);
  GObj* lone = Pt(3, 3);
  Tree none(BuildObjectTipText(*sketch, lone, &links, false));
  EXPECT_NE(WritePlainTextUtf8(none.get()).find("没有子对象。"), std::string::npos);
  FreeReferenceLinks(&links);
}

// A step reads what it constructs and from what; a step without parents
// names only itself; a hidden step carries the hidden mark.
TEST_F(BuilderTest, StepDescriptionsNameTheObjectAndWhatItIsBuiltFrom) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  const std::string pa = Narrow(L(a));
  const std::string pb = Narrow(L(b));
  const std::string s = Narrow(L(ab));
  // The parents follow the colon in the order they were given, separated by commas: with handles
  // 1, 2 and 3 the line reads "2. 构造线段 s3：P1， P2".
  EXPECT_EQ(WritePlainTextUtf8(Tree(BuildStepDescription(*sketch, ab, 2, nullptr)).get()),
            "2. 构造线段 " + s + "：" + pa + "， " + pb);
  ab->hidden = 1;
  EXPECT_EQ(WritePlainTextUtf8(Tree(BuildStepDescription(*sketch, ab, 2, nullptr)).get()),
            "2. 构造线段 " + s + "：" + pa + "， " + pb + "（隐藏）");
  // A free point has no parents, so the line ends after its name, without a colon.
  EXPECT_EQ(WritePlainTextUtf8(Tree(BuildStepDescription(*sketch, a, 1, nullptr)).get()),
            "1. 构造点 " + pa);
}

TEST_F(BuilderTest, ComputedDescriptionTemplates) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* seg = Build(ConstraintRow::Segment, {a, b});
  // An ordinary segment's template number stays below 151. LaterClassTest plants 155 and 159 as
  // relation texts to get numbers that depend on what the class answers.
  EXPECT_LT(GetDescriptionTemplateId(*sketch, seg, true), 151);
  EXPECT_EQ(GetDescriptionTemplateId(*sketch, nullptr, true), 0);
}

// What the later classes answer, set per test.
struct FakeClassFacts {
  // One shared instance, because the readers in FakeAccess capture nothing and need a fixed place
  // to read from. It lives for the whole program, so its values would carry over from test to test
  // unless they are reset.
  static FakeClassFacts& Get() {
    static FakeClassFacts facts;
    return facts;
  }
  int32_t kind = 0;
  bool polar = false;
  int32_t depth = 1;
  int32_t preimages = 0;
  int32_t maps = 1;
  double lower = 0.0;
  double upper = 0.0;
  bool angle = false;
  bool length = false;
};

// The readers look at the shared facts when they are called, not when they are installed, so a
// test can change a fact between two checks. Each one returns true, meaning that it had an answer.
// The mark reader is left unset.
DescriptionAccess FakeAccess() {
  DescriptionAccess access;
  access.translation = [](const GObj*, int32_t* kind, bool* polar) {
    *kind = FakeClassFacts::Get().kind;
    *polar = FakeClassFacts::Get().polar;
    return true;
  };
  access.iteration = [](const GObj*, int32_t* depth, int32_t* preimages, int32_t* maps) {
    *depth = FakeClassFacts::Get().depth;
    *preimages = FakeClassFacts::Get().preimages;
    *maps = FakeClassFacts::Get().maps;
    return true;
  };
  access.bounds = [](const GObj*, double* lower, double* upper, bool* angle, bool* length) {
    const FakeClassFacts& f = FakeClassFacts::Get();
    *lower = f.lower;
    *upper = f.upper;
    *angle = f.angle;
    *length = f.length;
    return true;
  };
  return access;
}

// The iteration rule that takes its depth from a value (its first parent).

class LaterClassTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    // Back to the defaults before the readers go in, since the previous test may have left its own
    // facts behind.
    FakeClassFacts::Get() = FakeClassFacts{};
    ProgramModules().Hooks<DescriptionAccess>().Install(FakeAccess());
  }
  // Every reader taken back out, as before any class installs one.
  static void RemoveDescriptionReaders() {
    HookSlot<DescriptionAccess>& slot = ProgramModules().Hooks<DescriptionAccess>();
    // Each member is replaced by a value-initialised one of its own type, which makes it empty
    // whatever callable type the member has.
    slot.Replace(&DescriptionAccess::translation, decltype(DescriptionAccess::translation){});
    slot.Replace(&DescriptionAccess::iteration, decltype(DescriptionAccess::iteration){});
    slot.Replace(&DescriptionAccess::bounds, decltype(DescriptionAccess::bounds){});
    slot.Replace(&DescriptionAccess::markGroupComplete,
                 decltype(DescriptionAccess::markGroupComplete){});
  }
  // Like Key in the base fixture, but with the plain text of the node instead of its tree
  // notation, and the same "#" form for a refused key.
  std::string PlainKey(GObj* obj, const std::u16string& key) {
    TextNode* out = nullptr;
    const int32_t r =
        BuildObjectKeyNode(*sketch, obj, key.data(), static_cast<int32_t>(key.size()), &out);
    Tree owned(out);
    if (r == 0) return WritePlainTextUtf8(out);
    // Appended, not "#" + string: g++ 12 at -O3 warns falsely on the latter.
    std::string error = "#";
    return error += std::to_string(r);
  }
};

// The template number depends on three things together: kind 3 gives 94 with three parents and 87
// with one, and kind 0 with one parent gives 100 when polar and 97 when not.
TEST_F(LaterClassTest, TranslationStepsFollowTheKindThePolarFlagAndTheParents) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* c = Pt(60, 10);
  GObj* one = Build(ConstraintRow::Midpoint, {Build(ConstraintRow::Segment, {a, b})});
  GObj* two = Build(ConstraintRow::Segment, {a, c});
  GObj* three = Build(ConstraintRow::Polygon, {a, b, c});
  for (int32_t row : {ToIndex(ConstraintRow::Midpoint), ToIndex(ConstraintRow::Segment),
                      ToIndex(ConstraintRow::Polygon)}) {
    // The three objects are ordinary ones chosen for their one, two and three parents. This
    // relation text sends them through the translation reader.
    ConstraintTable()[static_cast<size_t>(row)].relationText = 155;
  }
  struct Case {
    int32_t kind;
    bool polar;
    GObj* obj;
    int32_t expected;
  };
  const Case cases[] = {
      {3, false, three, 94}, {3, false, one, 87}, {2, false, one, 96},  {2, false, two, 86},
      {0, true, one, 100},   {1, true, two, 95},  {1, true, three, 95}, {0, false, one, 97},
      {1, false, one, 98},   {7, false, one, 99}, {7, false, two, 91},  {0, false, two, 84},
  };
  for (const Case& k : cases) {
    FakeClassFacts::Get().kind = k.kind;
    FakeClassFacts::Get().polar = k.polar;
    EXPECT_EQ(GetDescriptionTemplateId(*sketch, k.obj, true), k.expected)
        << k.kind << (k.polar ? " polar " : " ") << ParentCount(*sketch, k.obj);
    EXPECT_EQ(GetDescriptionTemplateId(*sketch, k.obj, false), k.expected)
        << "the same for sentences";
  }
  RemoveDescriptionReaders();
  // With no reader to ask, the result falls back to 84, the number that kind 0 has with two
  // parents.
  EXPECT_EQ(GetDescriptionTemplateId(*sketch, one, true), 84) << "no class installed";
}

// Uses an ordinary polygon as the iteration: what counts is the order of its seven parents and
// what the fake reader says about them.
TEST_F(LaterClassTest, IterationsNameTheirPreImagesImagesMapsAndDepth) {
  std::vector<GObj*> p;
  for (int i = 0; i < 7; ++i) p.push_back(Pt(10 * i, 5));
  // A depth value, two pre-images, two maps of two images each.
  GObj* rule = Build(ConstraintRow::Polygon, {p[0], p[1], p[2], p[3], p[4], p[5], p[6]});
  ConstraintTable()[ToIndex(ConstraintRow::Polygon)].relationText = 159;
  ConstraintTable()[ToIndex(ConstraintRow::IterateToDepth)].relationText = 159;
  FakeClassFacts::Get().preimages = 2;
  FakeClassFacts::Get().maps = 2;
  FakeClassFacts::Get().depth = 1;
  // Depth 1 and a greater depth have different templates, 14 and 16; for the row that takes its
  // depth from a value they are 15 and 17.
  EXPECT_EQ(GetDescriptionTemplateId(*sketch, rule, true), 14);
  FakeClassFacts::Get().depth = 3;
  EXPECT_EQ(GetDescriptionTemplateId(*sketch, rule, true), 16);

  // From here the first parent is the depth value, so the pre-images are parents 1 and 2, the
  // first map's images 3 and 4, and the second map's 5 and 6: 1 + 2 + 2 × 2 = 7.
  rule->row = ToIndex(ConstraintRow::IterateToDepth);
  FakeClassFacts::Get().depth = 1;
  EXPECT_EQ(GetDescriptionTemplateId(*sketch, rule, true), 15);
  FakeClassFacts::Get().depth = 4;
  EXPECT_EQ(GetDescriptionTemplateId(*sketch, rule, true), 17);
  const auto l = [&](int i) { return L(p[static_cast<size_t>(i)]); };
  struct Case {
    char16_t letter;
    std::u16string expected;
  };
  // The image fields show the first map alone: "i" lists points 3 and 4, and "V" pairs each
  // pre-image with its image there, 1 to 3 and 2 to 4.
  const Case cases[] = {
      {u':', u"2"},
      {u';', u"4"},
      {u'I', l(1) + u"， " + l(2)},
      {u'i', l(3) + u"， " + l(4)},
      {u'V', l(1) + u" 到 " + l(3) + u"， " + l(2) + u" 到 " + l(4)},
      {u't', u"点"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TemplateFieldText(*sketch, rule, c.letter, 0), c.expected)
        << static_cast<char>(c.letter);
  }
  const auto n = [&](int i) { return Narrow(l(i)); };
  // The list keys go further than the fields: @4 gives the pre-images, @5 the images of both maps
  // in one row, and @6 the same images with braces around each map's group.
  EXPECT_EQ(PlainKey(rule, u"@4"), n(1) + "， " + n(2));
  EXPECT_EQ(PlainKey(rule, u"@5"), n(3) + "， " + n(4) + "， " + n(5) + "， " + n(6));
  // Built by appending: g++ 12 at -O3 warns falsely on "{" + string.
  std::string braced(1, '{');
  braced += n(3) + "， " + n(4) + "}， {" + n(5) + "， " + n(6) + "}";
  EXPECT_EQ(PlainKey(rule, u"@6"), braced);
  FakeClassFacts::Get().maps = 1;
  EXPECT_EQ(PlainKey(rule, u"@6"), n(3) + "， " + n(4)) << "one group: no braces";
  // The object gets back the row it was created from before the fixture takes the sketch down.
  rule->row = ToIndex(ConstraintRow::Polygon);
}

// The flags decide how a bound is read: with neither set it is a plain number, with angle it is in
// radians, with length it is in the sketch's internal unit.
TEST_F(LaterClassTest, BoundsAreShownInTheSketchsUnits) {
  GObj* obj = Pt(0, 0);
  sketch->defaults.angleUnit = 1;
  sketch->defaults.lengthUnit = 1;
  // A reference to the shared facts, so each assignment below is seen by the next text built.
  FakeClassFacts& f = FakeClassFacts::Get();
  f.lower = 0.5;
  f.upper = 7;
  EXPECT_EQ(TemplateFieldText(*sketch, obj, u'u', 0), u"0.5");
  EXPECT_EQ(TemplateFieldText(*sketch, obj, u'U', 0), u"7");
  f.angle = true;
  f.upper = 1.5707963267948966;
  EXPECT_EQ(TemplateFieldText(*sketch, obj, u'U', 0), u"90°");
  sketch->defaults.angleUnit = 0;
  f.upper = 2.0;
  // The same field in radians: the number is written as it is, with the unit as a word.
  EXPECT_EQ(TemplateFieldText(*sketch, obj, u'U', 0), u"2弧度");
  f.angle = false;
  f.length = true;
  f.lower = 100.0;
  // 100 internal units are one inch, so with centimetres chosen the text is 2.54.
  EXPECT_EQ(TemplateFieldText(*sketch, obj, u'u', 0), u"2.54厘米");
  RemoveDescriptionReaders();
  EXPECT_EQ(TemplateFieldText(*sketch, obj, u'u', 0), u"") << "no class installed";
}

// Both string lists alternate: an even entry holds a code as digits and the entry after it holds
// the text for that code.
TEST_F(BuilderTest, SymbolCodesAsExportText) {
  for (int32_t i = 0; i < 6; ++i) {
    static const char16_t* list20[] = {u"208", u"角度", u"112", u"pi", u"113", u"theta"};
    services.command.strings.push_back({{StringList::SymbolLongName, i}, list20[i]});
  }
  static const char16_t* list26[] = {u"256", u"圆", u"257", u"∥", u"215", u"*", u"259", u"-"};
  for (int32_t i = 0; i < 8; ++i)
    services.command.strings.push_back({{StringList::SymbolText, i}, list26[i]});
  struct Case {
    int32_t code;
    bool longNames;
    std::string expected;
  };
  // Code 256 has no long name and still reads 圆, from the short list. Codes in neither list fall
  // back to a built-in character, as 97 does to alpha, and 300 has none, so it gives an empty
  // text.
  const Case cases[] = {
      {208, true, "角度"}, {208, false, "\u2220"}, {112, true, "pi"},     {112, false, "\u03c0"},
      {256, true, "圆"},   {215, false, "*"},      {97, false, "\u03b1"}, {300, false, ""},
  };
  for (const Case& c : cases) {
    char out[32];
    const int32_t n = SymbolCodeToText(c.code, out, sizeof out, c.longNames);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.expected) << c.code;
    EXPECT_EQ(out[n], 0);
  }
  char tiny[3];
  // The name is six bytes of UTF-8 and the buffer has three, one of them for the terminator, so at
  // most two can be returned.
  EXPECT_LE(SymbolCodeToText(208, tiny, sizeof tiny, true), 2) << "cut at the buffer";
}

TEST_F(BuilderTest, OwnedTextOutlivesItsSource) {
  TemplateParam param;
  {
    std::u16string source = u"线段 AB";
    ASSERT_TRUE(AssignOwnedText(source.c_str(), &param));
    // Overwritten and then destroyed, so a parameter that merely pointed at the source could not
    // give the right text below.
    source.assign(u"xxxxxxx");
  }
  char16_t out[64];
  FormatTemplate(out, &param, u"^A。", 1, 64);
  EXPECT_EQ(std::u16string(out), u"线段 AB。");
  FreeOwnedText(&param);
  EXPECT_EQ(param.wide, nullptr);
  // A null source becomes an owned empty string and not a null pointer, so it can be read like any
  // other and is released the same way.
  ASSERT_TRUE(AssignOwnedText(nullptr, &param));
  EXPECT_EQ(std::u16string(param.wide), u"");
  FreeOwnedText(&param);
}

// Goes through three states of the format bar: no source installed, a source with nothing set, and
// a source that asks for bold.
TEST_F(BuilderTest, TheFormatBarsStyleWrapsNewTexts) {
  GObj* a = Pt(0, 0);
  // The font checked at the end: the bar will ask for font 9, and the value text must still come
  // out with 5.
  sketch->defaults.textStyles[2].font = 5;
  Tree unstyled(ParseTemplateWithCurrentStyle(*sketch, u"<%0>", a, nullptr));
  EXPECT_EQ(Text(unstyled.get()), u"<T'" + L(a) + u"'>") << "no format bar yet";
  HookSlot<CurrentTextStyleSource>& source = ProgramModules().Hooks<CurrentTextStyleSource>();
  source.Install({[] { return TextStyle{}; }});
  // The node passed in is taken over, and what comes back is what the caller owns; here both are
  // the bare run.
  Tree none(ApplyCurrentTextStyle(*sketch, NewTextRun(nullptr, u"x", 1)));
  EXPECT_EQ(none->type, TextNodeKind::Run) << "nothing set, nothing wrapped";
  // The bar moves to bold.
  source.Replace(
      &CurrentTextStyleSource::style, +[] {
        TextStyle style;
        style.weight = 2;
        style.font = 9;
        return style;
      });
  Tree parent(CreateTextNode(TextNodeKind::Row, nullptr, 0));
  // Held by a plain pointer, since the new text hangs under the parent and is freed with it; a
  // second owner would free it twice.
  TextNode* styled = ParseTemplateWithCurrentStyle(*sketch, u"<%0>", a, parent.get());
  ASSERT_NE(styled, nullptr);
  EXPECT_EQ(styled->parent, parent.get());
  ASSERT_EQ(styled->type, TextNodeKind::Style);
  EXPECT_EQ(AsStyleNode(styled)->style.weight, 2);
  EXPECT_EQ(AsStyleNode(styled)->style.font, 5) << "the font of value texts";
}

// Each marked field reads fixed slots of the sketch's marks and fills a dialog template with the
// labels found there. A slot holds an object's handle and a state, and state 3 means that the mark
// is complete.
TEST_F(BuilderTest, MarkedObjectsNameTheTransformationsGivens) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* c = Pt(60, 10);
  services.command.strings.push_back({{StringList::DialogText, 30}, u"<H<T'关于中心'><%1>>"});
  services.command.strings.push_back({{StringList::DialogText, 31}, u"<H<!D0><%1><%2><%3>>"});
  services.command.strings.push_back({{StringList::DialogText, 32}, u"</<%1><%2>>"});
  services.command.strings.push_back({{StringList::DialogText, 51}, u"t"});
  auto mark = [&](int32_t slot, GObj* obj, int32_t state) {
    sketch->markSlots[static_cast<size_t>(slot)] = {obj != nullptr ? obj->self : 0, state};
  };
  // Takes the tree over and frees it, so the calls below can build their text in place.
  auto plain = [&](TextNode* node) {
    Tree owned(node);
    return node != nullptr ? WritePlainTextUtf8(node) : std::string("(null)");
  };
  EXPECT_EQ(plain(BuildMarkedFieldText(sketch, FieldTextKind::AboutCentre)), "(null)")
      << "nothing marked";
  mark(0, a, 3);
  EXPECT_EQ(plain(BuildMarkedFieldText(sketch, FieldTextKind::AboutCentre)),
            "关于中心" + Narrow(L(a)));
  {
    // The marks are those of the sketch named, not of another open one.
    Sketch* other = CreateSketch(nullptr, ProgramModules());
    ASSERT_NE(other, nullptr);
    const std::string named = plain(BuildMarkedFieldText(sketch, FieldTextKind::AboutCentre));
    DestroySketch(other);
    EXPECT_EQ(named, "关于中心" + Narrow(L(a)));
  }
  // An angle by three points: the header holds the group's state.
  mark(6, a, 0);
  mark(7, b, 0);
  mark(8, c, 0);
  EXPECT_EQ(plain(BuildMarkedFieldText(sketch, FieldTextKind::MarkedAngle)), "(null)")
      << "group not complete";
  mark(5, nullptr, 3);
  Tree angle(BuildMarkedFieldText(sketch, FieldTextKind::MarkedAngle));
  // The points are read from the last slot to the first, so the one in slot 8 comes first in the
  // text.
  EXPECT_EQ(Text(angle.get()), u"<H<!D0><T'" + L(c) + u"'><T'" + L(b) + u"'><T'" + L(a) + u"'>>");
  // A ratio of two segments; an empty denominator reads "t".
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  // Slot 15 is the header of the ratio and slot 17 gives its numerator. The denominator was not
  // marked, so the template's place is filled from text entry 51.
  mark(15, nullptr, 3);
  mark(17, ab, 0);
  EXPECT_EQ(Text(Tree(BuildMarkedFieldText(sketch, FieldTextKind::MarkedRatio)).get()),
            u"</<T'" + L(ab) + u"'><T't'>>");
  // A class that knows better decides what is complete.
  DescriptionAccess access;
  access.markGroupComplete = [](int32_t) { return false; };
  ProgramModules().Hooks<DescriptionAccess>().Install(access);
  // Slot 0 still has state 3, so the null here comes from the installed reader, whose answer takes
  // precedence over the state.
  EXPECT_EQ(plain(BuildMarkedFieldText(sketch, FieldTextKind::AboutCentre)), "(null)");
  EXPECT_EQ(plain(BuildMarkedFieldText(sketch, FieldTextKind::OwnText)), "(null)")
      << "the dialog's own texts are not marks";
}

// The dialogs' line about their object: StringList::DialogText entry 35 names the
// object's second parent between two symbols.
TEST_F(BuilderTest, DialogFieldLineAboutTheDialogsObject) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  DialogFieldTextData data;
  data.sketch = sketch;
  data.object = ab;
  Tree line(BuildDialogFieldText(data, FieldTextKind::ObjectLine));
  ASSERT_TRUE(line);
  EXPECT_EQ(WritePlainTextUtf8(line.get()).find(Narrow(L(b))) != std::string::npos, true)
      << WritePlainTextUtf8(line.get());
  EXPECT_EQ(Text(line.get()).find(L(a)), std::u16string::npos);
  data.object = nullptr;
  // Without an object there is no line, so nothing is left here to own.
  EXPECT_EQ(Text(BuildDialogFieldText(data, FieldTextKind::ObjectLine)), u"(null)");
}

// Texts about objects of a sketch that is not the current one read that
// sketch: its parents, dependents and parameters, not the current sketch's
// objects under the same handles.
TEST_F(BuilderTest, TextsReadTheObjectsSketchNotTheCurrentOne) {
  // The current sketch: points 1 and 2, segment 3 between them.
  GObj* p = Pt(5, 5);
  GObj* q = Pt(7, 7);
  Build(ConstraintRow::Segment, {p, q});
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // Takes the first handle in the other sketch. Its points b and c then have handles 2 and 3 and
  // the segment 4, while 3 is a segment in the current sketch, so a lookup in the wrong one gives
  // a visibly different label.
  Pt(*other, 0, 0);
  GObj* b = Pt(*other, 30, 40);
  GObj* c = Pt(*other, 60, 10);
  GObj* bc = Build(*other, ConstraintRow::Segment, {b, c});
  const std::string pb = Narrow(L(b));
  const std::string pc = Narrow(L(c));
  EXPECT_EQ(WritePlainTextUtf8(Tree(BuildStepDescription(*other, bc, 2, nullptr)).get()),
            "2. 构造线段 " + Narrow(L(bc)) + "：" + pb + "， " + pc);
  EXPECT_EQ(TemplateFieldText(*other, bc, u'y', 0), L(b) + u"， " + L(c));
  // The explanation of an undefined object finds its undefined parent.
  services.command.strings.push_back({{StringList::Undefined, 2}, u"one parent"});
  // One of the two parents is made undefined along with the segment, which selects the entry for a
  // single undefined parent. Both flags are set back before the next texts are built.
  c->defined = 0;
  bc->defined = 0;
  EXPECT_EQ(TemplateFieldText(*other, bc, u'#', 0), u"one parent");
  c->defined = 1;
  bc->defined = 1;
  EXPECT_EQ(Template(other, bc, u"<H<%1><%2>>"), u"<H<T'" + L(b) + u"'><T'" + L(c) + u"'>>");
  TextReferenceLink* links = nullptr;
  Tree tip(BuildObjectTipText(*other, b, &links, false));
  ASSERT_NE(tip, nullptr);
  // A single dependent has its own wording, which names it straight away instead of giving a
  // count.
  EXPECT_NE(WritePlainTextUtf8(tip.get()).find("有一个子对象：" + Narrow(L(bc))), std::string::npos)
      << WritePlainTextUtf8(tip.get());
  for (TextReferenceLink* l = links; l != nullptr; l = l->next) {
    EXPECT_TRUE(l->object == b->self || l->object == bc->self);
  }
  FreeReferenceLinks(&links);
  DestroySketch(other);
}

// A function's label in a dialog field is italic as the dialog's sketch
// prefers, whatever the current sketch prefers.
TEST_F(BuilderTest, FunctionLabelFieldFollowsTheDialogsSketch) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->defaults.italicLabels = 1;
  // Only the genus makes the field name it as a function, f(t).
  GObj* f = Pt(*other, 0, 0);
  f->genus = ToIndex(Genus::Function);
  DialogFieldTextData data;
  data.sketch = other;
  data.object = f;
  // The other sketch wants italics throughout; running with the current preference at 0 and at 1
  // shows that it has no influence.
  for (int32_t current : {0, 1}) {
    sketch->defaults.italicLabels = current;
    Tree label(BuildDialogFieldText(data, FieldTextKind::ObjectLabel));
    ASSERT_TRUE(label);
    const std::u16string text = Text(label.get());
    EXPECT_NE(text.find(u"<S"), std::u16string::npos) << "current prefers " << current;
  }
  // Now the preferences are swapped: the dialog's sketch wants upright labels and the current one
  // italics, and no style node may appear.
  other->defaults.italicLabels = 0;
  sketch->defaults.italicLabels = 1;
  Tree upright(BuildDialogFieldText(data, FieldTextKind::ObjectLabel));
  EXPECT_EQ(Text(upright.get()).find(u"<S"), std::u16string::npos) << Narrow(Text(upright.get()));
  DestroySketch(other);
}

}  // namespace
}  // namespace vel
