// The compiled programs of calculation objects: the per-object cache, the
// answers compilation gets from the object's parents, and the analyses
// plots run on a function's expression.
#include <span>

#include "engine/memory/sketch_heap.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"
#include "values/expression_eval.h"
#include "values/expression_objects.h"
#include "values/expression_program.h"

namespace vel {
namespace {

// Walks deeper than this answer "not linear" at once: a very long chain of
// sums must not exhaust the stack.
constexpr int32_t kMaxWalkNesting = 4096;

// Nested compilations of called functions, to end a chain that is too deep
// just as the scalar evaluator ends it.
int32_t g_compileNesting = 0;

// The span is a view into the heap block, not a copy. An object without a block gives an empty
// span, so callers can compare an index with its size without a null test.
std::span<const uint32_t> ParentsOf(const Sketch& sketch, const GObj* obj) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
  return items != nullptr ? std::span<const uint32_t>(items, count) : std::span<const uint32_t>();
}

GObj* ParentOf(const Sketch& sketch, const GObj* obj, uint16_t index) {
  const std::span<const uint32_t> parents = ParentsOf(sketch, obj);
  return index < parents.size() ? sketch.At(static_cast<ObjRef>(parents[index])) : nullptr;
}

// What the scalar evaluator can call: a function with an expression, or a
// function defined by data.
bool IsCallable(const GObj* obj) {
  // A Calculation without tokens passes whatever its kind, since missing tokens are how a function
  // defined by data shows up here. With tokens the kind decides, so a plain calculation or
  // parameter is refused.
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return false;
  const Calculation* c = AsCalculation(obj);
  return c->expression.tokens == nullptr || IsFunctionKind(c->source.kind);
}

// Resolves the parent indices in an expression against the owner's parent list. Without an owner
// every parent lookup fails, while the units still come from the sketch.
class ObjectSources final : public ProgramSources {
 public:
  ObjectSources(const Sketch& sketch, GObj* owner) : sketch_(sketch), owner_(owner) {}
  bool ParentValue(uint16_t index, double* value) override {
    const GObj* parent = owner_ != nullptr ? ParentOf(sketch_, owner_, index) : nullptr;
    return parent != nullptr && ExpressionObjectsSvc(sketch_).ReferenceValue(parent, value);
  }
  // Recurses through GetProgram, which may compile the callee and come back here for the callee's
  // own parents. Each compilation builds its own ObjectSources, so the depth is counted in a
  // global, not in a member. The reference GetProgram took passes on to whoever asked.
  ExpressionProgram* ParentProgram(uint16_t index) override {
    GObj* callee = owner_ != nullptr ? ParentOf(sketch_, owner_, index) : nullptr;
    if (!IsCallable(callee) || g_compileNesting >= kMaxCallDepth) return nullptr;
    ++g_compileNesting;
    int32_t undefined = 0;
    ExpressionProgram* program = Calculation::GetProgram(sketch_, callee, &undefined);
    --g_compileNesting;
    return program;
  }
  int32_t AngleUnit() override { return sketch_.defaults.angleUnit; }
  int32_t LengthUnit() override { return sketch_.defaults.lengthUnit; }

 private:
  const Sketch& sketch_;
  GObj* owner_;
};

// Moves the cursor to the token before the subexpression without analysing it: a span of 3 at
// position 4 leaves position 1. A span that cannot be found leaves -1, which DependsOnVariable
// then treats as malformed.
void SkipSubexpression(VariableCursor* c) {
  const int32_t span = c->position >= 0 ? ExpressionSpan(c->tokens, c->position) : 0;
  c->position = span > 0 ? c->position - span : -1;
}

}  // namespace

ExpressionProgram* ExpressionProgram::Compile(const Sketch& sketch, int32_t kind,
                                              const Expression& expression, int32_t* undefined,
                                              GObj* owner) {
  ObjectSources sources(sketch, owner);
  return Compile(kind, expression, undefined, &sources);
}

// The output starts at 1, so every null return also reads as undefined. A failed compilation is
// not cached, and the next call tries again.
ExpressionProgram* Calculation::GetProgram(const Sketch& sketch, GObj* obj, int32_t* undefined) {
  int32_t scratch = 0;
  if (undefined == nullptr) undefined = &scratch;
  *undefined = 1;
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return nullptr;
  Calculation* c = AsCalculation(obj);
  if (c->program != nullptr && c->programStamp == obj->recomputeCount) {
    *undefined = c->programUndefined;
    return ExpressionProgram::AddRef(c->program);
  }
  // Dropping the stale program first means that a failure below leaves an empty cache, not an
  // outdated program.
  ReleaseProgram(obj);
  int32_t flag = 0;
  ExpressionProgram* program = nullptr;
  if (c->expression.tokens != nullptr) {
    program = ExpressionProgram::Compile(sketch, c->source.kind, c->expression, &flag, obj);
  } else {
    program = ExpressionProgram::NewDataProgram(sketch, obj);
  }
  if (program == nullptr) return nullptr;
  // Two references exist from here on: the one the new program came with goes to the caller, and
  // this added one belongs to the cache.
  c->program = ExpressionProgram::AddRef(program);
  c->programStamp = obj->recomputeCount;
  c->programUndefined = flag;
  *undefined = flag;
  return program;
}

void Calculation::ReleaseProgram(GObj* obj) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return;
  Calculation* c = AsCalculation(obj);
  ExpressionProgram::Release(c->program);
  c->program = nullptr;
  // Zero is no reserved stamp; GetProgram tests the pointer before it compares stamps.
  c->programStamp = 0;
  c->programUndefined = 0;
}

