// Expressions come from documents (the stored source of every calculation)
// and from the calculator. Any token sequence must parse to an error code or
// to postfix the evaluator can run without reading past the tokens, the
// pool or its stack; the stored form of a source must check its count.
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// Tokens that mean something in a source, so that short inputs reach deep
// into the parser; a leading byte with the top bit set selects raw tokens.
constexpr uint16_t kVocabulary[] = {0,
                                    1,
                                    2,
                                    3,
                                    9,
                                    kTokenDecimalPoint,
                                    kTokenOpenParen,
                                    kTokenCloseParen,
                                    kTokenPi,
                                    kTokenE,
                                    kTokenVariable,
                                    kTokenRadianMark,
                                    kTokenDegreeMark,
                                    kTokenDirectedDegreeMark,
                                    kTokenPixelMark,
                                    kTokenCentimetreMark,
                                    kTokenInchMark,
                                    kTokenAdd,
                                    kTokenMinus,
                                    kTokenMultiply,
                                    kTokenDivide,
                                    kTokenPower,
                                    kTokenNegate,
                                    kTokenParenMarker,
                                    FunctionToken(kFnSin),
                                    FunctionToken(kFnArcsin),
                                    FunctionToken(kFnSqrt),
                                    FunctionToken(kFnLn),
                                    FunctionToken(kFnSgn),
                                    FunctionToken(kFnRound),
                                    FunctionToken(kFnTrunc),
                                    FunctionToken(kFnDerivative),
                                    kTokenValueRef | 0,
                                    kTokenValueRef | 1,
                                    kTokenValueRef | 2,
                                    kTokenValueRef | 7,
                                    kTokenFunctionCall | 0,
                                    kTokenFunctionCall | 1,
                                    kTokenFunctionCall | 5,
                                    kTokenConstant | 0,
                                    kTokenEnd};
// Taken from the array itself, so the modulo that picks a token stays in range when entries are
// added. Adding one also shifts which token a given byte selects.
constexpr size_t kVocabularySize = sizeof(kVocabulary) / sizeof(kVocabulary[0]);

// Answers the parser's and evaluator's questions about objects from their index alone, so no
// geometry has to be computed and the same input gives the same answers on every run.
class FuzzObjects : public ExpressionObjects {
 public:
  // One chosen object has no value, which keeps the failure path of a reference reachable; value
  // is left unwritten in that case.
  bool ReferenceValue(const GObj* obj, double* value) override {
    if (obj == undefinedObject) return false;
    *value = 1.5 * obj->self;
    return true;
  }
  // Units differ from object to object so that mismatched operands meet: index 3 gives {1, 0, 0}
  // and index 4 gives {0, 1, 0}.
  UnitPowers ReferenceUnits(const GObj* obj) override { return {obj->self % 2, obj->self % 3, 0}; }
  Expression* FunctionExpression(GObj* obj) override {
    return obj == function ? &functionBody : nullptr;
  }
  // A negative x makes the root NaN, which is reported as a failure although value has been
  // written: 0.25 yields 0.5 and true, -0.25 yields NaN and false.
  bool EvaluateSampledFunction(const vel::Sketch&, const vel::GObj*, double x,
                               double* value) override {
    *value = std::sqrt(x);
    return !std::isnan(*value);
  }

  GObj* function = nullptr;
  GObj* undefinedObject = nullptr;
  // Lent out by pointer through FunctionExpression, so it must stay in place as long as
  // expressions are evaluated.
  Expression functionBody;
};

// State shared by all inputs. The parents list holds the indices of the three objects in creation
// order, so reference 0 in a source means the first of them.
struct World {
  Sketch* sketch = nullptr;
  HeapHandle parents = 0;
  FuzzObjects objects;
};

