/*
 * Checks the evaluation of expressions from source text to number. Most tests turn short text into
 * tokens, parse them into a postfix expression and pass that to EvaluateExpression, which returns
 * 1 or 0 for defined or undefined and writes the value through a pointer. Others build the postfix
 * tokens by hand, to reach states that are awkward or impossible to type. The fixture's sketch
 * supplies the angle and length units, and its objects table supplies the values and functions
 * that references and calls read. Tests that create heap blocks free them at their end.
 */
#include "values/expression_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/base/constants.h"
#include "engine/services/modules.h"
#include "expression_test_support.h"
#include "fakes/failing_allocator.h"
#include "test_numbers.h"
#include "values/expression_program.h"

namespace vel {
namespace {

using vel::testing::kInf;

using testing_support::ExpressionFixture;
using testing_support::OwnedExpression;
using testing_support::OwnedSource;
using testing_support::PostfixText;
using testing_support::Tokens;

// NaN is unequal even to itself, so code that looks for this marker has to use std::isnan.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// NaN and infinity are handled before the tolerance check, because a difference involving NaN, or
// between two equal infinities, is NaN and would fail it. The tolerance is relative for large
// results and absolute for small ones: 512 may be off by 5.12e-10, 0.125 by 1e-12.
void ExpectValue(double actual, double expected, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual;
  } else if (std::isinf(expected)) {
    EXPECT_EQ(actual, expected) << what;
  } else {
    EXPECT_NEAR(actual, expected, 1e-12 * std::fmax(1.0, std::fabs(expected))) << what;
  }
}

// Rows without x stop after the value and take the defaults. A row such as x^2 adds the kind of
// function and the number to put in for x.
struct EvalCase {
  const char* source;
  const char* postfix;  // null: not checked
  double value;         // NaN: undefined
  int32_t kind = kExprCalculation;
  double variable = kUndefined;  // NaN: no variable given
};

// Degree mode, pixel lengths. Every operator and function token.
const EvalCase kEvalCases[] = {
    {"1+2", "1 2 +", 3},
    {"7-2-1", "7 2 - 1 -", 4},
    {"2*3+4", "2 3 * 4 +", 10},
    {"2+3*4", "2 3 4 * +", 14},
    {"8/2/2", "8 2 / 2 /", 2},
    {"2*3/4", "2 3 * 4 /", 1.5},
    {"2^3^2", "2 3 2 ^ ^", 512},
    {"-2^2", "2 2 ^ neg", -4},
    {"2^-3", "2 3 neg ^", 0.125},
    {"2*-3", "2 3 neg *", -6},
    {"--2", "2 neg neg", 2},
    {"-2*3", "2 neg 3 *", -6},
    {"(1+2)*3", "1 2 + () 3 *", 9},
    {"((2))", "2 ()", 2},
    {"2(3)", "2 3 () *", 6},
    {"2pi", "2 3.1415926535898 *", 2 * kPi},
    {"3e", "3 2.7182818284591 *", 3 * kE},
    {"pi", "3.1415926535898", kPi},
    {"e", "2.7182818284591", kE},
    {"3.5", "3.5", 3.5},
    {".25", "0.25", 0.25},
    {"4.", "4", 4},
    {"2+2", "2 2 +", 4},
    {"sin(30)", "30 sin", 0.5},
    {"cos(60)", "60 cos", 0.5},
    {"tan(45)", "45 tan", 1},
    {"Arcsin(0.5)", "0.5 Arcsin", 30},
    {"Arccos(0.5)", "0.5 Arccos", 60},
    {"Arctan(1)", "1 Arctan", 45},
    {"Arcsin(-0.5)", "0.5 neg Arcsin", -30},
    {"abs(-3)", "3 neg abs", 3},
    {"sqrt(16)", "16 sqrt", 4},
    {"ln(e^2)", "2.7182818284591 2 ^ ln", 2 * std::log(kE)},
    {"log(1000)", "1000 log", 3},
    {"sgn(-5)", "5 neg sgn", -1},
    {"sgn(0)", "0 sgn", 0},
    {"sgn(7)", "7 sgn", 1},
    {"round(2.5)", "2.5 round", 3},
    {"round(-2.5)", "2.5 neg round", -2},
    {"trunc(-2.5)", "2.5 neg trunc", -2},
    {"trunc(2.7)", "2.7 trunc", 2},
    {"sqrt(2)*sqrt(2)", "2 sqrt 2 sqrt *", 2},
    {"2sin(30)", "2 30 sin *", 1},
    {"abs(2-5)*2", "2 5 - abs 2 *", 6},
    {"1/0", "1 0 /", kInf},
    {"-1/0", "1 neg 0 /", -kInf},
    {"0/0", "0 0 /", kUndefined},
    {"ln(0)", "0 ln", -kInf},
    {"log(0)", "0 log", -kInf},
    {"sqrt(-1)", "1 neg sqrt", kUndefined},
    {"ln(-1)", "1 neg ln", kUndefined},
    {"log(-1)", "1 neg log", kUndefined},
    {"Arcsin(2)", "2 Arcsin", kUndefined},
    {"sgn(Arcsin(2))", "2 Arcsin sgn", kUndefined},  // not a defined -1
    {"sgn(0/0)", "0 0 / sgn", kUndefined},
    {"sgn(-1/0)", "1 neg 0 / sgn", -1},
    {"(-8)^(1/3)", "8 neg () 1 3 / () ^", -2},
    {"(-8)^(2/3)", "8 neg () 2 3 / () ^", 4},
    {"(-8)^(-1/3)", "8 neg () 1 neg 3 / () ^", -0.5},
    {"(-32)^0.2", "32 neg () 0.2 ^", -2},
    {"(-1)^0.5", "1 neg () 0.5 ^", kUndefined},
    {"(-2)^3", "2 neg () 3 ^", -8},
    {"(-2)^(1/13)", nullptr, kUndefined},
    // An undefined operand keeps a power undefined, though the C library
    // gives NaN^0 = 1 and 1^NaN = 1.
    {"Arcsin(2)^0", "2 Arcsin 0 ^", kUndefined},
    {"1^Arcsin(2)", "1 2 Arcsin ^", kUndefined},
    {"30deg", nullptr, 30},
    {"30ddeg", nullptr, 30},
    {"pi rad", "A(3.1415926535898)", 180},
    {"2px", "L(2)", 2},
    {"x^2", "x 2 ^", 9, kExprYOfX, 3},
    {"2x", "2 x *", 6, kExprXOfY, 3},
    {"x+x", "x x +", -2, kExprThetaOfR, -1},
    {"x", "x", 0, kExprROfTheta},  // no variable value: the pool's slot
    {"x*0+0", "x 0 * 0 +", 0, kExprYOfX, 5},
    {"1+2*3^2-8/4", "1 2 3 2 ^ * + 8 4 / -", 17},
};

class ExpressionEvalTable : public ExpressionFixture {};

// Runs each row through parser and evaluator, so a failure shows whether the postfix form or the
// arithmetic changed. The rows also fix the less obvious rules: powers group from the right, so
// 2^3^2 is 2^9 = 512; negation binds weaker than a power, so -2^2 is -4; halves round upwards, so
// round(-2.5) is -2.
TEST_F(ExpressionEvalTable, SourceToPostfixToValue) {
  for (const EvalCase& c : kEvalCases) {
    SCOPED_TRACE(c.source);
    OwnedSource source(c.kind, Tokens(c.source));
    OwnedExpression e;
    int32_t position = -1;
    ASSERT_EQ(Parse(&source, &e, 0, nullptr, &position), kParseOk) << "at " << position;
    if (c.postfix != nullptr) {
      EXPECT_EQ(PostfixText(e, c.kind), c.postfix);
    }
    // A null pointer means that no variable is given, which differs from passing a NaN.
    const double* variable = std::isnan(c.variable) ? nullptr : &c.variable;
    // Starts as NaN because an undefined evaluation does not write the result. For 0/0 the NaN is
    // still there afterwards and matches the expected value.
    double v = kUndefined;
    const int32_t defined = EvaluateExpression(*sketch, e, {}, variable, &v);
    // Only NaN counts as undefined. An infinite result such as 1/0 is defined and must return 1.
    EXPECT_EQ(defined, std::isnan(c.value) ? 0 : 1);
    ExpectValue(v, c.value, c.source);
    // Ties the table to the evaluator's fixed stack: a row that needed more operands at once than
    // the capacity would fail here.
    EXPECT_LE(ExpressionStackDepth(e), kEvalStackCapacity);
  }
}

class ExpressionEvalUnits : public ExpressionFixture {};

TEST_F(ExpressionEvalUnits, TrigonometryInEveryAngleUnit) {
  struct Row {
    int32_t unit;
    const char* source;
    double value;
  };
  // Unit 0 computes in radians, units 1 and 2 both in degrees. With unit 3 the 60 becomes 0 before
  // the cosine is taken, hence the result 1.
  const Row rows[] = {
      {0, "sin(pi/6)", 0.5},
      {1, "sin(30)", 0.5},
      {2, "sin(30)", 0.5},
      {0, "Arcsin(0.5)", kPi / 6},
      {1, "Arcsin(0.5)", 30},
      {2, "Arcsin(0.5)", 30},
      {0, "Arcsin(-0.5)", -kPi / 6},
      {1, "Arcsin(-0.5)", -30},
      {2, "Arcsin(-0.5)", -30},
      {1, "Arccos(-1)", 180},
      {2, "Arctan(-1)", -45},
      {0, "cos(pi)", -1},
      // An unknown unit code turns every angle into 0.
      {3, "cos(60)", 1},
      {3, "Arcsin(0.5)", 0},
      {3, "30deg", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.source) + " unit " + std::to_string(r.unit));
    // The unit must be set before ValueOf is called, since the sketch's setting decides how the
    // angle is read.
    sketch->defaults.angleUnit = r.unit;
    ExpectValue(ValueOf(r.source), r.value, r.source);
  }
}

