// Compiled expression programs: what compilation makes of an expression,
// the vector evaluation against the scalar evaluator, the per-object cache
// with its reference counts, and the linearity analysis.
#include "values/expression_program.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/services/modules.h"
#include "fakes/stand_in_worker_threads.h"
#include "test_numbers.h"
#include "value_test_support.h"
#include "values/worker_pool.h"

namespace vel::testing {
namespace {

using testing_support::Number;

const double kNaN = std::nan("");

// A program reference the test holds.
struct Held {
  Held() = default;
  // Takes over a reference that is already counted and adds none, so it must be given a fresh
  // result of Get and not a borrowed pointer.
  explicit Held(ExpressionProgram* p) : program(p) {}
  // May also pass null, as when a test has released the program by hand and cleared the member.
  ~Held() { ExpressionProgram::Release(program); }
  // A copy would release the same reference a second time.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ExpressionProgram* operator->() const { return program; }
  ExpressionProgram* program = nullptr;
  int32_t undefined = 0;
};

// The tokens as text: "x", constants by value, operators, function names,
// "@i" calls of sub-program i, "#h" shared value h.
std::string ProgramText(const ExpressionProgram* p) {
  // Indexed by the operator number in the token, so the order must follow the operator codes, with
  // negate last. The function names below depend on their codes in the same way.
  static const char* kOps[] = {"+", "-", "*", "/", "^", "neg"};
  static const char* kNames[] = {"sin",  "cos", "tan", "Arcsin", "Arccos", "Arctan", "abs",
                                 "sqrt", "ln",  "log", "sgn",    "round",  "trunc"};
  std::string out;
  for (int32_t k = 0; k < p->tokenCount; ++k) {
    const uint16_t t = p->tokens[k];
    const uint16_t i = TokenIndex(t);
    // Stays in the text for whatever the cases below do not cover, such as an index past a table,
    // so that a bad token shows up in the comparison and does not read out of bounds.
    std::string word = "?";
    switch (TokenClass(t)) {
      case kTokenConstant:
        // With a variable, index 0 means the input and the constants move up by one: in "x 5 +"
        // the 5 has token index 1 but sits at constants[0]. Without a variable the index is used
        // as it is.
        if (p->hasVariable && i == 0) {
          word = "x";
        } else if (i - p->hasVariable < p->constantCount) {
          word = Number(p->constants[i - p->hasVariable]);
        }
        break;
      case kTokenOperator:
        if (i <= kOpNegate) word = kOps[i];
        break;
      case kTokenFunction:
        if (i < kNamedFunctionCount) word = kNames[i];
        break;
      case kTokenFunctionCall:
        word = "@" + std::to_string(i);
        break;
      case kTokenShared:
        word = "#" + std::to_string(i);
        break;
      default:
        break;
    }
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

class ProgramTest : public ValueFixture {
 protected:
  GObj* Function(std::string_view source, std::initializer_list<GObj*> parents = {}) {
    GObj* f = Calc(source, parents, kExprYOfX, ToIndex(ConstraintRow::Function));
    EXPECT_NE(f, nullptr) << source;
    return f;
  }
  // A function defined by data: no tokens.
  GObj* DataFunction() { return Function(""); }
  // Measured from the origin, so Distance(3, 4) is 5, the number to expect where a source uses it
  // as $0.
  GObj* Distance(double x, double y) {
    return Measure(ConstraintRow::MeasureDistance, {Pt(0, 0), Pt(x, y)});
  }

  // The caller owns a reference to the result and should put it in a Held. The flag for an
  // undefined expression is optional.
  ExpressionProgram* Get(GObj* f, int32_t* undefined = nullptr) {
    return Calculation::GetProgram(*sketch, f, undefined);
  }

  static std::vector<double> Run(const ExpressionProgram* p, const std::vector<double>& inputs,
                                 std::vector<int32_t>* defined) {
    // Odd start values, here and in the flags, make an output that the evaluation skipped stand
    // out from a computed one.
    std::vector<double> out(inputs.size(), -12345.0);
    defined->assign(inputs.size(), -1);
    ExpressionProgram::EvaluateVector(p, static_cast<int32_t>(inputs.size()), inputs.data(), 0,
                                      out.data(), defined->data());
    return out;
  }
};

// Sampled data of the data-function tests: half of x plus one, none below 0.
bool HalfPlusOne(const GObj*, double x, double* value) {
  // Negative inputs have no sample, and the value is then left unset. Negative zero is not below
  // 0.0, so it gives 1, and 3 gives 2.5.
  if (x < 0.0) return false;
  *value = 0.5 * x + 1.0;
  return true;
}

TEST_F(ProgramTest, CompilationFoldsConstantsRemovesIdentitiesAndBuildsInUnits) {
  GObj* d = Distance(3, 4);
  // Both factors are taken before the loop below starts to change the angle unit.
  const std::string toRadians = Number(AngleToRadians(1, 1.0));
  const std::string toDegrees = Number(AngleFromRadians(*sketch, 1.0, 1));
  struct Case {
    const char* source;
    int32_t angleUnit;
    std::string program;
  };
  // An identity is dropped if the result is x itself. "x * 0" stays, because it is not 0 for an
  // infinite or NaN input, and "0 - x" stays, because it gives +0 for 0 where a negation gives -0.
  // Folding runs first, so "x + (2 - 2)" becomes "x + 0" and then "x". Rounding is an addition of
  // 0.5 followed by the round step, and "round(2.5) + x" folds to "3 x +".
  const Case cases[] = {
      {"x + 0", 1, "x"},
      {"0 + x", 1, "x"},
      {"x - 0", 1, "x"},
      {"x * 1", 1, "x"},
      {"1 * x", 1, "x"},
      {"x / 1", 1, "x"},
      {"x * 0", 1, "x 0 *"},
      {"0 - x", 1, "0 x -"},
      {"x ^ 1", 1, "x 1 ^"},
      {"(x + 1)", 1, "x 1 +"},
      {"2 * 3 + x", 1, "6 x +"},
      {"x * -3", 1, "x -3 *"},
      {"x + (2 - 2)", 1, "x"},
      {"-x", 1, "x neg"},
      {"$0 * x", 1, "5 x *"},
      {"sin(x)", 1, "x " + toRadians + " * sin"},
      {"sin(x)", 2, "x " + toRadians + " * sin"},
      {"sin(x)", 0, "x sin"},
      {"cos(2 x)", 1, "2 x * " + toRadians + " * cos"},
      {"Arcsin(x)", 1, "x Arcsin " + toDegrees + " *"},
      {"Arctan(x)", 0, "x Arctan"},
      {"round(x)", 1, "x 0.5 + round"},
      {"round(2.5) + x", 1, "3 x +"},
      {"sin(30) + x", 1, Number(std::sin(30 * AngleToRadians(1, 1.0))) + " x +"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Set before the function is compiled, since the conversion factor becomes a constant of the
    // program.
    sketch->defaults.angleUnit = c.angleUnit;
    GObj* f = Function(c.source, {d});
    ASSERT_NE(f, nullptr);
    Held p(Get(f, nullptr));
    ASSERT_NE(p.program, nullptr);
    EXPECT_EQ(ProgramText(p.program), c.program);
    EXPECT_EQ(p->defined, 1);
    EXPECT_EQ(p->hasVariable, 1);
  }
}

TEST_F(ProgramTest, UndefinedAtCompileTimeGivesAProgramWithEveryOutputUndefined) {
  // The first two points coincide, so one side of the angle has no direction and the measurement
  // is undefined.
  GObj* undefinedAngle = Measure(ConstraintRow::MeasureAngle, {Pt(10, 10), Pt(10, 10), Pt(5, 5)});
  ASSERT_FALSE(Defined(undefinedAngle));
  const std::vector<double> inputs{-1.0, 0.0, 2.0};
  // The three ways to be undefined before an input is known: an undefined parent, a function
  // outside its domain and a division of constants.
  for (const char* source : {"x + $0", "sqrt(-1) + x", "x * (0/0)"}) {
    SCOPED_TRACE(source);
    GObj* f = Function(source, {undefinedAngle});
    int32_t undefined = 0;
    Held p(Get(f, &undefined));
    // Being undefined is not a failed compilation. A program exists without tokens, and it answers
    // 0 for each input.
    ASSERT_NE(p.program, nullptr);
    EXPECT_EQ(undefined, 1);
    EXPECT_EQ(p->defined, 0);
    EXPECT_EQ(p->tokens, nullptr);
    std::vector<int32_t> defined;
    Run(p.program, inputs, &defined);
    EXPECT_EQ(defined, std::vector<int32_t>(inputs.size(), 0));
    // The scalar evaluator agrees.
    double v = 0.0;
    EXPECT_FALSE(Calculation::EvaluateAt(*sketch, f, &v, &inputs[2]));
  }
}

TEST_F(ProgramTest, RoundTakesHalvesUpInBothEvaluators) {
  GObj* f = Function("round(x)");
  Held p(Get(f));
  std::vector<int32_t> defined;
  // -2.5 + 0.5 is -2, whose floor is -2. The last input plus 0.5 is not representable and rounds
  // to exactly 1.0 during the addition, before the floor is taken.
  const std::vector<double> inputs{2.5, -2.5, -0.5, 0.49999999999999994};
  // floor(t + 0.5) in both: the largest double below one half rounds up.
  const std::vector<double> expected{3.0, -2.0, 0.0, 1.0};
  EXPECT_EQ(Run(p.program, inputs, &defined), expected);
  for (size_t i = 0; i < inputs.size(); ++i) {
    double v = 0.0;
    ASSERT_TRUE(Calculation::EvaluateAt(*sketch, f, &v, &inputs[i]));
    EXPECT_EQ(v, expected[i]) << inputs[i];
  }
}

TEST_F(ProgramTest, AUnitSwitchTakesEffectOnlyAfterTheFunctionIsRecomputed) {
  GObj* f = Function("sin(x)");
  Held degrees(Get(f));
  EXPECT_EQ(ProgramText(degrees.program), "x " + Number(AngleToRadians(1, 1.0)) + " * sin");
  // Changing the setting does not touch the function, so the program with the old factor stays in
  // use for now.
  sketch->defaults.angleUnit = 0;
  // Still the cached program until the function is recomputed...
  Held same(Get(f));
  EXPECT_EQ(same.program, degrees.program);
  EXPECT_EQ(degrees->refCount, 3);  // the cache and two callers
  // ...which drops the cache at once.
  Eval(f);
  // The cache gave up its reference, and the two callers keep the old program alive.
  EXPECT_EQ(degrees->refCount, 2);
  Held radians(Get(f));
  EXPECT_NE(radians.program, degrees.program);
  EXPECT_EQ(ProgramText(radians.program), "x sin");
  std::vector<int32_t> defined;
  // Radians need no factor, so the result must equal the library's sine exactly.
  EXPECT_EQ(Run(radians.program, {1.0}, &defined)[0], std::sin(1.0));
}

TEST_F(ProgramTest, RepeatedSubtreesAreComputedOnce) {
  GObj* f = Function("(x^2 + 1) * (x^2 + 1) + (x^2 + 1)");
  Held p(Get(f));
  // The shared subtree is computed first and its value is kept, then #0 reads it where the subtree
  // stood. For x = 2 it is 5, and 5 * 5 + 5 = 30; for x = -3 it is 10, which gives 110.
  EXPECT_EQ(ProgramText(p.program), "x 2 ^ 1 + #0 #0 * #0 +");
  // The kept value takes a place of its own beneath the two operands of the product, so a depth of
  // 2 would be too small.
  EXPECT_GE(p->maxDepth, 3);
  std::vector<int32_t> defined;
  EXPECT_EQ(Run(p.program, {2.0, -3.0}, &defined), (std::vector<double>{30.0, 110.0}));

  // Calls of the same function on the same argument are shared too, and
  // the callee is held once.
  GObj* g = Function("x * x");
  GObj* h = Function("@0(x + 1) - @0(x + 1) / @0(x)", {g});
  Held q(Get(h));
  EXPECT_EQ(ProgramText(q.program), "x 1 + @0 #0 #0 x @0 / -");
  EXPECT_EQ(q->subProgramCount, 1);
  // Three calls in the source, but one callee: the second slot has to stay empty.
  EXPECT_EQ(q->subPrograms[1], nullptr);
}

TEST_F(ProgramTest, OneRoundOfSharingReplacesAtMostThirtyUses) {
  std::string source = "sin(x)";
  // Starts at 1 because the string already holds one term, so there are 31 uses in total.
  for (int i = 1; i < 31; ++i) source += " + sin(x)";
  GObj* f = Function(source);
  Held p(Get(f));
  int32_t first = 0;   // uses of the first round's subtree, now #1
  int32_t second = 0;  // the second round shares the one use left over
  for (int32_t k = 0; k < p->tokenCount; ++k) {
    first += p->tokens[k] == (kTokenShared | 1);
    second += p->tokens[k] == (kTokenShared | 0);
  }
  // The first round turns 30 of the 31 uses into references. Two copies of sin(x) remain, the use
  // left over and the one that computes the shared value, and the second round shares these. Its
  // value is placed in front as #0, which moves the first round's to #1.
  EXPECT_EQ(first, 30);
  EXPECT_EQ(second, 2);
  std::vector<int32_t> defined;
  const double x = 0.7;
  double scalar = 0.0;
  ASSERT_TRUE(Calculation::EvaluateAt(*sketch, f, &scalar, &x));
  EXPECT_EQ(Run(p.program, {x}, &defined)[0], scalar);
}

TEST_F(ProgramTest, FunctionsDefinedByDataAnswerThroughTheSampledSource) {
  GObj* data = DataFunction();
  ASSERT_EQ(AsCalculation(data)->expression.tokens, nullptr);
  // Starts as 1 so that the 0 checked below has to be written by the call.
  int32_t undefined = 1;
  Held p(Get(data, &undefined));
  ASSERT_NE(p.program, nullptr);
  EXPECT_EQ(undefined, 0);
  EXPECT_EQ(p->sampledData, data);
  EXPECT_EQ(p->tokenCount, 0);
  EXPECT_EQ(p->tokens, nullptr);
  const std::vector<double> inputs{-1.0, 0.0, 3.0};
  std::vector<int32_t> defined;
  // No sampled-function code yet: undefined everywhere.
  Run(p.program, inputs, &defined);
  EXPECT_EQ(defined, (std::vector<int32_t>{0, 0, 0}));

  ProgramModules().Hooks<SampledFunctionSourceHook>().Install({&HalfPlusOne});
  // -1 is below the sampled range, 0 gives 0.5 * 0 + 1 and 3 gives 0.5 * 3 + 1. The program is the
  // one compiled before the hook was installed, so the source is looked up at evaluation.
  std::vector<double> out = Run(p.program, inputs, &defined);
  EXPECT_EQ(defined, (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(out[1], 1.0);
  EXPECT_EQ(out[2], 2.5);
  // Start and step give the same inputs.
  const double startStep[] = {-1.0, 2.0};
  // The fourth argument selects the input form: with 1, the two numbers are a start and a step.
  // Here they yield -1, 1 and 3, and the last again gives 2.5.
  ExpressionProgram::EvaluateVector(p.program, 3, startStep, 1, out.data(), defined.data());
  EXPECT_EQ(defined, (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(out[2], 2.5);

  // A caller sees the undefined samples as undefined values.
  GObj* f = Function("@0(x) * 2", {data});
  Held q(Get(f));
  out = Run(q.program, inputs, &defined);
  EXPECT_EQ(defined, (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(out[2], 5.0);
}

TEST_F(ProgramTest, TheCacheHoldsOneReferenceUntilTheObjectChangesOrGoes) {
  GObj* g = Function("x + 1");
  GObj* f = Function("@0(x) * 2", {g});
  Held first(Get(f));
  Calculation* c = AsCalculation(f);
  EXPECT_EQ(c->program, first.program);
  // The stamp records the recompute count at compilation. The cache is valid as long as the two
  // are equal.
  EXPECT_EQ(c->programStamp, f->recomputeCount);
  EXPECT_EQ(first->refCount, 2);
  // The caller's program holds the callee's, besides the callee's cache.
  ExpressionProgram* callee = first->subPrograms[0];
  ASSERT_NE(callee, nullptr);
  EXPECT_EQ(AsCalculation(g)->program, callee);
  EXPECT_EQ(callee->refCount, 2);

  // Recomputing the callee drops its cache; the caller's program keeps the
  // old callee program alive until it goes itself.
  Eval(g);
  EXPECT_EQ(AsCalculation(g)->program, nullptr);
  EXPECT_EQ(callee->refCount, 1);
  // An extra reference for the test itself, so that the callee can still be inspected after the
  // caller's program, its last other holder, has been freed.
  ExpressionProgram::AddRef(callee);
  Eval(f);
  EXPECT_EQ(c->program, nullptr);
  EXPECT_EQ(first->refCount, 1);
  {
    Held second(Get(f));
    EXPECT_NE(second.program, first.program);
    EXPECT_NE(second->subPrograms[0], callee);  // the callee compiled afresh
  }
  ExpressionProgram::Release(first.program);  // frees it and its callee reference
  // Cleared because the destructor of first would otherwise release the program again.
  first.program = nullptr;
  EXPECT_EQ(callee->refCount, 1);
  ExpressionProgram::Release(callee);

  // A stale stamp alone (a recompute the object's evaluator did not see)
  // also makes a new program.
  Held third(Get(f));
  // Bumps the count by hand, which leaves the cached pointer in place but makes its stamp
  // outdated.
  ++f->recomputeCount;
  Held fourth(Get(f));
  EXPECT_NE(third.program, fourth.program);
  // On the mismatch the cache let go of the old program, so third holds the last reference.
  EXPECT_EQ(third->refCount, 1);

  // Destroying the object releases its cache; the caller's reference stays.
  GObj::Destroy(*sketch, f, false, true);
  EXPECT_EQ(fourth->refCount, 1);
}

TEST_F(ProgramTest, ShadowCopiesKeepTheirOwnCache) {
  GObj* f = Function("x * 3");
  Held original(Get(f));
  GObj* shadow = GetClass(ObjectClass::Calculation)->CreateShadowCopy(*sketch, f);
  ASSERT_NE(shadow, nullptr);
  // The copy starts without a cache. Copying the pointer without counting it would let two objects
  // release one reference.
  EXPECT_EQ(AsCalculation(shadow)->program, nullptr);
  {
    Held own(Get(shadow));
    ASSERT_NE(own.program, nullptr);
    EXPECT_NE(own.program, original.program);
    EXPECT_EQ(own->refCount, 2);
  }
  GObj::Destroy(*sketch, shadow, false, true);
  // Still the cache of the original and the reference held here, so destroying the copy released
  // nothing that was not its own.
  EXPECT_EQ(original->refCount, 2);
  EXPECT_EQ(AsCalculation(f)->program, original.program);
}

TEST_F(ProgramTest, ParameterValueChangesDropTheCache) {
  GObj* parameter = Calc("2", {});
  ASSERT_TRUE(IsParameterObject(parameter));
  Held p(Get(parameter));
  ASSERT_NE(p.program, nullptr);
  // A parameter has no variable, so its program ignores the input: the 0.0 passed below yields 7.
  EXPECT_EQ(p->hasVariable, 0);
  // Setting the value must drop the cached program itself, since the old value is compiled into it
  // as a constant.
  Parameter::SetValue(*sketch, parameter, false, 7.0);
  EXPECT_EQ(AsCalculation(parameter)->program, nullptr);
  EXPECT_EQ(p->refCount, 1);
  Held q(Get(parameter));
  std::vector<int32_t> defined;
  EXPECT_EQ(Run(q.program, {0.0}, &defined)[0], 7.0);
}

TEST_F(ProgramTest, LinearityOfFunctions) {
  GObj* d = Distance(3, 4);
  GObj* linear = Function("3 x + 1");
  GObj* square = Function("x ^ 2");
  GObj* data = DataFunction();
  struct Case {
    const char* source;
    std::initializer_list<GObj*> parents;
    int32_t linear;
  };
  // The test goes by form, not by value: "x ^ 1" counts as not linear although it equals x. A call
  // with an argument free of x is a constant, so "@0(5) * x" is linear even for a square. A linear
  // function of a linear argument is linear too. A call of a function defined by data makes the
  // whole not linear, even with a constant argument.
  const Case cases[] = {
      {"3", {}, 1},
      {"2 x + 1", {}, 1},
      {"x / 2 - 3", {}, 1},
      {"-(x) - $0", {d}, 1},
      {"$0 * x + $0", {d}, 1},
      {"sin(2) * x", {}, 1},
      {"2 / x", {}, 0},
      {"x * x", {}, 0},
      {"x ^ 1", {}, 0},
      {"2 ^ x", {}, 0},
      {"sin(x)", {}, 0},
      {"abs(x) + 1", {}, 0},
      {"@0(2 x)", {linear}, 1},
      {"@0(x)", {square}, 0},
      {"@0(5) * x", {square}, 1},
      {"@0(x)", {data}, 0},
      {"@0(5) + x", {data}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    GObj* f = Function(c.source, c.parents);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Calculation::IsLinearFunction(*sketch, f), c.linear);
  }
  EXPECT_EQ(Calculation::IsLinearFunction(*sketch, data), 0);  // no expression
  // A calculation has no variable: its pool entry 0 is a plain number.
  EXPECT_EQ(Calculation::IsLinearFunction(*sketch, Calc("0 * 0", {})), 1);
}

TEST_F(ProgramTest, DependenceOnTheVariable) {
  GObj* d = Distance(3, 4);
  GObj* square = Function("x ^ 2");
  struct Case {
    const char* source;
    std::initializer_list<GObj*> parents;
    bool depends;
  };
  const Case cases[] = {
      {"sin(2) + $0", {d}, false},   {"@0(3) * 2", {square}, false}, {"x * x + 1", {}, true},
      {"1 - @0(x)", {square}, true}, {"$0 / x", {d}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    GObj* f = Function(c.source, c.parents);
    const Expression& e = AsCalculation(f)->expression;
    uint32_t count = 0;
    const uint32_t* parents = sketch->heap.GetBlockData(f->parents, &count);
    VariableCursor cursor;
    cursor.sketch = sketch;
    cursor.tokens = e.tokens;
    // The walk goes backwards through the postfix, from the root operator at the end to the first
    // operand. For "x * x + 1" it starts at 4.
    cursor.position = e.tokenCount - 1;
    cursor.parents = parents;
    cursor.parentCount = count;
    EXPECT_EQ(Calculation::DependsOnVariable(&cursor), c.depends);
    // The walk may not stop at the first x it finds. A caller that walks a left operand next
    // relies on the position being just before the right one.
    EXPECT_EQ(cursor.position, -1);  // the whole expression was walked
  }
}

TEST_F(ProgramTest, AVeryLongSumIsWalkedWithoutExhaustingTheStack) {
  std::string source = "x";
  // The sum groups to the left, so its tree is about 12000 levels deep. A walk that recursed once
  // per level without a limit could use up the stack.
  for (int i = 0; i < 12000; ++i) source += " + 1";
  GObj* f = Function(source);
  ASSERT_NE(f, nullptr);
  // Linear, but past the walk's depth it is taken as not linear.
  EXPECT_EQ(Calculation::IsLinearFunction(*sketch, f), 0);
  Held p(Get(f));
  ASSERT_NE(p.program, nullptr);
  std::vector<int32_t> defined;
  // 12000.5 is exactly representable, and so is each partial sum, so plain equality holds.
  EXPECT_EQ(Run(p.program, {0.5}, &defined)[0], 12000.5);
}

// Answers for compiling expressions without objects.
class NoSources : public ProgramSources {
 public:
  // The cases below refer to no parent, so these answers just complete the interface.
  bool ParentValue(uint16_t, double*) override { return false; }
  ExpressionProgram* ParentProgram(uint16_t) override { return nullptr; }
};

TEST_F(ProgramTest, TokensThatCannotBeCompiledFailTheCompilation) {
  // Entry 0 is the slot of the variable and entry 1 the constant 2, so in the cases below a bare
  // constant token means x.
  double pool[] = {0.0, 2.0};
  struct Case {
    const char* what;
    std::vector<uint16_t> tokens;
  };
  const Case cases[] = {
      {"the derivative operator", {kTokenConstant, FunctionToken(kFnDerivative)}},
      {"a parser-internal operator", {kTokenConstant, kTokenEnd}},
      {"a literal", {kTokenConstant, 3, kTokenAdd}},
      {"a pool index out of range", {kTokenConstant, kTokenConstant | 7, kTokenAdd}},
      {"an operand missing", {kTokenConstant, kTokenAdd}},
      {"an operand left over", {kTokenConstant, kTokenConstant | 1}},
      {"nothing", {}},
  };
  NoSources sources;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A modifiable copy, because the expression holds a plain pointer to its tokens. The
    // expression borrows this vector and the pool, so neither may be freed through it.
    std::vector<uint16_t> tokens = c.tokens;
    Expression e;
    e.tokens = tokens.data();
    e.tokenCount = static_cast<int32_t>(tokens.size());
    e.constants = pool;
    e.constantCount = 2;
    int32_t undefined = 0;
    // Null tells tokens that cannot be compiled from an expression that is undefined, for which a
    // program is returned.
    EXPECT_EQ(ExpressionProgram::Compile(kExprYOfX, e, &undefined, &sources), nullptr);
  }
}

TEST_F(ProgramTest, StartAndStepInputsMatchTheSameInputsGivenAsAnArray) {
  GObj* identity = Function("x");
  GObj* f = Function("x^2 + 3x - 1");
  Held id(Get(identity));
  Held p(Get(f));
  // Blocks of 256, 256 and 188 inputs, so both full and partial blocks are covered.
  const int32_t count = 700;  // three blocks, the last one short
  const double startStep[] = {-3.0, 0.01};
  std::vector<double> x(count);
  std::vector<int32_t> defined(count);
  // The program for "x" hands its inputs back, which makes the values generated from start and
  // step visible and lets them be fed in again as an array.
  ExpressionProgram::EvaluateVector(id.program, count, startStep, 1, x.data(), defined.data());
  for (int32_t i = 0; i < count; ++i) {
    ASSERT_NEAR(x[i], -3.0 + i * 0.01, 1e-12) << i;
  }
  // Each block starts from its own product, not from the sum so far.
  EXPECT_EQ(x[0], -3.0);
  EXPECT_EQ(x[256], -3.0 + 256 * 0.01);
  EXPECT_EQ(x[512], -3.0 + 512 * 0.01);
  std::vector<double> stepped(count);
  ExpressionProgram::EvaluateVector(p.program, count, startStep, 1, stepped.data(), defined.data());
  std::vector<int32_t> arrayDefined;
  // Compared exactly: the two input forms may differ in how they supply x, not in what is computed
  // from it.
  EXPECT_EQ(Run(p.program, x, &arrayDefined), stepped);
}

// Plots evaluate one program on several workers at once, each job into its
// own slice; the slices must come out as one thread computes them.
struct SliceJob {
  // Shared by the jobs and read by them at the same time, so an evaluation must not write to it.
  // The outputs below point into separate slices.
  const ExpressionProgram* program;
  int32_t count;
  const double* inputs;
  double* values;
  int32_t* defined;
};

void RunSlice(void* record) {
  // The pool passes the record as an untyped pointer, so the type must be the one whose size was
  // reserved and which JobAs filled in.
  auto* job = static_cast<SliceJob*>(record);
  ExpressionProgram::EvaluateVector(job->program, job->count, job->inputs, 0, job->values,
                                    job->defined);
}

TEST_F(ProgramTest, WorkersShareOneProgram) {
  WorkerPool::ResetForTesting();
  struct Reset {
    ~Reset() { WorkerPool::ResetForTesting(); }  // joins the workers, whatever happens
  } reset;
  fakes::WorkerThreadAnswers hooks;
  // Reports four processors whatever the machine has, so the number of workers does not depend on
  // where the test runs.
  hooks.processorCount = [] { return 4; };
  fakes::UseWorkerThreads(hooks);
  ProgramModules().Hooks<SampledFunctionSourceHook>().Install({&HalfPlusOne});
  GObj* g = Function("x^2 - 1");
  GObj* f = Function("sin(x) * @0(x) + @0(x) / @1(x)", {g, DataFunction()});
  Held p(Get(f));
  constexpr int32_t kCount = 4 * 1000;
  std::vector<double> inputs(kCount);
  // Runs from -20 to 19.99. The sampled callee is undefined below 0, so undefined and defined
  // outputs both occur.
  for (int32_t i = 0; i < kCount; ++i) inputs[i] = -20.0 + 0.01 * i;
  std::vector<int32_t> aloneDefined;
  const std::vector<double> alone = Run(p.program, inputs, &aloneDefined);
  std::vector<double> shared(kCount);
  std::vector<int32_t> sharedDefined(kCount);
  for (int round = 0; round < 20; ++round) {
    WorkerBatch batch;
    // A worker that has just finished may not be free again yet: as many
    // slices as workers were granted, the last taking the rest.
    const int32_t granted = WorkerPool::Reserve(4, sizeof(SliceJob), &batch);
    ASSERT_GE(granted, 1);
    const int32_t slice = kCount / granted;
    for (int32_t i = 0; i < granted; ++i) {
      // With three workers the slices are 1333, 1333 and 1334, so no input is lost to the integer
      // division.
      const int32_t count = i + 1 < granted ? slice : kCount - i * slice;
      *batch.JobAs<SliceJob>(i) =
          SliceJob{p.program, count, inputs.data() + i * slice, shared.data() + i * slice,
                   sharedDefined.data() + i * slice};
    }
    WorkerPool::Run(&RunSlice, &batch);
    WorkerPool::ReleaseBatch(&batch);
    for (int32_t i = 0; i < kCount; ++i) {
      ASSERT_EQ(sharedDefined[i], aloneDefined[i]) << i;
      // Where an output is undefined, the flags alone have to agree.
      if (aloneDefined[i]) {
        ASSERT_EQ(shared[i], alone[i]) << i;
      }
    }
  }
}

// A difference that follows from the identities: x + 0 keeps x as it is,
// so -0 stays -0 where the scalar sum gives +0. Nothing else differs.
TEST_F(ProgramTest, TheAdditionIdentityKeepsTheSignOfAZero) {
  GObj* f = Function("x + 0");
  Held p(Get(f));
  std::vector<int32_t> defined;
  // The program is just "x", so the input comes back with its sign. In the scalar sum below, -0.0
  // + 0.0 is +0.0.
  EXPECT_TRUE(std::signbit(Run(p.program, {-0.0}, &defined)[0]));
  double v = 1.0;
  const double x = -0.0;
  ASSERT_TRUE(Calculation::EvaluateAt(*sketch, f, &v, &x));
  EXPECT_FALSE(std::signbit(v));
}

// The compiled programs and the scalar evaluator, bit for bit, for every
// operator and function, constants with units, references and calls, in
// every angle and length unit, over inputs that reach every branch.
TEST_F(ProgramTest, CompiledProgramsAgreeWithTheScalarEvaluatorBitForBit) {
  ProgramModules().Hooks<SampledFunctionSourceHook>().Install({&HalfPlusOne});
  GObj* d = Distance(3, 4);
  GObj* angle = Measure(ConstraintRow::MeasureAngle, {Pt(100, 0), Pt(0, 0), Pt(0, -100)});
  GObj* g = Function("x^2 - 1");
  GObj* data = DataFunction();
  GObj* k = Function("sin(x) + $0", {angle});
  // $0 distance, $1 angle, @2 g, @3 data, @4 k.
  const std::initializer_list<GObj*> parents = {d, angle, g, data, k};
  // "x + 0" is missing on purpose, since its sign of zero differs as the test above shows. The
  // last sources repeat subtrees, so shared values are compared with a plain evaluation too.
  const char* sources[] = {
      "x + 2",
      "x - 2",
      "2 - x",
      "x - 0",
      "x * 3",
      "x * 1",
      "1 * x",
      "x * 0",
      "x / 3",
      "x / 1",
      "3 / x",
      "0 / x",
      "x / 0",
      "x ^ 2",
      "x ^ 3",
      "x ^ 0",
      "x ^ 0.5",
      "x ^ (1/3)",
      "x ^ (2/3)",
      "x ^ x",
      "2 ^ x",
      "0 ^ x",
      "(-8) ^ x",
      "-x",
      "-(x^2)",
      "sin(x)",
      "cos(x)",
      "tan(x)",
      "Arcsin(x)",
      "Arccos(x)",
      "Arctan(x)",
      "Arcsin(x / 100)",
      "Arccos(x / 100) * 2",
      "abs(x)",
      "sqrt(x)",
      "ln(x)",
      "log(x)",
      "sgn(x)",
      "sgn(Arcsin(x))",
      "sqrt(x) ^ 0",
      "1 ^ ln(x)",
      "round(x)",
      "round(x / 2) - trunc(x / 2)",
      "trunc(x)",
      "x^2 + 3x - 1",
      "sin(x) * cos(2x)",
      "sqrt(abs(x)) + ln(x^2 + 1)",
      "sin(30 deg) * x + 1 rad",
      "2 cm * x + 3 in",
      "pi * x + e",
      "$0 * x + $0",
      "x / $1 + sin($1)",
      "@2(x) + 1",
      "@2(x) * @2(x + 1) - @2(x)",
      "@2(@2(x))",
      "@3(x) + x",
      "@3(x) ^ 0",
      "@4(x / 2) * @2(3)",
      "(x*x)*(x*x) + (x*x)",
      "sin(x) + sin(x) + sin(x)",
      "round(x) + round(x) * (x + 0.5)",
  };
  // Both infinities and NaN, both zeros, tiny and huge values, halves for the rounding cases, and
  // numbers inside and outside the domains of the inverse functions, logarithms and roots.
  const std::vector<double> inputs{
      -kInf,  -1e300, -1e10, -100.0, -8.0, -7.5, -2.5, -1.0,  -0.5, -1e-300, -0.0, 0.0,
      1e-300, 0.25,   0.5,   1.0,    2.5,  3.0,  7.5,  100.0, 1e10, 1e300,   kInf, kNaN,
  };
  std::vector<GObj*> functions;
  for (const char* source : sources) functions.push_back(Function(source, parents));

  for (int32_t angleUnit : {0, 1, 2}) {
    for (int32_t lengthUnit : {0, 1, 2}) {
      sketch->defaults.angleUnit = angleUnit;
      sketch->defaults.lengthUnit = lengthUnit;
      // The parents come first, because a function's program takes in their values and programs,
      // and k comes after the angle it uses. Without this step the old unit would stay compiled
      // in.
      for (GObj* obj : {d, angle, g, data, k}) Eval(obj);
      for (size_t s = 0; s < functions.size(); ++s) {
        SCOPED_TRACE(::testing::Message()
                     << sources[s] << " angle unit " << angleUnit << " length unit " << lengthUnit);
        GObj* f = functions[s];
        ASSERT_NE(f, nullptr);
        // Drops the program compiled for the previous pair of units, so that Get builds a new one.
        Eval(f);
        Held p(Get(f));
        ASSERT_NE(p.program, nullptr);
        std::vector<int32_t> defined;
        const std::vector<double> out = Run(p.program, inputs, &defined);
        for (size_t i = 0; i < inputs.size(); ++i) {
          double scalar = 0.0;
          const bool ok = Calculation::EvaluateAt(*sketch, f, &scalar, &inputs[i]);
          // Also requires the flag to be exactly 0 or 1, not just nonzero.
          ASSERT_EQ(defined[i], ok ? 1 : 0) << "x = " << inputs[i];
          if (ok) {
            // Compares bit patterns, because == treats -0 and 0 as equal and a NaN as different
            // from itself.
            EXPECT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(scalar))
                << "x = " << inputs[i] << ": " << out[i] << " vs " << scalar;
          }
        }
      }
    }
  }
}

// A program computes in the units of the sketch it is compiled in, as the
// scalar evaluator does there, not in those of another open sketch.
TEST_F(ProgramTest, ProgramsTakeTheUnitsOfTheirOwnSketchBesideAnother) {
  sketch->defaults.angleUnit = 1;
  sketch->defaults.lengthUnit = 1;
  GObj* inverse = Function("Arcsin(x)");
  GObj* length = Function("x * 2cm");
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->defaults = sketch->defaults;
  // Everything but the two units is the same as in the first sketch, so a program that took its
  // units from the wrong sketch would give a different number.
  other->defaults.angleUnit = 0;
  other->defaults.lengthUnit = 0;
  const std::vector<double> inputs{0.5};
  for (GObj* f : {inverse, length}) {
    Held p(Get(f));
    ASSERT_NE(p.program, nullptr);
    std::vector<int32_t> defined;
    const std::vector<double> out = Run(p.program, inputs, &defined);
    double scalar = 0.0;
    ASSERT_TRUE(Calculation::EvaluateAt(*sketch, f, &scalar, &inputs[0]));
    EXPECT_EQ(defined[0], 1);
    EXPECT_EQ(out[0], scalar);
  }
  DestroySketch(other);
  double degrees = 0.0;
  ASSERT_TRUE(Calculation::EvaluateAt(*sketch, inverse, &degrees, &inputs[0]));
  // Evaluated again once the other sketch is gone. Unit 1 is degrees, so the arcsine of one half
  // is 30.
  EXPECT_NEAR(degrees, 30.0, 1e-9);
}

}  // namespace
}  // namespace vel::testing