// Built on the first call and never freed, since the installed service and the function object
// keep pointing into it. Anything an input changed here would be seen by the next one.
World& TheWorld() {
  static World* world = [] {
    auto* w = new World;
    w->sketch = CreateSketch(nullptr, ProgramModules());
    Sketch& sketch = *w->sketch;
    GObj* made[3] = {};
    for (GObj*& obj : made) {
      ObjectBasics basics;
      basics.classIndex = ToIndex(ObjectClass::Point);
      obj = GObj::Alloc(sketch, ToIndex(ObjectClass::Point), basics);
      sketch.heap.AppendPointer(&w->parents, static_cast<uint32_t>(obj->self));
    }
    // Parent 1 is the function f(x) = x^2 + parent 0 (its own list: parent 0).
    w->objects.function = made[1];
    w->objects.undefinedObject = made[2];
    const uint16_t body[] = {kTokenVariable, kTokenPower, 2, kTokenAdd, kTokenValueRef | 0};
    ExpressionSource source;
    source.kind = kExprYOfX;
    SetExpressionSourceTokens(&source, body, 5);
    // The body's reference 0 is looked up in this one-entry list, not in the list of three that
    // the fuzzed sources use.
    HeapHandle own = 0;
    sketch.heap.AppendPointer(&own, static_cast<uint32_t>(made[0]->self));
    HeapHandle list = 0;
    if (ParseExpression(&sketch, nullptr, &list, &source, own, &w->objects.functionBody, nullptr) ==
        0) {
      // The list now belongs to the function object, which is why only the temporary list and the
      // source are freed below.
      made[1]->parents = list;
    }
    sketch.heap.Free(&own);
    FreeExpressionSource(&source);
    ProgramModules().Service<ExpressionObjects>().Install(&w->objects);
    return w;
  }();
  return *world;
}

// Traps in every build, unlike assert, which vanishes when NDEBUG is defined.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<uint16_t> Postfix(const Expression& e) {
  return std::vector<uint16_t>(e.tokens, e.tokens + e.tokenCount);
}