// The inverse functions answer in the unit of the sketch they are evaluated
// in, the compiled programs too.
TEST_F(ExpressionEvalUnits, InverseFunctionsAnswerInTheUnitOfTheirOwnSketch) {
  sketch->defaults.angleUnit = 1;  // the fixture's sketch: degrees
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // Copying the defaults first leaves the angle unit as the only default in which the two sketches
  // differ.
  other->defaults = sketch->defaults;
  other->defaults.angleUnit = 0;  // radians
  struct Row {
    const char* source;
    double degrees;
    double radians;
  };
  const Row rows[] = {
      {"Arcsin(0.5)", 30, kPi / 6},
      {"Arccos(-1)", 180, kPi},
      {"Arctan(-1)", -45, -kPi / 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.source);
    OwnedSource source(kExprCalculation, Tokens(r.source));
    OwnedExpression e;
    ASSERT_EQ(Parse(&source, &e), kParseOk);
    double v = 0;
    // The same parsed expression is evaluated in both sketches. Arcsin(0.5) gives 0.5236 in one
    // and 30 in the other, so the unit cannot have been fixed during parsing.
    ASSERT_EQ(EvaluateExpression(*other, e, {}, nullptr, &v), 1);
    EXPECT_NEAR(v, r.radians, 1e-12);
    ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
    EXPECT_NEAR(v, r.degrees, 1e-12);
    for (Sketch* in : {other, sketch}) {
      // Starts at 1 so that the later check for 0 proves that Compile wrote it.
      int32_t undefined = 1;
      // A program is compiled separately for each sketch, and its result must agree with the
      // direct evaluation in that sketch.
      ExpressionProgram* program =
          ExpressionProgram::Compile(*in, kExprCalculation, e, &undefined, nullptr);
      ASSERT_NE(program, nullptr);
      EXPECT_EQ(undefined, 0);
      // A dummy input for the variable; none of the three sources contains x.
      const double none = 0;
      double out = 0;
      int32_t defined = 0;
      ExpressionProgram::EvaluateVector(program, 1, &none, 0, &out, &defined);
      // The results are already in local variables, so the program can be released before they are
      // checked.
      ExpressionProgram::Release(program);
      EXPECT_EQ(defined, 1);
      EXPECT_NEAR(out, in == other ? r.radians : r.degrees, 1e-12);
    }
  }
  DestroySketch(other);
}

