#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "derivative_test_support.h"
#include "engine/base/constants.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/message_table.h"
#include "fakes/recording_shell.h"
#include "fakes/scoped_service.h"
#include "fresh_modules.h"
#include "values/calc_edit.h"
#include "values/function_notation.h"
#include "values/rewrite_limits.h"

namespace vel::testing {
namespace {

// The rewrite bounds of the test (0: the program's), on its modules.
class TestRewriteLimits : public RewriteLimits {
 public:
  int32_t Passes() override { return passes; }
  int32_t RulesAtNode() override { return rulesAtNode; }
  int32_t Constants() override { return constants; }
  int32_t passes = 0;
  int32_t rulesAtNode = 0;
  int32_t constants = 0;

 private:
  fakes::ScopedService<RewriteLimits> inPlace_{this};
};

void UseRewriteLimits(int32_t passes, int32_t rulesAtNode, int32_t constants = 0) {
  auto* limits = dynamic_cast<TestRewriteLimits*>(&ProgramModules().Service<RewriteLimits>().Get());
  if (limits == nullptr) limits = &testing_support::MakeForTest<TestRewriteLimits>();
  limits->passes = passes;
  limits->rulesAtNode = rulesAtNode;
  limits->constants = constants;
}

// Records boxes and serves the long operation of the derivations; a cancel
// is seen at the poll after `cancelAfterPolls` polls (never when negative).
class DerivationShell : public ShellServices {
 public:
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    questions.push_back(text != nullptr ? text : u"");
    return answer;
  }
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t* caption, int32_t,
                       int32_t) override {
    errors.push_back(std::u16string(caption ? caption : u"") + u"|" + (text ? text : u""));
    return 1;
  }
  void BeginLongOperation(int32_t message, int32_t, int32_t cancellable,
                          LongOperation** out) override {
    begun.push_back(message * 10 + cancellable);
    *out = reinterpret_cast<LongOperation*>(&token);
  }
  bool PollLongOperation(LongOperation* operation, int32_t) override {
    EXPECT_EQ(operation, reinterpret_cast<LongOperation*>(&token));
    ++polls;
    return cancelAfterPolls < 0 || polls <= cancelAfterPolls;
  }
  void EndLongOperation(LongOperation*) override { ++ended; }

  std::vector<std::u16string> questions;
  std::vector<std::u16string> errors;
  std::vector<int32_t> begun;
  bool answer = false;
  int32_t cancelAfterPolls = -1;
  int32_t polls = 0;
  int32_t ended = 0;
  int32_t token = 0;
};

std::string Failed(int32_t code) {
  std::string text = "#";
  text += std::to_string(code);
  return text;
}

class DerivativeTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    sketch->defaults.angleUnit = 0;  // the trigonometric rules are those of radians
    for (const MessageString& s : kEngineMessageStrings) {
      services.command.strings.push_back({{StringList::Message, s.item}, s.text});
    }
  }
  void TearDown() override { ValueFixture::TearDown(); }

  // y = f(x) of the source notation on the parents ($0 / @0( the first).
  GObj* Function(std::string_view source, std::vector<GObj*> parents = {}) {
    CalculationRequest request;
    if (!ValueDisplaySettings::Init(sketch, kMeasureParameter, &request)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    if (!tokens.empty()) {
      EXPECT_TRUE(request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size())));
    }
    request.kind = kExprYOfX;
    ObjectBasics objectBasics;
    objectBasics.row = parents.empty() ? ToIndex(ConstraintRow::Free) : 85;
    objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
    objectBasics.genus = ToIndex(Genus::ScalarValue);
    HeapHandle list = 0;
    for (GObj* p : parents) sketch->heap.AppendPointer(&list, static_cast<uint32_t>(p->self));
    GObj* obj = CreateConstrainedObject(*sketch, objectBasics, &request, list, 0, nullptr, true,
                                        false, nullptr, false);
    if (obj != nullptr) Eval(obj);
    return obj;
  }
  // A function defined by data (no expression): x^2 + 1 through the source.
  GObj* DataFunction() { return Function(""); }

  std::string SourceOf(GObj* obj) { return Spell(AsCalculation(obj)->source); }

  // The symbolic derivative's source and its parent list, or "#code".
  std::string Derive(GObj* f, HeapHandle* parentsOut = nullptr) {
    ExpressionSource source;
    HeapHandle parents = 0;
    const int32_t code = Derivative::DeriveSource(*sketch, f, &source, &parents, true, nullptr);
    if (code != 0) return Failed(code);
    std::string text = Spell(source);
    FreeExpressionSource(&source);
    if (parentsOut != nullptr) {
      *parentsOut = parents;
    } else {
      sketch->heap.Free(&parents);
    }
    return text;
  }

  // The rewritten expression of f itself (no derivative), or "#code".
  std::string Simplify(GObj* f) {
    RewriteProgram program;
    EXPECT_EQ(CopyExpressionIntoRewriter(AsCalculation(f)->expression, &program), 0);
    HeapHandle parents = 0;
    sketch->heap.CopyBlock(f->parents, &parents);
    sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(f->self));
    const int32_t code = RewriteToFixpoint(*sketch, &parents, nullptr, &program);
    sketch->heap.Free(&parents);
    if (code != 0) return Failed(code);
    ExpressionSource source;
    EXPECT_EQ(PostfixToExpressionSource(*sketch, program, &source), 0);
    std::string text = Spell(source);
    FreeExpressionSource(&source);
    return text;
  }

  // Parses a derived or simplified source as a function of the parent list
  // (entry 0 the function being differentiated) and evaluates it at x.
  bool EvaluateSource(GObj* f, std::string_view text, HeapHandle parents, double x, double* value) {
    ExpressionSource source;
    source.kind = kExprYOfX;
    const std::vector<uint16_t> tokens = Reparse(text);
    if (!SetExpressionSourceTokens(&source, tokens.data(), static_cast<int32_t>(tokens.size()))) {
      return false;
    }
    Expression e;
    HeapHandle list = 0;
    const int32_t code = ParseExpression(sketch, f, &list, &source, parents, &e, nullptr);
    FreeExpressionSource(&source);
    if (code != kParseOk) return false;
    uint32_t n = 0;
    const uint32_t* items = sketch->heap.GetBlockData(list, &n);
    const bool ok =
        EvaluateExpression(*sketch, e, std::span<const uint32_t>(items, n), &x, value) != 0;
    FreeExpression(&e);
    sketch->heap.Free(&list);
    return ok;
  }
  // The spelling back into tokens: "@i(" and "$i" as the test notation has
  // them, "deg" as a directed degree, "pi".
  static std::vector<uint16_t> Reparse(std::string_view text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text.substr(i, 3) == "deg") {
        plain += "ddeg";
        i += 2;
      } else {
        plain += text[i];
      }
    }
    return testing_support::Tokens(plain);
  }
};

