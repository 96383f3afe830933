// Cost of a symbolic derivative: D(f(x)) rewritten until no rule applies and
// written back as infix source, as the derivative command and every edit of
// a function with derivatives do it. One benchmark per function, in
// microseconds.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "values/derivative.h"
#include "values/expression_objects.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"
#include "values/rewrite_engine.h"

namespace {

using namespace vel;

// Short names let the cases below read like formulas. Plain numbers in them are digits, and
// neighbours multiply: 3, X is 3x. A function token brings its own opening parenthesis, so SIN, X,
// CLOSE is balanced without an OPEN.
constexpr uint16_t X = kTokenVariable;
constexpr uint16_t ADD = kTokenAdd;
constexpr uint16_t SUB = kTokenMinus;
constexpr uint16_t MUL = kTokenMultiply;
constexpr uint16_t DIV = kTokenDivide;
constexpr uint16_t POW = kTokenPower;
constexpr uint16_t OPEN = kTokenOpenParen;
constexpr uint16_t CLOSE = kTokenCloseParen;
constexpr uint16_t SIN = FunctionToken(kFnSin);
constexpr uint16_t COS = FunctionToken(kFnCos);
constexpr uint16_t TAN = FunctionToken(kFnTan);
constexpr uint16_t LN = FunctionToken(kFnLn);
constexpr uint16_t SQRT = FunctionToken(kFnSqrt);
constexpr uint16_t ATAN = FunctionToken(kFnArctan);
// The 0 is the place of g in the list of callees, which holds g alone.
constexpr uint16_t CALL_G = kTokenFunctionCall | 0;

struct Case {
  const char* name;
  std::vector<uint16_t> source;
};

// The registered benchmarks keep pointers to these elements, so the vector is static and must not
// change once it is built.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"power", {X, POW, 3}},
      {"polynomial", {3, X, POW, 4, SUB, 2, X, POW, 2, ADD, X, SUB, 7}},
      {"sine", {SIN, X, CLOSE}},
      {"product_rule", {X, MUL, SIN, X, CLOSE}},
      {"tangent", {TAN, X, CLOSE}},
      {"log_of_sum", {LN, X, POW, 2, ADD, 1, CLOSE}},
      {"exponential", {kTokenE, POW, OPEN, 2, X, CLOSE}},
      {"root_of_sum", {SQRT, X, POW, 2, ADD, 1, CLOSE}},
      {"arctan_quotient", {ATAN, X, DIV, 2, CLOSE}},
      {"quotient", {X, DIV, OPEN, X, POW, 2, ADD, 1, CLOSE}},
      {"trig_product", {SIN, X, CLOSE, POW, 2, MUL, COS, X, CLOSE}},
      // g(x) = x^2 + 3x inlined twice
      {"inlined_calls", {CALL_G, X, CLOSE, MUL, CALL_G, 2, X, CLOSE}},
      // nested whole powers of sums: the binomial expansion runs twice
      {"nested_expansion", {OPEN, OPEN, X, ADD, 1, CLOSE, POW, 3, ADD, X, CLOSE, POW, 4}},
  };
  return cases;
}

// Answers the engine's requests for a function's body from a map keyed by object, with null for an
// object that has none. Map nodes do not move, so a pointer handed out earlier stays valid when
// another function is added.
class BenchObjects : public ExpressionObjects {
 public:
  Expression* FunctionExpression(GObj* obj) override {
    auto it = bodies.find(obj);
    return it != bodies.end() ? &it->second : nullptr;
  }
  std::map<GObj*, Expression> bodies;
};

struct World {
  Sketch* sketch = nullptr;
  GObj* g = nullptr;
  BenchObjects objects;
};

// The object is a bare point with no geometry set; here it serves as a key of the bodies and as an
// entry in parent lists.
GObj* NewObject(Sketch& sketch) {
  ObjectBasics basics;
  basics.classIndex = ToIndex(ObjectClass::Point);
  return GObj::Alloc(sketch, ToIndex(ObjectClass::Point), basics);
}

// Call tokens in the source refer to entries of parents, while list receives the parents that
// belong to the parsed expression. The token source is only needed for the parse and is freed
// here.
Expression Parse(Sketch& sketch, const std::vector<uint16_t>& tokens, HeapHandle parents,
                 HeapHandle* list) {
  ExpressionSource source;
  source.kind = kExprYOfX;
  SetExpressionSourceTokens(&source, tokens.data(), static_cast<int32_t>(tokens.size()));
  Expression e;
  ParseExpression(&sketch, nullptr, list, &source, parents, &e, nullptr);
  FreeExpressionSource(&source);
  return e;
}

// Built on first use and shared by all cases, without ever being destroyed. The body of g, x^2 +
// 3x, calls nothing and so is parsed with no parents.
World& TheWorld() {
  static World* world = [] {
    auto* w = new World;
    w->sketch = CreateSketch(nullptr, ProgramModules());
    w->g = NewObject(*w->sketch);
    HeapHandle none = 0;
    w->objects.bodies[w->g] = Parse(*w->sketch, {X, POW, 2, ADD, 3, X}, 0, &none);
    ProgramModules().Service<ExpressionObjects>().Install(&w->objects);
    return w;
  }();
  return *world;
}

// The library may call this several times per case, and each call adds a new f to the shared
// world. The callees block only serves the parse: f keeps the list the parse filled, so the block
// can be freed before the loop.
void BM_Derivative(benchmark::State& state, const Case* c) {
  World& world = TheWorld();
  // f, defined by the case, calling g through its own parent list.
  Sketch& sketch = *world.sketch;
  GObj* f = NewObject(sketch);
  HeapHandle callees = 0;
  sketch.heap.AppendPointer(&callees, static_cast<uint32_t>(world.g->self));
  HeapHandle own = 0;
  world.objects.bodies[f] = Parse(sketch, c->source, callees, &own);
  f->parents = own;
  sketch.heap.Free(&callees);
  size_t written = 0;
  for (auto _ : state) {
    // Rewriting changes both the program and the parent list, so every iteration starts again from
    // the template, with f as the only parent. The list must live until the result has been
    // written out as infix source. Copying the template and freeing the results are part of the
    // measured time.
    RewriteProgram program;
    CopyExpressionIntoRewriter(SymbolicDerivationTemplate(), &program);
    HeapHandle parents = 0;
    sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(f->self));
    if (RewriteToFixpoint(*world.sketch, &parents, nullptr, &program) != 0) {
      state.SkipWithError("the derivation failed");
      break;
    }
    ExpressionSource out;
    PostfixToExpressionSource(sketch, program, &out);
    written = static_cast<size_t>(out.count);
    benchmark::DoNotOptimize(out.tokens);
    FreeExpressionSource(&out);
    sketch.heap.Free(&parents);
  }
  // Passes and rules describe the last rewrite only, and tokens is the length of the last result;
  // none of them is summed over the iterations.
  state.counters["passes"] = LastRewriteStatistics().passes;
  state.counters["rules"] = static_cast<double>(LastRewriteStatistics().applications);
  state.counters["tokens"] = static_cast<double>(written);
}

// The initializer registers the cases during static initialization, before main runs, under names
// such as BM_Derivative/sine. Cases() builds its vector on the first call, so the order of
// initialization does not matter to it.
const int kRegistered = [] {
  for (const Case& c : Cases()) {
    benchmark::RegisterBenchmark((std::string("BM_Derivative/") + c.name).c_str(), BM_Derivative,
                                 &c)
        ->Unit(benchmark::kMicrosecond);
  }
  return 0;
}();

}  // namespace
