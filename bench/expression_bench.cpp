// Costs of parsing and evaluating expressions: calculations are parsed when
// typed and when a document is read, and evaluated on every recompute of
// every frame of a drag.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "values/expression_eval.h"
#include "values/expression_objects.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"

namespace {

using namespace vel;

// Times three stages over the same token sequences: a full parse into an Expression, a parse that
// produces no expression, and the evaluation of one parsed beforehand. Cases supplies the tokens,
// and the benchmark argument picks the entry. BenchWorld supplies the sketch, the parent list and
// the installed ExpressionObjects that answer for values, units and function bodies, so it must
// outlive the parsing and evaluating loops.
constexpr uint16_t kRef0 = kTokenValueRef | 0;
constexpr uint16_t kRef1 = kTokenValueRef | 1;
// The low bits carry an index into the parent list, so this calls the third parent, the one
// BenchWorld sets up as the function.
constexpr uint16_t kCall2 = kTokenFunctionCall | 2;

// Numbers are spelled digit by digit: 2, kTokenDecimalPoint, 5 is 2.5, and 1, 0 is 10. A function
// token or call opens its own parenthesis, so only the closing one is written out.
struct Case {
  const char* name;
  int32_t kind;
  std::vector<uint16_t> tokens;
};

// sqrt($0^2 + $1^2) -- a distance from two measurements
// 2.5 sin(30°) + cos($1)^2 -- constants with units, implied product
// f(x) = 3x^2 - 2x + 1
// 1 + @2($0) + @2($0) -- a user function called twice on one argument
// a long sum of fourteen terms of mixed operators
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"distance",
       kExprCalculation,
       {FunctionToken(kFnSqrt), kRef0, kTokenPower, 2, kTokenAdd, kRef1, kTokenPower, 2,
        kTokenCloseParen}},
      {"trig_units",
       kExprCalculation,
       {2, kTokenDecimalPoint, 5, FunctionToken(kFnSin), 3, 0, kTokenDegreeMark, kTokenCloseParen,
        kTokenAdd, FunctionToken(kFnCos), kRef1, kTokenCloseParen, kTokenPower, 2}},
      {"polynomial",
       kExprYOfX,
       {3, kTokenVariable, kTokenPower, 2, kTokenMinus, 2, kTokenVariable, kTokenAdd, 1}},
      {"calls",
       kExprCalculation,
       {1, kTokenAdd, kCall2, kRef0, kTokenCloseParen, kTokenAdd, kCall2, kRef0, kTokenCloseParen}},
      {"long_sum",
       kExprCalculation,
       {1,
        kTokenAdd,
        2,
        kTokenMultiply,
        3,
        kTokenMinus,
        4,
        kTokenDivide,
        5,
        kTokenAdd,
        6,
        kTokenPower,
        2,
        kTokenMinus,
        kTokenOpenParen,
        7,
        kTokenAdd,
        8,
        kTokenCloseParen,
        kTokenMultiply,
        9,
        kTokenAdd,
        1,
        0,
        kTokenMinus,
        1,
        1,
        kTokenAdd,
        1,
        2,
        kTokenMultiply,
        kRef0,
        kTokenAdd,
        kRef1,
        kTokenDivide,
        1,
        3}},
  };
  return cases;
}

class BenchObjects : public ExpressionObjects {
 public:
  // Derived from the object's self number, so different parents give different operands: self 1
  // yields 11.0.
  bool ReferenceValue(const GObj* obj, double* value) override {
    *value = 10.0 + obj->self;
    return true;
  }
  // The same powers for every object, so $0^2 and $1^2 in the distance case can be added.
  UnitPowers ReferenceUnits(const GObj*) override { return {0, 1, 0}; }
  // Only the third parent has a body; any other object gets null.
  Expression* FunctionExpression(GObj* obj) override { return obj == function ? body : nullptr; }

  GObj* function = nullptr;
  Expression* body = nullptr;
};

