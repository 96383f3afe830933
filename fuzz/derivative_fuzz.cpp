// Symbolic derivatives rewrite whatever a user typed (and documents carry)
// until no rule applies. For any parsed expression, differentiated or only
// simplified, the rewriter must end (its pass, per-node and size limits
// hold), must not grow past its bounds, and must leave either a well-formed
// program with a well-formed pool or nothing; the infix writer must turn
// what it leaves into a source the parser reads back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "values/derivative.h"
#include "values/expression_eval.h"
#include "values/expression_objects.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"
#include "values/rewrite_engine.h"

namespace {

using namespace vel;

// Source tokens worth combining: numbers, the variable, operators,
// parentheses, every function, references and calls of the world's parents.
constexpr uint16_t kVocabulary[] = {0,
                                    1,
                                    2,
                                    3,
                                    5,
                                    kTokenDecimalPoint,
                                    kTokenOpenParen,
                                    kTokenCloseParen,
                                    kTokenOpenParen,
                                    kTokenCloseParen,
                                    kTokenPi,
                                    kTokenE,
                                    kTokenVariable,
                                    kTokenVariable,
                                    kTokenVariable,
                                    kTokenDegreeMark,
                                    kTokenCentimetreMark,
                                    kTokenAdd,
                                    kTokenAdd,
                                    kTokenMinus,
                                    kTokenMinus,
                                    kTokenMultiply,
                                    kTokenMultiply,
                                    kTokenDivide,
                                    kTokenDivide,
                                    kTokenPower,
                                    kTokenPower,
                                    FunctionToken(kFnSin),
                                    FunctionToken(kFnCos),
                                    FunctionToken(kFnTan),
                                    FunctionToken(kFnArcsin),
                                    FunctionToken(kFnArccos),
                                    FunctionToken(kFnArctan),
                                    FunctionToken(kFnAbs),
                                    FunctionToken(kFnSqrt),
                                    FunctionToken(kFnLn),
                                    FunctionToken(kFnLog),
                                    FunctionToken(kFnSgn),
                                    FunctionToken(kFnRound),
                                    FunctionToken(kFnTrunc),
                                    kTokenValueRef | 0,
                                    kTokenFunctionCall | 1,
                                    kTokenFunctionCall | 2};
// An input byte picks an entry by its remainder, so entries repeated in the table come up more
// often. With 43 entries, byte 55 gives index 12, the variable.
constexpr size_t kVocabularySize = sizeof(kVocabulary) / sizeof(kVocabulary[0]);

// Parent 0 a value, parent 1 the function g(x) = x^2 + 3 * x, parent 2 a
// function defined by data.
class FuzzObjects : public ExpressionObjects {
 public:
  // The object is ignored: every value reference reads as 1.5, so results do not depend on the
  // state of the sketch.
  bool ReferenceValue(const GObj*, double* value) override {
    *value = 1.5;
    return true;
  }
  // Only parent 1 has an expression. Parent 2 gets null here and has its values supplied by
  // EvaluateSampledFunction instead.
  Expression* FunctionExpression(GObj* obj) override {
    return obj == function ? &functionBody : nullptr;
  }
  bool EvaluateSampledFunction(const vel::Sketch&, const vel::GObj*, double x,
                               double* value) override {
    *value = 2 * x;
    return true;
  }
  GObj* function = nullptr;
  // FunctionExpression hands out the address of this member, so it has to live as long as anything
  // may evaluate a call of parent 1.
  Expression functionBody;
};

struct World {
  Sketch* sketch = nullptr;
  HeapHandle parents = 0;
  FuzzObjects objects;
};

// The world is built on first use and deliberately kept for the whole process: the installed
// service points into it, and all inputs share its sketch and parent list.
World& TheWorld() {
  static World* world = [] {
    auto* w = new World;
    w->sketch = CreateSketch(nullptr, ProgramModules());
    Sketch& sketch = *w->sketch;
    GObj* made[3] = {};
    // The order of appending fixes the indexes that tokens use, 0 to 2. The objects are bare
    // points because FuzzObjects answers for them by address, not by class.
    for (GObj*& obj : made) {
      ObjectBasics basics;
      basics.classIndex = ToIndex(ObjectClass::Point);
      obj = GObj::Alloc(sketch, ToIndex(ObjectClass::Point), basics);
      sketch.heap.AppendPointer(&w->parents, static_cast<uint32_t>(obj->self));
    }
    // This must be the object at index 1, to match the function call token with index 1 in the
    // vocabulary.
    w->objects.function = made[1];
    const uint16_t body[] = {kTokenVariable, kTokenPower,   2, kTokenAdd, 3,
                             kTokenMultiply, kTokenVariable};
    ExpressionSource source;
    source.kind = kExprYOfX;
    SetExpressionSourceTokens(&source, body, 7);
    HeapHandle list = 0;
    // The body refers only to its variable, so it is parsed with no parent list, and the reference
    // list it fills can be freed at once. For x = 2 the body gives 4 + 6 = 10.
    ParseExpression(&sketch, nullptr, &list, &source, 0, &w->objects.functionBody, nullptr);
    sketch.heap.Free(&list);
    FreeExpressionSource(&source);
    ProgramModules().Service<ExpressionObjects>().Install(&w->objects);
    return w;
  }();
  return *world;
}

// Unlike assert, the trap also stays active in builds that define NDEBUG.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A well-formed result: one subexpression, tokens the writer knows, a pool
// of distinct values within its bound, references inside the parent list.
void CheckProgram(Sketch& sketch, const RewriteProgram& program, HeapHandle parents) {
  const auto n = static_cast<int32_t>(program.tokens.size());
  Check(n > 0 && n <= kMaxRewriteTokens);
  Check(!program.constants.empty() &&
        static_cast<int32_t>(program.constants.size()) <= kMaxRewriteConstants);
  // In postfix order the root is the last token, and its span must reach back to the first. For 2
  // x x + the root spans only 3 of the 4 tokens, so a stray operand is caught.
  Check(ExpressionSpan(program.tokens.data(), n - 1) == n);
  uint32_t parentCount = 0;
  sketch.heap.GetBlockData(parents, &parentCount);
  for (uint16_t token : program.tokens) {
    const uint16_t cls = TokenClass(token);
    Check(cls != kTokenLiteral && cls != kTokenInternal);
    if (cls == kTokenConstant || cls == kTokenAngleConstant || cls == kTokenLengthConstant) {
      Check(TokenIndex(token) < program.constants.size());
    }
    if (cls == kTokenValueRef || cls == kTokenFunctionCall) {
      Check(TokenIndex(token) < parentCount);
    }
  }
}

// Runs one parsed expression through the rewriter, checks the limits and the result, then writes
// it as infix, parses that and evaluates it. The rewriter gets copies of the program and the
// parent list, so parsed and list remain the caller's to free.
void Rewrite(Sketch& sketch, const Expression& parsed, HeapHandle list, bool derive) {
  RewriteProgram program;
  Check(CopyExpressionIntoRewriter(parsed, &program) == 0);
  // The program is postfix, so a derivative token at the end applies to the whole expression.
  // Without it the rewriter only simplifies.
  if (derive) program.tokens.push_back(kTokenDerivative);
  HeapHandle parents = 0;
  // An expression without references has list 0, and there a zero result from the copy is
  // accepted.
  Check(sketch.heap.CopyBlock(list, &parents) != 0 || list == 0);
  const bool verbose = std::getenv("DERIVATIVE_FUZZ_VERBOSE") != nullptr;
  if (verbose) {
    std::fprintf(stderr, "rewrite %d:", derive ? 1 : 0);
    for (uint16_t t : program.tokens) std::fprintf(stderr, " %x", t);
    std::fprintf(stderr, "\n");
  }
  // The parent list goes in by address because the rewriter may change it; from here on, token
  // indexes refer to this list and not to the original.
  const int32_t code = RewriteToFixpoint(sketch, &parents, nullptr, &program);
  if (verbose) {
    const RewriteStatistics& s = LastRewriteStatistics();
    std::fprintf(stderr, "code %d status %d passes %d rules %lld largest %d\n", code, s.status,
                 s.passes, static_cast<long long>(s.applications), s.largestProgram);
  }
  Check(code == kRewriteOk || code == kRewriteFailedMemory || code == kRewriteFailedTooComplex);
  // The limits must hold for refused expressions too, so they are checked before the failure
  // return.
  const RewriteStatistics& statistics = LastRewriteStatistics();
  Check(statistics.passes <= kMaxRewritePasses);
  Check(statistics.largestProgram <= kMaxRewriteTokens);
  if (code != kRewriteOk) {
    // On failure the rewriter has to give up both the list and the program, which is why this path
    // returns without freeing anything.
    Check(parents == 0 && program.tokens.empty());
    return;
  }
  CheckProgram(sketch, program, parents);
  if (derive) {
    for (uint16_t token : program.tokens) Check(token != kTokenDerivative);
  }
  ExpressionSource source;
  source.kind = kExprYOfX;
  // A nonzero result means the writer could not express the program; that is accepted and skips
  // the read-back.
  if (PostfixToExpressionSource(sketch, program, &source) == 0) {
    // The written source reads back (deeply nested results may be refused
    // as too deep, never misread).
    Expression again;
    HeapHandle againList = 0;
    // The source is parsed against the rewriter's parent list, since its reference indexes count
    // into that one. The parser collects the references it meets into againList.
    const int32_t parsedAgain =
        ParseExpression(&sketch, nullptr, &againList, &source, parents, &again, nullptr);
    if (std::getenv("DERIVATIVE_FUZZ_VERBOSE") != nullptr) {
      std::fprintf(stderr, "parse %d:", parsedAgain);
      for (int32_t i = 0; i < source.count; ++i) std::fprintf(stderr, " %x", source.tokens[i]);
      std::fprintf(stderr, "\n");
    }
    Check(parsedAgain == kParseOk || parsedAgain == kParseTooDeep ||
          parsedAgain == kParseOutOfMemory);
    if (parsedAgain == kParseOk) {
      uint32_t count = 0;
      const uint32_t* items = sketch.heap.GetBlockData(againList, &count);
      double value = 0.0;
      const double x = 0.75;
      // The evaluation needs againList, the list that belongs to the new expression. Its result is
      // not checked, because an expression such as ln(x - 1) has no value at 0.75.
      EvaluateExpression(sketch, again, std::span<const uint32_t>(items, count), &x, &value);
    }
    FreeExpression(&again);
    sketch.heap.Free(&againList);
  }
  FreeExpressionSource(&source);
  sketch.heap.Free(&parents);
}

}  // namespace