// In postfix read backwards the operator comes first, then its right operand, then its left. For
// 3*x+1, stored as 3 x * 1 +, the walk reads +, 1, *, x, 3 and ends at -1 with linear still 1.
// Once cleared, linear is never set again on the same cursor.
bool Calculation::DependsOnVariable(VariableCursor* c) {
  if (c->tokens == nullptr || c->position < 0) {
    c->linear = 0;  // malformed: assume the worst
    return true;
  }
  if (c->nesting >= kMaxWalkNesting) {
    // The subexpression is still stepped over, so that the caller finds its other operand where it
    // expects it.
    SkipSubexpression(c);
    c->linear = 0;
    return true;
  }
  ++c->nesting;
  const uint16_t token = c->tokens[c->position--];
  const uint16_t index = TokenIndex(token);
  bool depends = true;
  switch (TokenClass(token)) {
    case kTokenConstant:
      // Pool entry 0 stands for the variable in a function; in a calculation it is an ordinary
      // constant.
      depends = c->hasVariable && index == 0;
      break;
    case kTokenAngleConstant:
    case kTokenLengthConstant:
    case kTokenValueRef:
      depends = false;
      break;
    case kTokenFunction:
      depends = DependsOnVariable(c);
      // sin(x) is not linear, but sin(2) is a constant and leaves the flag alone.
      if (depends) c->linear = 0;
      break;
    case kTokenFunctionCall: {
      GObj* callee = index < c->parentCount && c->sketch != nullptr
                         ? c->sketch->At(static_cast<ObjRef>(c->parents[index]))
                         : nullptr;
      // The argument is walked before the callee is judged, because the position must pass it even
      // when nothing can be called.
      const bool argument = DependsOnVariable(c);
      const Expression* body =
          callee != nullptr ? ExpressionObjectsSvc(*c->sketch).FunctionExpression(callee) : nullptr;
      if (body == nullptr || body->tokens == nullptr || body->tokenCount <= 0) {
        // A function defined by data, or nothing that can be called.
        c->linear = 0;
        break;
      }
      depends = argument;
      // With a constant argument, as in f(3), the call is constant whatever the body holds, so the
      // body is walked only for a dependent argument.
      if (depends && c->linear) {
        const std::span<const uint32_t> parents = ParentsOf(*c->sketch, callee);
        // The body's indices refer to the callee's parents, hence a cursor of its own. It inherits
        // the nesting, so the bound covers chains of calls too. With f(x)=2*x+1, f(3*x) stays
        // linear; with f(x)=x^2 it does not.
        VariableCursor inner;
        inner.sketch = c->sketch;
        inner.tokens = body->tokens;
        inner.position = body->tokenCount - 1;
        inner.parents = parents.data();
        inner.parentCount = static_cast<uint32_t>(parents.size());
        inner.nesting = c->nesting;
        DependsOnVariable(&inner);
        c->linear = inner.linear;
      }
      break;
    }
    case kTokenOperator:
      switch (index) {
        case kOpAdd:
        case kOpSubtract: {
          const bool right = DependsOnVariable(c);
          if (!c->linear) {
            // The flag cannot recover, so the left operand is only stepped over.
            SkipSubexpression(c);
            depends = right;
          } else {
            // The call must stand before the ||; the other way round, a dependent right operand
            // would short-circuit it and leave the position on the left operand.
            depends = DependsOnVariable(c) || right;
          }
          break;
        }
        case kOpMultiply: {
          // Both operands are walked into locals first, so neither walk can be short-circuited.
          // x*2 stays linear, x*x does not.
          const bool right = DependsOnVariable(c);
          const bool left = DependsOnVariable(c);
          if (left && right) c->linear = 0;
          depends = left || right;
          break;
        }
        case kOpDivide: {
          // The divisor is read first: x/2 stays linear, 2/x does not.
          if (DependsOnVariable(c)) c->linear = 0;
          depends = DependsOnVariable(c) || !c->linear;
          break;
        }
        case kOpPower: {
          const bool exponent = DependsOnVariable(c);
          const bool base = DependsOnVariable(c);
          depends = base || exponent;
          // The exponent's value is not looked at, so even x^1 counts as not linear, while 2^3 is
          // a constant.
          if (depends) c->linear = 0;
          break;
        }
        case kOpNegate:
        case kOpParenMarker:
          depends = DependsOnVariable(c);
          break;
        default:
          // An unknown operator keeps the initial depends of true, the cautious answer.
          c->linear = 0;
          break;
      }
      break;
    default:
      c->linear = 0;
      break;
  }
  --c->nesting;
  return depends;
}

int32_t Calculation::IsLinearFunction(const Sketch& sketch, GObj* obj) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return 0;
  const Calculation* c = AsCalculation(obj);
  if (c->expression.tokens == nullptr || c->expression.tokenCount <= 0) return 0;
  const std::span<const uint32_t> parents = ParentsOf(sketch, obj);
  VariableCursor cursor;
  cursor.sketch = &sketch;
  cursor.tokens = c->expression.tokens;
  // The last token is the root of a postfix expression. The walk's return value is not needed: an
  // expression without the variable leaves linear at 1.
  cursor.position = c->expression.tokenCount - 1;
  cursor.parents = parents.data();
  cursor.parentCount = static_cast<uint32_t>(parents.size());
  cursor.hasVariable = IsFunctionKind(c->source.kind) ? 1 : 0;
  DependsOnVariable(&cursor);
  return cursor.linear;
}

}  // namespace vel