// A sketch with two measured values and a function f(x) = x^2 + 1.
struct BenchWorld {
  BenchWorld() {
    sketch = CreateSketch(nullptr, ProgramModules());
    for (int i = 0; i < 3; ++i) {
      ObjectBasics basics;
      basics.classIndex = ToIndex(ObjectClass::Point);
      GObj* obj = GObj::Alloc(*sketch, ToIndex(ObjectClass::Point), basics);
      // The list holds self numbers, not addresses. The order of appending decides which object
      // $0, $1 and @2 refer to.
      sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(obj->self));
      if (i == 2) objects.function = obj;
    }
    const uint16_t body[] = {kTokenVariable, kTokenPower, 2, kTokenAdd, 1};
    ExpressionSource source;
    source.kind = kExprYOfX;
    SetExpressionSourceTokens(&source, body, 5);
    HeapHandle none = 0;
    // The body uses only the variable and constants, so an empty parent list is enough and it can
    // be parsed before the objects are installed.
    ParseExpression(sketch, nullptr, &none, &source, 0, &functionBody, nullptr);
    FreeExpressionSource(&source);
    objects.body = &functionBody;
    // The service gets the address of a member, so a BenchWorld must not be copied or moved while
    // installed, and two must not be alive at once.
    ProgramModules().Service<ExpressionObjects>().Install(&objects);
  }
  // Uninstalls the objects before the body they point to is freed, and frees the parent list while
  // the sketch that owns its heap still exists.
  ~BenchWorld() {
    ProgramModules().Service<ExpressionObjects>().Install(nullptr);
    FreeExpression(&functionBody);
    sketch->heap.Free(&parents);
    DestroySketch(sketch);
  }

  Sketch* sketch = nullptr;
  HeapHandle parents = 0;
  Expression functionBody;
  BenchObjects objects;
};

void BM_ParseExpression(benchmark::State& state) {
  BenchWorld world;
  const Case& c = Cases()[static_cast<size_t>(state.range(0))];
  state.SetLabel(c.name);
  ExpressionSource source;
  source.kind = c.kind;
  SetExpressionSourceTokens(&source, c.tokens.data(), static_cast<int32_t>(c.tokens.size()));
  for (auto _ : state) {
    // Building renumbers the references in place; start each round afresh.
    std::memcpy(source.tokens, c.tokens.data(), c.tokens.size() * sizeof(uint16_t));
    // The expression and its list start empty each round and are freed inside the loop, so the
    // figure includes releasing them as well as the parse.
    Expression e;
    HeapHandle list = 0;
    benchmark::DoNotOptimize(
        ParseExpression(world.sketch, nullptr, &list, &source, world.parents, &e, nullptr));
    FreeExpression(&e);
    world.sketch->heap.Free(&list);
  }
  FreeExpressionSource(&source);
}
// Both bounds are inclusive and match the five entries of Cases. A new case needs all three ranges
// widened; an index past the end would read outside the vector.
BENCHMARK(BM_ParseExpression)->DenseRange(0, 4);

void BM_CheckExpression(benchmark::State& state) {
  const Case& c = Cases()[static_cast<size_t>(state.range(0))];
  state.SetLabel(c.name);
  ExpressionSource source;
  source.kind = c.kind;
  SetExpressionSourceTokens(&source, c.tokens.data(), static_cast<int32_t>(c.tokens.size()));
  for (auto _ : state) {
    int32_t position = 0;
    // No output expression or parent list is passed, so there is nothing to free, and the same
    // source serves every round without being restored.
    benchmark::DoNotOptimize(ParseExpression(static_cast<Sketch*>(nullptr), nullptr, nullptr,
                                             &source, 0, nullptr, &position));
  }
  FreeExpressionSource(&source);
}
BENCHMARK(BM_CheckExpression)->DenseRange(0, 4);

void BM_EvaluateExpression(benchmark::State& state) {
  BenchWorld world;
  const Case& c = Cases()[static_cast<size_t>(state.range(0))];
  state.SetLabel(c.name);
  ExpressionSource source;
  source.kind = c.kind;
  SetExpressionSourceTokens(&source, c.tokens.data(), static_cast<int32_t>(c.tokens.size()));
  Expression e;
  HeapHandle list = 0;
  if (ParseExpression(world.sketch, nullptr, &list, &source, world.parents, &e, nullptr) != 0) {
    // An error set before the loop makes it run no rounds, while control still reaches the frees
    // below.
    state.SkipWithError("parse failed");
  }
  uint32_t count = 0;
  const uint32_t* items = world.sketch->heap.GetBlockData(list, &count);
  // Copied once, outside the timing. These are the entries the parse itself collected, which the
  // renumbered references index, not world.parents. A null block becomes an empty vector.
  const std::vector<uint32_t> entries =
      items ? std::vector<uint32_t>(items, items + count) : std::vector<uint32_t>();
  double x = 0.75;
  // A calculation's pool entry 0 is a real constant, not a variable.
  const double* variable = IsFunctionKind(c.kind) ? &x : nullptr;
  const Sketch& sketch = *world.sketch;
  for (auto _ : state) {
    double value = 0.0;
    benchmark::DoNotOptimize(EvaluateExpression(sketch, e, entries, variable, &value));
    benchmark::DoNotOptimize(value);
    // Moves the input a little each round through the pointer in variable; a million rounds take
    // 0.75 to about 0.751. It matters only for the function kind, as the others get a null
    // variable.
    x += 1e-9;
  }
  FreeExpression(&e);
  world.sketch->heap.Free(&list);
  FreeExpressionSource(&source);
}
BENCHMARK(BM_EvaluateExpression)->DenseRange(0, 4);

}  // namespace