TEST_F(ExpressionEvalUnits, TypedAngleIsStoredInRadiansAndShownInTheCurrentUnit) {
  OwnedSource source(kExprCalculation, Tokens("30deg"));
  OwnedExpression e;
  ASSERT_EQ(Parse(&source, &e), kParseOk);
  ASSERT_EQ(e.constantCount, 1);
  // The parser turns 30 degrees into about 0.5236 radians and puts that into the constant pool.
  // The evaluations below start from this one stored number and convert it by the unit then set,
  // without parsing again.
  EXPECT_DOUBLE_EQ(e.constants[0], 30 * kRadiansPerDegree);
  double v = 0;
  sketch->defaults.angleUnit = 1;
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  EXPECT_NEAR(v, 30, 1e-12);
  sketch->defaults.angleUnit = 2;
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  EXPECT_NEAR(v, 30, 1e-12);
  sketch->defaults.angleUnit = 0;
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  EXPECT_NEAR(v, 0.5235987755982988, 1e-12);
}

TEST_F(ExpressionEvalUnits, NegativeAngleConstantKeepsItsSignInPlainDegrees) {
  // Unlike shown measurements, a typed constant converts without folding.
  sketch->defaults.angleUnit = 1;
  // The low bits of the token are the index into the pool, here 0. The token is made by hand so
  // that the constant itself is negative, with no negation operator involved.
  uint16_t tokens[] = {static_cast<uint16_t>(kTokenAngleConstant | 0)};
  double pool[] = {-0.5};
  Expression view;
  // The view only points at the local arrays, so they have to live as long as it is used.
  view.tokens = tokens;
  view.tokenCount = 1;
  view.constants = pool;
  view.constantCount = 1;
  double v = 0;
  ASSERT_EQ(EvaluateExpression(*sketch, view, {}, nullptr, &v), 1);
  // -0.5 radians is about -28.65 degrees. Folding into 0 to 360 would give about 331.35 instead.
  EXPECT_DOUBLE_EQ(v, -0.5 * kDegreesPerRadian);
}