// Every rule group, through whole derivations: the result as written back
// and, whatever its form, the value of a true derivative at a few points.
TEST_F(DerivativeTest, DerivativesOfEachRuleGroupReadAsInTheTextbook) {
  GObj* g = Function("x^2+1");
  GObj* h = DataFunction();
  GObj* t = CreateParameterWithValue(*sketch, 2);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(t, nullptr);
  // h(x) = x^2 + 1 through its data.
  ProgramModules().Hooks<SampledFunctionSourceHook>().Install(
      {[](const GObj*, double x, double* value) {
        *value = x * x + 1;
        return true;
      }});
  struct Case {
    const char* source;
    GObj* parent;
    const char* derivative;
  };
  const Case cases[] = {
      // Differentiation rules, with folding and sorting behind them.
      {"x^3", nullptr, "3*x^2"},
      {"x^2+3*x+1", nullptr, "2*x+3"},
      {"x-3", nullptr, "1"},
      {"-x", nullptr, "-1"},
      {"sin(x)", nullptr, "cos(x)"},
      {"cos(x)^2", nullptr, "-2*sin(x)*cos(x)"},
      {"tan(x)", nullptr, "1/cos(x)^2"},
      {"abs(x)", nullptr, "sgn(x)"},
      {"ln(x)", nullptr, "1/x"},
      {"log(x)", nullptr, "1/(x*ln(10))"},
      {"Arcsin(x)", nullptr, "1/(-1*x^2+1)^(1/2)"},
      {"Arccos(x)", nullptr, "-1/(-1*x^2+1)^(1/2)"},
      {"Arctan(x)", nullptr, "1/(x^2+1)"},
      {"sqrt(x)", nullptr, "x^(-1/2)/2"},
      {"trunc(x)+sgn(x)+round(x)", nullptr, "0"},
      {"e^x", nullptr, "e^x"},
      {"2^x", nullptr, "2^x*ln(2)"},
      {"x^x", nullptr, "x^x+x^x*ln(x)"},
      {"1/x", nullptr, "-1/x^2"},
      {"x/(x+1)", nullptr, "(-1*x)/(x^2+2*x+1)+1/(x+1)"},
      {"sin(2*x)", nullptr, "2*cos(2*x)"},
      // Constants: pi, e, references, length and angle constants.
      {"x*pi", nullptr, "pi"},
      {"e*x", nullptr, "e"},
      {"$0*x^2", t, "2*$1*x"},
      {"30deg*x", nullptr, "0.5235988rad"},
      // The default list: ln of a power, log(10), ln(e), abs, 1/n.
      {"ln(x^3)", nullptr, "3/x"},
      {"log(10)*x+ln(e)*x", nullptr, "2"},
      {"abs(0-3)*x", nullptr, "3"},
      {"0.25*x", nullptr, "1/4"},
      {"6/4*x", nullptr, "3/2"},
      // Powers: negative, of powers, of products, merged.
      {"x^(0-2)", nullptr, "-2/x^3"},
      {"(x^2)^3", nullptr, "6*x^5"},
      {"x^2*x^3", nullptr, "5*x^4"},
      {"2^(0-x)", nullptr, "(-1*ln(2))/2^x"},
      {"x^(2*x)", nullptr, "2*x^(2*x)+2*x^(2*x)*ln(x)"},
      {"sqrt(x^2+1)", nullptr, "x*(x^2+1)^(-1/2)"},
      // Binomial expansion before the derivative rules; 15 is too high.
      {"(x+1)^3", nullptr, "3*x^2+6*x+3"},
      {"(2*x+1)^2", nullptr, "8*x+4"},
      {"(x-1)*(x+1)", nullptr, "2*x"},
      {"(x+1)^15", nullptr,
       "15*x^14+210*x^13+1365*x^12+5460*x^11+15015*x^10+30030*x^9+45045*x^8+51480*x^7+45045*x^6+"
       "30030*x^5+15015*x^4+5460*x^3+1365*x^2+210*x+15"},
      // Common factors of quotients.
      {"x^2/(2*x)", nullptr, "1/2"},
      {"(x^2+x)/x", nullptr, "1"},
      {"1/(2*x)", nullptr, "-1/(2*x^2)"},
      // Term and factor orders.
      {"sin(x)*cos(x)", nullptr, "cos(x)^2+-1*sin(x)^2"},
      {"1/x+1/x^2", nullptr, "-1/x^2+-2/x^3"},
      {"x^2/3+x/2", nullptr, "(2*x)/3+1/2"},
      // Inlining a called function; a function defined by data.
      {"@0(x)*x", g, "3*x^2+1"},
      {"@0(x^2)", g, "4*x^3"},
      {"@0(x)", h, "(20*@1(x+1/20)+-20*@1(x+-1/20))/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    GObj* f = c.parent != nullptr ? Function(c.source, {c.parent}) : Function(c.source);
    ASSERT_NE(f, nullptr);
    HeapHandle parents = 0;
    const std::string derived = Derive(f, &parents);
    EXPECT_EQ(derived, c.derivative);
    for (const double x : {0.7, 1.3, 2.1}) {
      double lo = 0.0;
      double hi = 0.0;
      const double step = 1e-5;
      const double a = x - step;
      const double b = x + step;
      if (!Calculation::EvaluateAt(*sketch, f, &lo, &a) ||
          !Calculation::EvaluateAt(*sketch, f, &hi, &b))
        continue;
      double value = 0.0;
      ASSERT_TRUE(EvaluateSource(f, derived, parents, x, &value)) << derived;
      EXPECT_NEAR(value, (hi - lo) / (2 * step), 1e-4 * std::max(1.0, std::fabs(value)))
          << "at " << x;
    }
    sketch->heap.Free(&parents);
  }
}

// The simplification rules on their own: what the rewriter makes of an
// expression that holds no derivative, and that it keeps its value.
TEST_F(DerivativeTest, SimplificationRulesKeepTheValue) {
  struct Case {
    const char* source;
    const char* simplified;
  };
  const Case cases[] = {
      // negation
      {"-(-x)", "x"},
      {"-(x+2)", "-1*x+-2"},
      {"0-x", "-1*x"},
      // subtraction
      {"x-x", "0"},
      // addition and its folding, fractions of whole numbers
      {"x*2+x", "3*x"},
      {"x+x", "2*x"},
      {"2*x+3*x", "5*x"},
      {"2/3+1", "5/3"},
      {"1/2+1/3", "5/6"},
      {"1+x+x^2", "x^2+x+1"},
      // multiplication: zero, one, powers, distribution, quotients
      {"x*0", "0"},
      {"x*x", "x^2"},
      {"x^2*2*x", "2*x^3"},
      {"x*(x+1)", "x^2+x"},
      {"(x+1)*x", "x^2+x"},
      {"3*(x/2)", "(3*x)/2"},
      // division
      {"x/1", "x"},
      {"0/x", "0"},
      {"(x/2)/3", "x/6"},
      {"x/(2/x)", "x^2/2"},
      {"x/(0-2)", "(-1*x)/2"},
      {"6/4", "3/2"},
      {"4/(x*6)", "2/(3*x)"},
      {"x/x", "1"},
      // powers
      {"(x*2)^3", "8*x^3"},
      {"x^1", "x"},
      {"x^0", "1"},
      {"1^x", "1"},
      {"2^3", "8"},
      {"(x^2)^x", "x^(2*x)"},
      {"(x+1)/(x+1)^2", "(x+1)/(x^2+2*x+1)"},
      // a constant whose inverse is whole
      {"0.5", "1/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    GObj* f = Function(c.source);
    ASSERT_NE(f, nullptr);
    const std::string simplified = Simplify(f);
    EXPECT_EQ(simplified, c.simplified);
    HeapHandle parents = 0;
    sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(f->self));
    for (const double x : {0.7, 1.3, 2.1}) {
      double before = 0.0;
      double after = 0.0;
      if (!Calculation::EvaluateAt(*sketch, f, &before, &x)) continue;
      ASSERT_TRUE(EvaluateSource(f, simplified, parents, x, &after));
      EXPECT_NEAR(after, before, 1e-9 * std::max(1.0, std::fabs(before)));
    }
    sketch->heap.Free(&parents);
  }
}

// A rewritten program written back: parentheses only where the reading
// would change, numbers in "%.7g" with exponents as "*10^", units marked.
TEST_F(DerivativeTest, InfixWriterKeepsTheReadingWithFewParentheses) {
  constexpr uint16_t X = kTokenConstant;
  constexpr uint16_t C1 = kTokenConstant | 1;
  constexpr uint16_t C2 = kTokenConstant | 2;
  constexpr uint16_t C3 = kTokenConstant | 3;
  struct Case {
    std::vector<uint16_t> postfix;
    std::vector<double> pool;
    const char* infix;
  };
  const Case cases[] = {
      // "+" and "*" write their last operand first
      {{X, C1, kTokenMultiply}, {0, 3}, "3*x"},
      {{C1, X, kTokenAdd, C2, kTokenAdd}, {0, 2, 5}, "5+x+2"},
      // "-" and "/" keep a right operand of their own kind parenthesised
      {{X, C1, C2, kTokenMinus, kTokenMinus}, {0, 2, 5}, "x-(2-5)"},
      {{X, C1, C2, kTokenAdd, kTokenMinus}, {0, 2, 5}, "x-(5+2)"},
      {{X, C1, kTokenMinus, C2, kTokenMinus}, {0, 2, 5}, "x-2-5"},
      {{X, C1, C2, kTokenDivide, kTokenDivide}, {0, 2, 5}, "x/(2/5)"},
      {{X, C1, kTokenAdd, C2, kTokenDivide}, {0, 2, 5}, "(2+x)/5"},
      // "^": a power as the base, a negative base
      {{X, C1, kTokenPower, C2, kTokenPower}, {0, 2, 5}, "(x^2)^5"},
      {{X, C1, C2, kTokenPower, kTokenPower}, {0, 2, 5}, "x^2^5"},
      {{C1, X, kTokenPower}, {0, -2}, "(-2)^x"},
      {{X, C1, kTokenMultiply}, {0, -2}, "-2*x"},
      // negation, the parenthesis marker, functions and calls
      {{X, C1, kTokenAdd, kTokenNegate}, {0, 1}, "-(1+x)"},
      {{X, kTokenNegate, C1, kTokenPower}, {0, 2}, "(-x)^2"},
      {{X, kTokenParenMarker}, {0}, "(x)"},
      {{X, FunctionToken(kFnSin), kTokenFunctionCall | 1}, {0}, "@1(sin(x))"},
      {{X, kTokenValueRef | 2, kTokenMultiply}, {0}, "$2*x"},
      // numbers: pi, e, decimals, exponents
      {{C1, C2, kTokenMultiply}, {0, kPi, kE}, "e*pi"},
      {{C1}, {0, 0.005}, "0.005"},
      {{C1}, {0, 1.5e-7}, "(1.5*10^-7)"},
      {{C1}, {0, -2.5e+20}, "(-2.5*10^20)"},
      {{C1}, {0, 1.0 / 3.0}, "0.3333333"},
      {{C3}, {0, 1, 2, 1234567890.0}, "(1.234568*10^9)"},
  };
  for (const Case& c : cases) {
    RewriteProgram program;
    program.tokens = c.postfix;
    program.constants = c.pool;
    ExpressionSource source;
    ASSERT_EQ(PostfixToExpressionSource(*sketch, program, &source), 0);
    EXPECT_EQ(Spell(source), c.infix);
    FreeExpressionSource(&source);
  }

  // No source spells an infinite or undefined number: the writing fails
  // (the derivative then keeps its approximate definition).
  for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    RewriteProgram program;
    program.tokens = {kTokenConstant, kTokenConstant | 1, kTokenMultiply};
    program.constants = {0, bad};
    ExpressionSource source;
    EXPECT_EQ(PostfixToExpressionSource(*sketch, program, &source), kRewriteFailedTooComplex);
    EXPECT_EQ(source.count, 0);
  }
  GObj* overflowing = Function("10^400*x");  // folds to infinity
  ASSERT_NE(overflowing, nullptr);
  EXPECT_EQ(Derive(overflowing), "#134");

  // Unit constants in the sketch's units: degrees are marked as directed.
  sketch->defaults.angleUnit = 1;
  RewriteProgram program;
  program.tokens = {kTokenAngleConstant | 1};
  program.constants = {0, kPi / 6};
  ExpressionSource source;
  ASSERT_EQ(PostfixToExpressionSource(*sketch, program, &source), 0);
  EXPECT_EQ(Spell(source), "30deg");
  sketch->defaults.angleUnit = 0;
  ASSERT_EQ(PostfixToExpressionSource(*sketch, program, &source), 0);
  EXPECT_EQ(Spell(source), "0.5235988rad");
  program.tokens = {kTokenLengthConstant | 1};
  program.constants = {0, 12};
  ASSERT_EQ(PostfixToExpressionSource(*sketch, program, &source), 0);
  EXPECT_EQ(Spell(source), "12px");
  // A mark cannot follow a parenthesis: a large length is a product.
  program.constants = {0, 4.374547e7};
  ASSERT_EQ(PostfixToExpressionSource(*sketch, program, &source), 0);
  EXPECT_EQ(Spell(source), "(4.374547*10^7)*1px");
  Expression parsed;
  HeapHandle list = 0;
  ASSERT_EQ(ParseExpression(sketch, nullptr, &list, &source, 0, &parsed, nullptr), kParseOk);
  double value = 0.0;
  ASSERT_TRUE(EvaluateExpression(*sketch, parsed, {}, nullptr, &value));
  EXPECT_DOUBLE_EQ(value, 4.374547e7);
  FreeExpression(&parsed);
  FreeExpressionSource(&source);
}

