/*
 * Checks the texts built for function objects: the name, the full definition, and the parts that
 * make up a label. Tokenised source goes into a request, the request becomes a calculation object,
 * and that object is evaluated and then read back through the text builders. Names inside the
 * texts come from the fixture's label map, keyed by object, so a test sets the labels before it
 * asks for a text. The helpers cut their strings at the returned length, so a wrong count shows up
 * as a wrong text.
 */
#include <string>
#include <vector>

#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

class FunctionTextTest : public ValueFixture {
 protected:
  // The source names parents by position: $0 reads the first entry of parents as a value and @0
  // calls it as a function, so the order of the list matters. Without parents the object takes the
  // free row and gets no parent block. The result is null when the request cannot be set up or the
  // object cannot be made, so callers check it first.
  GObj* Function(std::string_view source, std::initializer_list<GObj*> parents, int32_t kind,
                 uint16_t flags = 0) {
    CalculationRequest request;
    if (!ValueDisplaySettings::Init(sketch, kMeasureParameter, &request)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    EXPECT_TRUE(request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size())));
    request.kind = kind;
    request.flags = flags;
    ObjectBasics objectBasics;
    objectBasics.row = parents.size() == 0 ? ToIndex(ConstraintRow::Free) : 85;
    objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
    objectBasics.genus = ToIndex(Genus::ScalarValue);
    GObj* obj = CreateConstrainedObject(*sketch, objectBasics, &request,
                                        parents.size() ? Block(*sketch, parents) : 0, 0, nullptr,
                                        true, false, nullptr, false);
    if (obj != nullptr) Eval(obj);
    return obj;
  }
  std::u16string Name(GObj* f, int32_t mode) {
    char16_t buffer[64];
    const int32_t n = Calculation::FunctionNameText(*sketch, f, buffer, mode, 64);
    return std::u16string(buffer, static_cast<size_t>(n));
  }
  std::u16string Definition(GObj* obj) {
    char16_t buffer[256];
    const int32_t n = Calculation::BuildDefinitionText(*sketch, obj, buffer, 256);
    return std::u16string(buffer, static_cast<size_t>(n));
  }
};

// The plain texts name the function; the notation flag changes how its
// label reads, never these texts.
TEST_F(FunctionTextTest, NameAndDefinitionForEachKindWithAndWithoutNotation) {
  struct Case {
    int32_t kind;
    const char16_t* name;
    const char16_t* definition;
  };
  const Case cases[] = {
      {kExprYOfX, u"f(x)", u"f(x)=x^2+3"},
      {kExprXOfY, u"f(y)", u"f(y)=y^2+3"},
      {kExprROfTheta, u"f(θ)", u"f(θ)=θ^2+3"},
      {kExprThetaOfR, u"f(r)", u"f(r)=r^2+3"},
  };
  for (const Case& c : cases) {
    for (const uint16_t flags : {uint16_t{0}, kCalcNoNotation}) {
      SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " flags " << flags);
      GObj* f = Function("x ^ 2 + 3", {}, c.kind, flags);
      ASSERT_NE(f, nullptr);
      // The flag is stored inverted: a request without kCalcNoNotation gives notationFlag 1, and
      // one with it gives 0.
      EXPECT_EQ(AsCalculation(f)->notationFlag, flags == 0 ? 1 : 0);
      text.labels[f] = u"f";
      EXPECT_EQ(Name(f, 2), c.name);
      // Mode 1 stops after the opening parenthesis, while mode 2 gives the whole name with its
      // variable.
      EXPECT_EQ(Name(f, 1), u"f(");
      EXPECT_EQ(Definition(f), c.definition);
    }
  }
}

TEST_F(FunctionTextTest, DefinitionsNameMeasurementsParametersAndCalledFunctions) {
  GObj* d = Measure(ConstraintRow::MeasureDistance, {Pt(0, 0), Pt(3, 4)});
  GObj* t = CreateParameterWithValue(*sketch, 2);
  ASSERT_NE(t, nullptr);
  GObj* g = Function("x + 1", {}, kExprYOfX);
  ASSERT_NE(g, nullptr);
  text.labels[d] = u"m AB";  // a blank: parenthesised
  text.labels[t] = u"t₁";
  text.labels[g] = u"g";
  // Parents are d, g, t, so $0 is the distance, @1 calls g and $2 is the parameter. The label of t
  // has no blank and stays bare, and pi comes out as its symbol.
  GObj* f = Function("$0 * @1(x) - sin($2 * pi)", {d, g, t}, kExprYOfX);
  ASSERT_NE(f, nullptr);
  text.labels[f] = u"f";
  EXPECT_EQ(Definition(f), u"f(x)=(m AB)*g(x)-sin(t₁*π)");

  // A calculation has no name part.
  GObj* c = Calc("$0 / $1", {t, d});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Definition(c), u"t₁/(m AB)");
}