TEST_F(ExpressionEvalUnits, TypedLengthConvertsIntoTheCurrentLengthUnit) {
  auto& factors = services.document.preferences.unitFactors;
  // The factors are pixels per unit, in the order of the length unit codes: 0 pixels, 1
  // centimetres, 2 inches. They must be set before parsing, because the parser already uses them
  // to store a typed length in pixels.
  factors = {1.0, 96.0 / 2.54, 96.0};
  OwnedSource source(kExprCalculation, Tokens("2cm"));
  OwnedExpression e;
  ASSERT_EQ(Parse(&source, &e), kParseOk);
  // 2 cm is stored as 2 * 37.795 = 75.59 pixels. Evaluation divides by the factor of the current
  // unit, which gives 2 in centimetres, 0.787 in inches and 75.59 in pixels.
  EXPECT_DOUBLE_EQ(e.constants[0], 2 * 96.0 / 2.54);
  double v = 0;
  sketch->defaults.lengthUnit = 1;
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  EXPECT_NEAR(v, 2, 1e-12);
  sketch->defaults.lengthUnit = 2;
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  EXPECT_NEAR(v, 2 * (96.0 / 2.54) / 96.0, 1e-12);
  sketch->defaults.lengthUnit = 0;
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  EXPECT_NEAR(v, 2 * 96.0 / 2.54, 1e-12);
  // An inch mark after 1, shown in centimetres.
  sketch->defaults.lengthUnit = 1;
  // 1 inch is stored as 96 pixels, and 96 / 37.795 is 2.54 centimetres.
  ExpectValue(ValueOf("1in"), 2.54, "1in");
}

class ExpressionEvalEdges : public ExpressionFixture {};

TEST_F(ExpressionEvalEdges, NegativeZeroSurvivesSgnAndSqrt) {
  // sqrt(-0) is defined because -0 is not negative; sgn keeps -0.
  Expression e;
  double pool[] = {0.0};
  // Negating the pool's 0.0 at run time produces the negative zero that both functions then
  // receive.
  uint16_t sqrtTokens[] = {kTokenConstant, kTokenNegate, FunctionToken(kFnSqrt)};
  e.tokens = sqrtTokens;
  e.tokenCount = 3;
  e.constants = pool;
  e.constantCount = 1;
  // Starts at 1 so that a result of zero shows that the value was written.
  double v = 1;
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  EXPECT_EQ(v, 0.0);
  // The comparison with 0.0 accepts both zeros, since -0 equals 0. Only the sign bit tells them
  // apart.
  EXPECT_TRUE(std::signbit(v));
  uint16_t sgnTokens[] = {kTokenConstant, kTokenNegate, FunctionToken(kFnSgn)};
  // Both token arrays have three entries and use the same constant, so only the token pointer has
  // to change.
  e.tokens = sgnTokens;
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  EXPECT_TRUE(std::signbit(v));
  EXPECT_EQ(v, 0.0);
}