TEST_F(DerivativeTest, ApproximateTemplateReadsAsACentralDifference) {
  GObj* f = Function("x^2");
  ASSERT_NE(f, nullptr);
  ExpressionSource source;
  HeapHandle parents = 0;
  ASSERT_EQ(Derivative::DeriveSource(*sketch, f, &source, &parents, false, nullptr), 0);
  EXPECT_EQ(Spell(source), "(@0(x+0.005)-@0(x-0.005))/0.01");
  double value = 0.0;
  EXPECT_TRUE(EvaluateSource(f, Spell(source), parents, 3.0, &value));
  EXPECT_NEAR(value, 6.0, 1e-9);
  FreeExpressionSource(&source);
  sketch->heap.Free(&parents);
}

// The pass and per-node limits, the pool and the size bound end the run
// with 134, free the parent list and empty the program.
TEST_F(DerivativeTest, LimitsEndTheRunAsTooComplex) {
  GObj* f = Function("x^2+3*x+1");
  ASSERT_NE(f, nullptr);
  auto run = [&](RewriteProgram* program) {
    HeapHandle parents = 0;
    sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(f->self));
    const int32_t code = RewriteToFixpoint(*sketch, &parents, nullptr, program);
    if (code != 0) {
      EXPECT_EQ(parents, 0u);
      EXPECT_TRUE(program->tokens.empty());
      EXPECT_TRUE(program->constants.empty());
    }
    sketch->heap.Free(&parents);
    return code;
  };
  auto symbolic = [&] {
    RewriteProgram program;
    CopyExpressionIntoRewriter(SymbolicDerivationTemplate(), &program);
    return program;
  };

  RewriteProgram program = symbolic();
  ASSERT_EQ(run(&program), 0);
  const int32_t passes = LastRewriteStatistics().passes;
  ASSERT_GT(passes, 2);

  UseRewriteLimits(passes - 1, 0);
  program = symbolic();
  EXPECT_EQ(run(&program), kRewriteFailedTooComplex);
  EXPECT_EQ(LastRewriteStatistics().status, kRewriteStepLimit);
  EXPECT_EQ(LastRewriteStatistics().passes, passes - 1);

  // Inlining and the rules after it apply several times at the call node.
  UseRewriteLimits(0, 1);
  program = symbolic();
  EXPECT_EQ(run(&program), kRewriteFailedTooComplex);
  EXPECT_EQ(LastRewriteStatistics().status, kRewriteStepLimit);
  UseRewriteLimits(0, 0);

  // The pool (here of 8 entries): compaction makes room when entries are
  // no longer used; when every entry is in use the pool is full.
  UseRewriteLimits(0, 0, 8);
  program = RewriteProgram{};
  program.constants = {0, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
  program.tokens = {kTokenConstant | 1, kTokenConstant | 2, kTokenAdd};
  ASSERT_EQ(run(&program), 0);
  EXPECT_EQ(program.tokens, std::vector<uint16_t>{kTokenConstant | 1});
  EXPECT_EQ(program.constants, (std::vector<double>{0, 4}));
  program = RewriteProgram{};
  program.constants = {0, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
  for (uint16_t i = 1; i <= 7; i += 2) {
    program.tokens.push_back(static_cast<uint16_t>(kTokenConstant | i));
    if (i < 7) {
      program.tokens.push_back(static_cast<uint16_t>(kTokenConstant | (i + 1)));
      program.tokens.push_back(kTokenMultiply);
    }
    if (i > 1) program.tokens.push_back(kTokenMultiply);
  }
  EXPECT_EQ(run(&program), kRewriteFailedTooComplex);
  EXPECT_EQ(LastRewriteStatistics().status, kRewritePoolFull);
  UseRewriteLimits(0, 0, 0);

  // Growth: nested whole powers of sums would expand past any bound.
  GObj* big = Function("(((x+1)^14+x)^14+x)^14");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(Derive(big), "#134");
  EXPECT_EQ(LastRewriteStatistics().status, kRewriteStepLimit);
  EXPECT_LE(LastRewriteStatistics().largestProgram, kMaxRewriteTokens);

  // Malformed programs are refused before any rule runs.
  const std::vector<std::vector<uint16_t>> malformed = {
      {kTokenAdd},
      {kTokenConstant, kTokenConstant},
      {kTokenConstant | 7},
      {kTokenValueRef | 3},
      {kTokenConstant, 0x8000},
      {kTokenConstant, kTokenEnd},
      {kTokenConstant, FunctionToken(static_cast<FunctionIndex>(14))},
      {},
  };
  for (const auto& tokens : malformed) {
    program = RewriteProgram{};
    program.tokens = tokens;
    program.constants = {0.0};
    EXPECT_EQ(run(&program), kRewriteFailedTooComplex);
  }
}

TEST_F(DerivativeTest, CancelInTheProgressWindowEndsWith136) {
  DerivationShell shell;
  fakes::ScopedService<ShellServices> installed(&shell);
  GObj* f = Function("sin(x)^3");
  ASSERT_NE(f, nullptr);
  shell.cancelAfterPolls = 5;
  ExpressionSource source;
  HeapHandle parents = 0;
  LongOperation* operation = reinterpret_cast<LongOperation*>(&shell.token);
  EXPECT_EQ(Derivative::DeriveSource(*sketch, f, &source, &parents, true, operation),
            kRewriteFailedCancelled);
  EXPECT_EQ(shell.polls, 6);
  EXPECT_EQ(parents, 0u);
  EXPECT_EQ(source.count, 0);
}

// --- derivative objects ----------------------------------------------------

class DerivativeObjectTest : public DerivativeTest {
 protected:
  // Runs the command on the selected functions; the new derivatives.
  std::vector<GObj*> RunCommand(std::initializer_list<GObj*> selected) {
    ClearSelection(*sketch);
    for (GObj* obj : selected) SelectObject(*sketch, obj);
    const ObjRef last = LastObject();
    EXPECT_EQ(DerivativeCommand(sketch), 0);
    std::vector<GObj*> made;
    for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next)) {
      if (at->self > last && RowOf(*at) == ConstraintRow::Derivative) made.push_back(at);
    }
    return made;
  }
  ObjRef LastObject() {
    ObjRef last = 0;
    for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next)) {
      last = std::max(last, at->self);
    }
    return last;
  }
  double ValueAt(GObj* obj, double x) {
    double v = std::nan("");
    Calculation::EvaluateAt(*sketch, obj, &v, &x);
    return v;
  }
  DerivationShell shell;
  fakes::ScopedService<ShellServices> installed{&shell};
};