// Parses a source both ways and runs what the parser built.
void Exercise(ExpressionSource* source) {
  World& world = TheWorld();
  Sketch& sketch = *world.sketch;
  // Copied before either parse, because the parser gets the source through a mutable pointer and a
  // failed build must leave its tokens as they were.
  const std::vector<uint16_t> original(source->tokens, source->tokens + source->count);

  int32_t checkPosition = -1;
  // Check only: with no list, parents or expression to fill, this judges the source by its tokens
  // alone.
  const int32_t checked =
      ParseExpression(&sketch, nullptr, nullptr, source, 0, nullptr, &checkPosition);
  Check(checked >= 0 && checked <= kParseTooDeep);
  // The position may equal the count, which places it just past the last token.
  Check(checkPosition >= 0 && checkPosition <= source->count);

  Expression e;
  HeapHandle list = 0;
  int32_t position = -1;
  const int32_t built =
      ParseExpression(&sketch, nullptr, &list, source, world.parents, &e, &position);
  Check(position >= 0 && position <= source->count);
  if (built != kParseOk) {
    // A failed build hands over neither list nor tokens, so returning early leaks nothing.
    Check(list == 0 && e.tokens == nullptr);
    Check(std::vector<uint16_t>(source->tokens, source->tokens + source->count) == original);
    // Building looks at references the check accepts blindly.
    Check(checked != kParseOk || built == kParseUnexpected || built == kParseOutOfMemory);
    return;
  }
  Check(checked == kParseOk);

  // The evaluator's fixed stack holds every parsed expression, and the
  // whole postfix is one subexpression.
  const int32_t depth = ExpressionStackDepth(e);
  Check(depth >= 1 && depth <= kEvalStackCapacity);
  // The span is measured back from the last token: for five tokens, starting at index 4, it must
  // be 5. Less would mean stray operands in front.
  Check(ExpressionSpan(e.tokens, e.tokenCount - 1) == e.tokenCount);

  uint32_t listCount = 0;
  const uint32_t* items = sketch.heap.GetBlockData(list, &listCount);
  // The block pointer can be null, which becomes an empty vector. The copy also keeps the entries
  // independent of the heap block during the calls below.
  const std::vector<uint32_t> entries =
      items ? std::vector<uint32_t>(items, items + listCount) : std::vector<uint32_t>();
  // After a successful build the references in the source must fit the new list, not the world's
  // parents. Values and function calls share its index range.
  for (int32_t i = 0; i < source->count; ++i) {
    const uint16_t cls = TokenClass(source->tokens[i]);
    if (cls == kTokenValueRef || cls == kTokenFunctionCall) {
      Check(TokenIndex(source->tokens[i]) < listCount);
    }
  }

  double value = 0.0;
  const double x = 0.5;
  // Run without and then with a value for the variable. Results are ignored because failing to
  // evaluate is legitimate; only a bad access or a crash counts.
  EvaluateExpression(sketch, e, entries, nullptr, &value);
  EvaluateExpression(sketch, e, entries, &x, &value);
  const UnitPowers variableUnits{0, 1, 0};
  InferExpressionUnits(&sketch, &e, list, &variableUnits);

  // Making the implied products explicit gives the same postfix.
  ExpressionSource explicitForm;
  explicitForm.kind = source->kind;
  if (SetExpressionSourceTokens(&explicitForm, source->tokens, source->count) &&
      InsertImplicitMultiplication(&explicitForm)) {
    Expression again;
    HeapHandle secondList = 0;
    // The copied tokens were taken after the first build, so their references are resolved against
    // list rather than the world's parents.
    const int32_t code =
        ParseExpression(&sketch, nullptr, &secondList, &explicitForm, list, &again, nullptr);
    // Written-out products may reach the depth limit where implied ones did not, so that is the
    // one failure accepted.
    Check(code == kParseOk || code == kParseTooDeep);
    if (code == kParseOk) Check(Postfix(again) == Postfix(e));
    FreeExpression(&again);
    sketch.heap.Free(&secondList);
  }
  FreeExpressionSource(&explicitForm);
  FreeExpression(&e);
  sketch.heap.Free(&list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& world = TheWorld();
  // The first byte is read unconditionally further on, so an empty input must stop here.
  if (size < 1 || size > 4096) return 0;

  // The stored bare form: its count must be checked against the bytes.
  ExpressionSource stored;
  int32_t used = 0;
  if (ReadBareExpressionSource(data, static_cast<int32_t>(size), &stored, &used) == 0) {
    // Four bytes come before the tokens and each token takes two, so 10 bytes used means a count
    // of 3.
    Check(used >= 4 && static_cast<size_t>(used) <= size);
    Check(stored.count == (used - 4) / 2);
    Exercise(&stored);
  }
  // Outside the condition, so that whatever a refused read left in the source is released too.
  FreeExpressionSource(&stored);

  // The bytes as a token sequence, exactly as long as the input allows.
  const bool raw = (data[0] & 0x80) != 0;
  // The same byte picks mode and kind: 0x85 is 133, so raw tokens with kind 1. All six kinds occur
  // in both modes.
  const int32_t kind = data[0] % 6;
  std::vector<uint16_t> tokens;
  if (raw) {
    // Low byte first, so 0x34 0x12 gives 0x1234; an odd last byte is dropped.
    for (size_t i = 1; i + 1 < size; i += 2) {
      tokens.push_back(static_cast<uint16_t>(data[i] | (data[i + 1] << 8)));
    }
  } else {
    for (size_t i = 1; i < size; ++i) tokens.push_back(kVocabulary[data[i] % kVocabularySize]);
  }
  ExpressionSource source;
  source.kind = kind;
  if (SetExpressionSourceTokens(&source, tokens.data(), static_cast<int32_t>(tokens.size()))) {
    Exercise(&source);
  }
  FreeExpressionSource(&source);

  // The same tokens taken as postfix with a small pool: nothing the
  // evaluator or the unit walk reads may lie outside them.
  if (!tokens.empty()) {
    // An allocation of exactly the token count lets a memory checker notice a read one past the
    // end, which spare vector capacity could hide.
    auto* postfix = new uint16_t[tokens.size()];
    std::memcpy(postfix, tokens.data(), tokens.size() * sizeof(uint16_t));
    // Only constants 0 and 1 exist, so a token with a higher constant index tests the bound; -8
    // supplies a negative operand.
    double* pool = new double[2]{2.0, -8.0};
    Expression e;
    e.tokens = postfix;
    e.tokenCount = static_cast<int32_t>(tokens.size());
    e.constants = pool;
    e.constantCount = 2;
    uint32_t count = 0;
    const uint32_t* items = world.sketch->heap.GetBlockData(world.parents, &count);
    const std::vector<uint32_t> entries(items, items + count);
    double value = 0.0;
    // Negative on purpose: the sampled function fails for it, a path the 0.5 used earlier does not
    // take.
    const double x = -0.25;
    EvaluateExpression(*world.sketch, e, entries, &x, &value);
    InferExpressionUnits(world.sketch, &e, world.parents, nullptr);
    ExpressionStackDepth(e);
    if (e.tokenCount > 0) ExpressionSpan(e.tokens, e.tokenCount - 1);
    // The expression only borrowed these arrays; they came from new[] here and go back the same
    // way, not through FreeExpression.
    delete[] postfix;
    delete[] pool;
  }
  return 0;
}