TEST_F(ExpressionEvalEdges, UndefinedResultLeavesTheOutValueAlone) {
  // 42 is a marker that the evaluation of 0/0 must leave in place.
  double v = 42;
  OwnedSource source(kExprCalculation, Tokens("0/0"));
  OwnedExpression e;
  ASSERT_EQ(Parse(&source, &e), kParseOk);
  EXPECT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 0);
  EXPECT_EQ(v, 42);
}

TEST(ExpressionSignedPower, OddDenominatorsUpToEleven) {
  struct Row {
    double base;
    double exponent;
    int32_t defined;
    double value;
  };
  // A negative base is defined only when the exponent matches a fraction with a small odd
  // denominator. The root is taken first: for (-128)^(3/7) the seventh root is -2 and its cube is
  // -8. An even numerator makes the result positive, as in (-8)^(2/3) = 4. The exponents 0.5 and
  // 0.25 have even denominators, and 1/13 lies beyond the limit of 11, so these are undefined.
  const Row rows[] = {
      {-8, 1.0 / 3, 1, -2}, {-8, 2.0 / 3, 1, 4},      {-32, 0.2, 1, -2}, {-128, 3.0 / 7, 1, -8},
      {-1, 4.0 / 9, 1, 1},  {-2048, 1.0 / 11, 1, -2}, {-1, 0.5, 0, 0},   {-2, 1.0 / 13, 0, 0},
      {-2, 0.25, 0, 0},     {-8, -1.0 / 3, 1, -0.5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.base) + "^" + std::to_string(r.exponent));
    double v = 99;
    // The exponent comes before the base in this call, the reverse of how a power is written.
    EXPECT_EQ(EvaluateSignedPower(&v, r.exponent, r.base), r.defined);
    if (r.defined) {
      EXPECT_NEAR(v, r.value, 1e-12);
    } else {
      // As with whole expressions, an undefined power leaves the output untouched.
      EXPECT_EQ(v, 99);
    }
  }
}

class ExpressionEvalReferences : public ExpressionFixture {};

TEST_F(ExpressionEvalReferences, ReferencesReadTheirValuesAndUndefinedOnesPoisonTheResult) {
  GObj* a = Object();
  GObj* b = Object();
  objects.values[a] = 3;
  objects.values[b] = 4;
  // The order in the block gives the reference numbers: $0 is a and $1 is b.
  HeapHandle parents = Block(*sketch, {a, b});
  OwnedSource source(kExprCalculation, Tokens("sqrt($0^2+$1^2)"));
  OwnedExpression e;
  HeapHandle list = 0;
  // Besides the expression, Parse fills a list of the parents it refers to. The evaluator looks
  // indexes up in that list, so the expression and its entries have to be passed together.
  ASSERT_EQ(Parse(&source, &e, parents, &list), kParseOk);
  const std::vector<uint32_t> entries = Entries(list);
  double v = 0;
  ASSERT_EQ(EvaluateExpression(*sketch, e, entries, nullptr, &v), 1);
  // With the values 3 and 4 this is sqrt(9 + 16) = 5.
  EXPECT_DOUBLE_EQ(v, 5);
  // Without an entry in the table b has no value, and that alone makes the whole sum undefined.
  objects.values.erase(b);
  EXPECT_EQ(EvaluateExpression(*sketch, e, entries, nullptr, &v), 0);
  // An index beyond the entries given is undefined, not a read past them.
  objects.values[b] = 4;
  EXPECT_EQ(
      EvaluateExpression(*sketch, e, std::span<const uint32_t>(entries.data(), 1), nullptr, &v), 0);
  sketch->heap.Free(&list);
  sketch->heap.Free(&parents);
}