TEST_F(DerivativeObjectTest, CommandMakesApproximateThenSymbolicDerivatives) {
  sketch->defaults.angleUnit = 0;
  GObj* f = Function("x^3");
  GObj* g = Function("(x+1)^2");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  const std::vector<GObj*> made = RunCommand({f, g});
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(ParentAt(*sketch, made[0], 0), f);
  EXPECT_EQ(SourceOf(made[0]), "3*x^2");
  EXPECT_EQ(SourceOf(made[1]), "2*x+2");
  for (GObj* d : made) EXPECT_EQ(GenusOf(d), Genus::SymbolicDerivative);
  EXPECT_DOUBLE_EQ(ValueAt(made[0], 2.0), 12.0);
  // One cancellable long operation of entry 0 for the whole command.
  EXPECT_EQ(shell.begun, std::vector<int32_t>{1});
  EXPECT_EQ(shell.ended, 1);
  EXPECT_TRUE(shell.questions.empty());
  EXPECT_TRUE(shell.errors.empty());

  // A derivative of a derivative follows the chain.
  const std::vector<GObj*> second = RunCommand({made[0]});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(SourceOf(second[0]), "6*x");

  // Undo takes both new objects away.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_FALSE(GObj::IsLinked(second[0]));
}

// The command derives the selection of the sketch it is given, not of
// another open sketch.
TEST_F(DerivativeObjectTest, TheCommandDerivesTheSelectionOfItsOwnSketch) {
  GObj* f = Function("x^3");
  ASSERT_NE(f, nullptr);
  ClearSelection(*sketch);
  SelectObject(*sketch, f);
  const ObjRef last = LastObject();
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(DerivativeCommand(sketch), 0);
  DestroySketch(other);
  std::vector<GObj*> made;
  for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next)) {
    if (at->self > last && RowOf(*at) == ConstraintRow::Derivative) made.push_back(at);
  }
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(ParentAt(*sketch, made[0], 0), f);
}