// The first byte chooses the mode, even for a derivative and odd for simplification only, and each
// later byte chooses one token. The bytes 0, 12, 25, 2 therefore ask for the derivative of x ^ 2.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& world = TheWorld();
  // The upper limit allows at most 255 tokens, which keeps a single input short. A size of 1
  // passes with an empty token list.
  if (size < 1 || size > 256) return 0;
  std::vector<uint16_t> tokens;
  for (size_t i = 1; i < size; ++i) tokens.push_back(kVocabulary[data[i] % kVocabularySize]);
  ExpressionSource source;
  source.kind = kExprYOfX;
  if (!SetExpressionSourceTokens(&source, tokens.data(), static_cast<int32_t>(tokens.size()))) {
    return 0;
  }
  Expression parsed;
  HeapHandle list = 0;
  Sketch& sketch = *world.sketch;
  if (ParseExpression(&sketch, nullptr, &list, &source, world.parents, &parsed, nullptr) ==
      kParseOk) {
    Rewrite(sketch, parsed, list, (data[0] & 1) == 0);
    FreeExpression(&parsed);
  }
  // The list and the source are freed whether or not the parse succeeded. The sketch outlives the
  // input, so blocks left in its heap would pile up from one input to the next.
  sketch.heap.Free(&list);
  FreeExpressionSource(&source);
  return 0;
}