TEST_F(ExpressionEvalReferences, FunctionWithExpressionIsCalledWithItsOwnParents) {
  // f(x) = x * $0 where f's own parent 0 has the value 10.
  GObj* f = Object();
  GObj* k = Object();
  objects.values[k] = 10;
  HeapHandle fParents = Block(*sketch, {k});
  OwnedSource fSource(kExprYOfX, Tokens("x*$0"));
  OwnedExpression fBody;
  HeapHandle fList = 0;
  ASSERT_EQ(Parse(&fSource, &fBody, fParents, &fList), kParseOk);
  // f gets the list made from its own body, so $0 inside f means k. In the caller's list entry 0
  // is f itself, so looking $0 up there would find the wrong object.
  f->parents = fList;
  // The table holds a pointer to the body, so fBody has to outlive the evaluations that call f.
  objects.functions[f] = &fBody;

  HeapHandle parents = Block(*sketch, {f});
  OwnedSource source(kExprCalculation, Tokens("@0(2)+@0(3)"));
  OwnedExpression e;
  HeapHandle list = 0;
  ASSERT_EQ(Parse(&source, &e, parents, &list), kParseOk);
  EXPECT_EQ(PostfixText(e, kExprCalculation), "2 @0 3 @0 +");
  double v = 0;
  ASSERT_EQ(EvaluateExpression(*sketch, e, Entries(list), nullptr, &v), 1);
  // f(2) + f(3) = 2 * 10 + 3 * 10 = 50.
  EXPECT_DOUBLE_EQ(v, 50);
  // Takes away the value that f's body needs. The caller never refers to k directly, so the
  // undefined state has to travel out through the call.
  objects.values.erase(k);
  EXPECT_EQ(EvaluateExpression(*sketch, e, Entries(list), nullptr, &v), 0);
  // Detaches the list before it is freed, so that f does not keep a handle to a freed block.
  f->parents = 0;
  sketch->heap.Free(&fList);
  sketch->heap.Free(&fParents);
  sketch->heap.Free(&list);
  sketch->heap.Free(&parents);
}

TEST_F(ExpressionEvalReferences, RepeatedCallsAreCachedUpToFiveEntries) {
  GObj* g = Object();
  // A sampled function is given as a callback instead of an expression, which lets the test count
  // how often it is really computed.
  objects.sampled[g] = [](double x) { return x * x; };
  HeapHandle parents = Block(*sketch, {g});
  // Parses and evaluates the text anew and frees the parent list before returning, so the caller
  // only has the result to look at.
  auto evaluate = [&](const char* text, double* v) {
    OwnedSource source(kExprCalculation, Tokens(text));
    OwnedExpression e;
    HeapHandle list = 0;
    EXPECT_EQ(Parse(&source, &e, parents, &list), kParseOk);
    const int32_t defined = EvaluateExpression(*sketch, e, Entries(list), nullptr, v);
    sketch->heap.Free(&list);
    return defined;
  };
  double v = 0;
  objects.sampledCalls = 0;
  ASSERT_EQ(evaluate("@0(3)+@0(3)", &v), 1);
  EXPECT_EQ(v, 18);
  // The second call with the argument 3 is answered from the cache.
  EXPECT_EQ(objects.sampledCalls, 1);

  // Five distinct arguments fill the cache; the sixth is computed but not
  // kept, so its repetition is computed again.
  objects.sampledCalls = 0;
  ASSERT_EQ(evaluate("@0(1)+@0(2)+@0(3)+@0(4)+@0(5)+@0(6)+@0(6)+@0(1)", &v), 1);
  EXPECT_EQ(v, 1 + 4 + 9 + 16 + 25 + 36 + 36 + 1);
  // The arguments 1 to 5 cost five calls, and 6 is computed twice, which makes seven; the last
  // @0(1) comes from the cache. The argument 3 counts again although the previous evaluation had
  // computed it, so the cache does not carry over from one evaluation to the next.
  EXPECT_EQ(objects.sampledCalls, 7);

  // A failing call makes everything undefined.
  objects.sampled[g] = [](double) { return std::nan(""); };
  // The 1 is a valid operand, yet the sum is undefined because the callback returned NaN.
  EXPECT_EQ(evaluate("1+@0(1)", &v), 0);
  sketch->heap.Free(&parents);
}

TEST_F(ExpressionEvalReferences, CallOfAnObjectThatIsNoFunctionIsUndefined) {
  GObj* plain = Object();
  // The object has a value, so a plain reference to it would work; only calling it fails. Parsing
  // accepts the call, and the error shows up during evaluation.
  objects.values[plain] = 2;
  HeapHandle parents = Block(*sketch, {plain});
  OwnedSource source(kExprCalculation, Tokens("@0(1)"));
  OwnedExpression e;
  HeapHandle list = 0;
  ASSERT_EQ(Parse(&source, &e, parents, &list), kParseOk);
  double v = 0;
  EXPECT_EQ(EvaluateExpression(*sketch, e, Entries(list), nullptr, &v), 0);
  sketch->heap.Free(&list);
  sketch->heap.Free(&parents);
}