TEST_F(DerivativeObjectTest, CancelOrFailureKeepsTheApproximateDefinition) {
  sketch->defaults.angleUnit = 0;
  GObj* f = Function("x^4+sin(x)");
  ASSERT_NE(f, nullptr);
  text.labels[f] = u"f";
  shell.cancelAfterPolls = 3;
  const std::vector<GObj*> made = RunCommand({f});
  ASSERT_EQ(made.size(), 1u);
  GObj* d = made[0];
  EXPECT_EQ(GenusOf(d), Genus::ApproximateDerivative);
  EXPECT_EQ(SourceOf(d), "(@0(x+0.005)-@0(x-0.005))/0.01");
  EXPECT_NEAR(ValueAt(d, 1.0), 4 + std::cos(1.0), 1e-3);
  ASSERT_EQ(shell.errors.size(), 1u);
  EXPECT_EQ(shell.errors[0],
            u"导数|求导被中断。在您所求函数的导数中一个或多个将被定义为近似的导数。");
  // The value text of an approximate derivative says "≈", its definition
  // names the function.
  ASSERT_NE(AsCalculation(d)->labelNode, nullptr);
  EXPECT_NE(LabelText::Text(AsCalculation(d)->labelNode).find(u"≈"), std::u16string::npos);
  char16_t buffer[128];
  const int32_t n = Calculation::BuildDefinitionText(*sketch, d, buffer, 128);
  EXPECT_NE(std::u16string(buffer, n).find(u"d/dx f(x)"), std::u16string::npos);

  // Too many steps: message 134, the derivative stays approximate.
  shell.cancelAfterPolls = -1;
  shell.errors.clear();
  UseRewriteLimits(2, 0);
  EXPECT_EQ(Derivative::Regenerate(*sketch, d, true, nullptr), kRewriteFailedTooComplex);
  std::vector<GObj*> list{d};
  EXPECT_EQ(RegenerateDerivatives(*sketch, list), kRewriteFailedTooComplex);
  ASSERT_EQ(shell.errors.size(), 1u);
  EXPECT_EQ(shell.errors[0].substr(0, 3), u"导数|");
  EXPECT_NE(shell.errors[0].find(u"程序将自动定义近似的导数来代替。"), std::u16string::npos);
  EXPECT_EQ(GenusOf(d), Genus::ApproximateDerivative);
  UseRewriteLimits(0, 0);
  EXPECT_EQ(RegenerateDerivatives(*sketch, list), 0);
  EXPECT_EQ(SourceOf(d), "4*x^3+cos(x)");
  EXPECT_EQ(GenusOf(d), Genus::SymbolicDerivative);
}