TEST_F(FunctionTextTest, CountingAndTruncation) {
  GObj* f = Function("x * 10", {}, kExprYOfX);
  ASSERT_NE(f, nullptr);
  text.labels[f] = u"h";
  EXPECT_EQ(Calculation::BuildDefinitionText(*sketch, f, nullptr, 0), 9);  // "h(x)=x*10"
  EXPECT_EQ(Calculation::FunctionNameText(*sketch, f, nullptr, 2, 0), 4);
  char16_t small[5] = {u'#', u'#', u'#', u'#', u'#'};
  // Five units of room hold four characters and the terminator, so the text is cut to "h(x)" and
  // the count is what was written, not the full 9 given for a null buffer.
  EXPECT_EQ(Calculation::BuildDefinitionText(*sketch, f, small, 5), 4);
  EXPECT_EQ(std::u16string(small), u"h(x)");
  EXPECT_EQ(Calculation::BuildDefinitionText(*sketch, f, small, 0), 0);
  EXPECT_EQ(small[0], u'h');  // no room: nothing written
  // A null object still ends the buffer with a terminator, unlike a size of 0, which leaves the
  // earlier 'h' in place.
  EXPECT_EQ(Calculation::BuildDefinitionText(*sketch, nullptr, small, 5), 0);
  EXPECT_EQ(small[0], 0);
}

TEST_F(FunctionTextTest, ApproximateDerivativeNamesItsFunctionOnly) {
  GObj* f = Function("x ^ 3", {}, kExprYOfX);
  ASSERT_NE(f, nullptr);
  GObj* derivative = Function("@0(x)", {f}, kExprYOfX);
  ASSERT_NE(derivative, nullptr);
  // The genus is switched by hand on an ordinary function that calls f. The definition then reads
  // as a derivative of f instead of spelling out the tokens.
  derivative->genus = ToIndex(Genus::ApproximateDerivative);
  text.labels[f] = u"f";
  text.labels[derivative] = u"f'";
  EXPECT_EQ(Definition(derivative), u"f'(x)= d/dx f(x)");
}

TEST_F(FunctionTextTest, LabelPartsOfFunctions) {
  GObj* f = Function("x ^ 2", {}, kExprROfTheta);
  ASSERT_NE(f, nullptr);
  text.labels[f] = u"f";
  LabelPartEntry entries[8];
  ASSERT_EQ(LabelLayout(f, entries, 8), 5);
  const int32_t expected[5][2] = {{0, 5}, {10, 0}, {14, 7}, {15, 9}, {16, 10}};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i].kind, expected[i][0]);
    EXPECT_EQ(entries[i].captionList, 27);
    EXPECT_EQ(entries[i].captionItem, expected[i][1]);
  }
  // Part kinds map onto the five; flags follow the mapped kind.
  struct Row {
    int32_t kind, mapped, flags;
  };
  for (const Row& r : {Row{0, 0, 100}, Row{1, 1, 10}, Row{2, 10, 101}, Row{10, 10, 101},
                       Row{12, 14, 101}, Row{13, 14, 101}, Row{14, 14, 101}, Row{15, 15, 101},
                       Row{16, 16, 101}, Row{11, 0, 100}, Row{99, 0, 100}}) {
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(LabelPartKind(f, r.kind), r.mapped);
    int32_t a = 0, b = 0, c = 0;
    LabelPartFlags(f, r.kind, &a, &b, &c);
    // Packs three flags into one decimal number, so 101 means a and c are set and b is not.
    // Unknown kinds such as 11 and 99 fall back to kind 0 and its flags, 100.
    EXPECT_EQ(a * 100 + b * 10 + c, r.flags);
  }
  EXPECT_EQ(LabelText::Text(BuildLabelPart(*sketch, f, 15)), u"θ");
  EXPECT_EQ(LabelText::Text(BuildLabelPart(*sketch, f, 16)), u"r");
  EXPECT_EQ(LabelText::Text(BuildLabelPart(*sketch, f, 2)), u"f");
  EXPECT_EQ(BuildLabelPart(*sketch, f, 1), AsValueObject(f)->labelNode);
  EXPECT_NE(BuildLabelPart(*sketch, f, 13), nullptr);
  EXPECT_EQ(text.templates.back(), u"<%[R<%2x+0>]>");

  // Calculations keep the value objects' table.
  GObj* c = Calc("5", {});
  EXPECT_EQ(LabelLayout(c, entries, 8), 3);  // a parameter
  EXPECT_EQ(Calculation::BuildLabelNode(*sketch, f), 5);
}

}  // namespace
}  // namespace vel::testing