TEST_F(ExpressionEvalReferences, FunctionCallingItselfEndsUndefined) {
  // A cycle cannot come from the calculator, but a damaged document could
  // make one; the evaluation must end.
  GObj* f = Object();
  HeapHandle selfList = Block(*sketch, {f});
  uint16_t tokens[] = {kTokenConstant, static_cast<uint16_t>(kTokenFunctionCall | 0)};
  Expression body;
  body.tokens = tokens;
  body.tokenCount = 2;
  f->parents = selfList;
  objects.functions[f] = &body;
  double x = 1;
  double v = 0;
  const std::vector<uint32_t> entries = Entries(selfList);
  EXPECT_EQ(EvaluateExpression(*sketch, body, entries, &x, &v), 0);
  f->parents = 0;
  sketch->heap.Free(&selfList);
}

class ExpressionEvalMalformed : public ExpressionFixture {};

TEST_F(ExpressionEvalMalformed, HandMadePostfixIsUndefinedNeverACrash) {
  // Two constants are enough for the valid parts of the rows, while index 5 lies beyond them.
  double pool[] = {1.0, 2.0};
  struct Row {
    std::vector<uint16_t> tokens;
    const char* why;
  };
  // The rows cover an operand stack that runs short, ends with more than one value or grows too
  // deep, indexes with nothing behind them, and tokens that have no meaning in postfix form.
  const std::vector<Row> rows = {
      {{}, "empty"},
      {{kTokenAdd}, "operator without operands"},
      {{kTokenConstant, kTokenAdd}, "one operand short"},
      {{kTokenConstant, kTokenConstant}, "operand left over"},
      {{kTokenConstant | 5}, "constant beyond the pool"},
      {{kTokenValueRef | 0}, "reference without parents"},
      {{FunctionToken(kFnSin)}, "function without argument"},
      {{kTokenNegate}, "negation without operand"},
      {{kTokenConstant, FunctionToken(kFnDerivative)}, "derivative operator"},
      {{kTokenConstant, kTokenFunction | 0x0ff}, "unknown function"},
      {{kTokenDecimalPoint}, "literal in postfix"},
      {{kTokenInternal | 3}, "internal token"},
      {std::vector<uint16_t>(40, kTokenConstant), "deeper than the stack"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    Expression e;
    // The expression points into this copy, so it has to stay in scope until the evaluation is
    // done.
    std::vector<uint16_t> tokens = r.tokens;
    e.tokens = tokens.empty() ? nullptr : tokens.data();
    e.tokenCount = static_cast<int32_t>(tokens.size());
    e.constants = pool;
    e.constantCount = 2;
    // 7 is a marker: a rejected program must return 0 and must not write a partial result.
    double v = 7;
    EXPECT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 0);
    EXPECT_EQ(v, 7);
  }
  // The markers and the parser's own operators are no-ops.
  std::vector<uint16_t> tokens = {kTokenConstant | 1, kTokenParenMarker, kTokenEnd};
  Expression e;
  e.tokens = tokens.data();
  e.tokenCount = 3;
  e.constants = pool;
  e.constantCount = 2;
  double v = 0;
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  // Index 1 of the pool holds 2.0, and the two tokens after it leave that operand as the result.
  EXPECT_EQ(v, 2);
}

// The depth is the largest number of operands waiting at once. The flat form runs through 1, 2, 1,
// 2, 1 and needs 2 places; the deep one stacks three constants before its first addition and needs
// 3.
TEST(ExpressionStackDepthTest, MeasuresTheDeepestOperandRun) {
  uint16_t flat[] = {kTokenConstant, kTokenConstant, kTokenAdd, kTokenConstant, kTokenAdd};
  uint16_t deep[] = {kTokenConstant, kTokenConstant, kTokenConstant, kTokenAdd, kTokenAdd};
  uint16_t shortOfOperands[] = {kTokenConstant, kTokenMultiply};
  Expression e;
  // The count of 5 fits both the flat and the deep array; the third array is shorter and gets its
  // own count below.
  e.tokenCount = 5;
  e.tokens = flat;
  EXPECT_EQ(ExpressionStackDepth(e), 2);
  e.tokens = deep;
  EXPECT_EQ(ExpressionStackDepth(e), 3);
  e.tokens = shortOfOperands;
  e.tokenCount = 2;
  // The multiplication finds only one operand, and -1 reports this instead of a depth.
  EXPECT_EQ(ExpressionStackDepth(e), -1);
}

}  // namespace
}  // namespace vel