TEST_F(DerivativeObjectTest, DerivativeOfAFunctionDefinedByDataStaysApproximate) {
  GObj* h = DataFunction();
  ASSERT_NE(h, nullptr);
  ProgramModules().Hooks<SampledFunctionSourceHook>().Install(
      {[](const GObj*, double x, double* value) {
        *value = 3 * x;
        return true;
      }});
  const std::vector<GObj*> made = RunCommand({h});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(GenusOf(made[0]), Genus::ApproximateDerivative);
  EXPECT_EQ(SourceOf(made[0]), "(@0(x+0.005)-@0(x-0.005))/0.01");
  EXPECT_NEAR(ValueAt(made[0], 1.0), 3.0, 1e-9);
}

TEST_F(DerivativeObjectTest, RadianQuestionIsAskedOnceWhileTheAnswerIsNo) {
  sketch->defaults.angleUnit = 1;
  GObj* plain = Function("x^2");
  GObj* trig = Function("sin(x)");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(trig, nullptr);
  RunCommand({plain});
  EXPECT_TRUE(shell.questions.empty());  // nothing trigonometric

  shell.answer = false;
  RunCommand({trig});
  ASSERT_EQ(shell.questions.size(), 1u);
  EXPECT_TRUE(RadianQuestionDeclined());
  EXPECT_EQ(sketch->defaults.angleUnit, 1);
  RunCommand({trig});
  EXPECT_EQ(shell.questions.size(), 1u);

  // In the next run of the program (its own workspace) the question is
  // asked again, and yes switches the sketch to radians.
  Workspace nextRun;
  WorkspaceScope inForce(nextRun);
  EXPECT_FALSE(RadianQuestionDeclined());
  shell.answer = true;
  RunCommand({trig});
  EXPECT_EQ(shell.questions.size(), 2u);
  EXPECT_EQ(sketch->defaults.angleUnit, 0);
}

// Changing a function re-derives its derivatives (and theirs) in the same
// undo step.
TEST_F(DerivativeObjectTest, EditingTheFunctionRegeneratesItsDerivativesInOneUndoStep) {
  sketch->defaults.angleUnit = 0;
  GObj* f = Function("x^2");
  ASSERT_NE(f, nullptr);
  GObj* d = RunCommand({f})[0];
  GObj* dd = RunCommand({d})[0];
  // A function calling f: its derivative has f's definition inlined.
  GObj* caller = Function("@0(x)+1", {f});
  ASSERT_NE(caller, nullptr);
  GObj* callerDerivative = RunCommand({caller})[0];
  EXPECT_EQ(SourceOf(callerDerivative), "2*x");
  EXPECT_EQ(CollectDerivativeDependents(*sketch, f), (std::vector<GObj*>{d, dd, callerDerivative}));
  EXPECT_EQ(SourceOf(dd), "2");

  const std::vector<uint16_t> tokens = testing_support::Tokens("x^3+x");
  ExpressionSource source;
  ASSERT_TRUE(
      SetExpressionSourceTokens(&source, tokens.data(), static_cast<int32_t>(tokens.size())));
  ASSERT_EQ(EditFunctionDefinition(*sketch, f, source), 0);
  EXPECT_TRUE(shell.errors.empty());
  EXPECT_EQ(SourceOf(f), "x^3+x");
  EXPECT_EQ(SourceOf(d), "3*x^2+1");
  EXPECT_EQ(SourceOf(dd), "6*x");
  EXPECT_EQ(SourceOf(callerDerivative), "3*x^2+1");
  EXPECT_EQ(GenusOf(d), Genus::SymbolicDerivative);
  EXPECT_DOUBLE_EQ(ValueAt(dd, 2.0), 12.0);

  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(SourceOf(f), "x^2");
  EXPECT_EQ(SourceOf(d), "2*x");
  EXPECT_EQ(SourceOf(dd), "2");
  EXPECT_EQ(SourceOf(callerDerivative), "2*x");
  EXPECT_DOUBLE_EQ(ValueAt(d, 3.0), 6.0);
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(SourceOf(d), "3*x^2+1");
  EXPECT_EQ(SourceOf(dd), "6*x");

  // A source that does not parse changes nothing.
  const std::vector<uint16_t> bad = testing_support::Tokens("x+");
  ASSERT_TRUE(SetExpressionSourceTokens(&source, bad.data(), static_cast<int32_t>(bad.size())));
  EXPECT_GT(EditFunctionDefinition(*sketch, f, source), 1000);
  EXPECT_EQ(SourceOf(f), "x^3+x");
  FreeExpressionSource(&source);
}

// The notation switch carries the derivatives of the function along, as
// one undo step that switches again on undo and redo.
TEST_F(DerivativeObjectTest, NotationToggleCarriesDerivativesAndUndoes) {
  GObj* f = Function("x^2");
  ASSERT_NE(f, nullptr);
  GObj* d = RunCommand({f})[0];
  GObj* other = Function("x+1");
  ASSERT_NE(other, nullptr);
  const int32_t was = AsCalculation(f)->notationFlag;
  AsCalculation(d)->notationFlag = was;
  const int32_t otherWas = AsCalculation(other)->notationFlag;

  ASSERT_TRUE(Function::RecordNotationToggle(*sketch, f));
  EXPECT_EQ(AsCalculation(f)->notationFlag, was != 0 ? 0 : 1);
  EXPECT_EQ(AsCalculation(d)->notationFlag, was != 0 ? 0 : 1);
  EXPECT_EQ(AsCalculation(other)->notationFlag, otherWas);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(AsCalculation(f)->notationFlag, was);
  EXPECT_EQ(AsCalculation(d)->notationFlag, was);
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(AsCalculation(d)->notationFlag, was != 0 ? 0 : 1);
  // Not a function: nothing is recorded.
  EXPECT_FALSE(Function::RecordNotationToggle(*sketch, Pt(1, 1)));
}

}  // namespace
}  // namespace vel::testing
