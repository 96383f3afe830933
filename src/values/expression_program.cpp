/*
 * Compiles a postfix expression into a reference-counted program. Compile feeds the tokens one by
 * one to EmitToken, which grows a postfix item list in a ProgramBuilder, folding constants and
 * adding unit conversions as it goes. The constants then get pool indexes, repeated subtrees are
 * shared, and FinishProgram copies the result into C-allocated arrays. The builder owns one
 * reference per sub-program until that last step, so failure paths must give them back. A
 * malformed expression or lack of memory gives null, while an undefined value gives a program
 * without tokens whose defined flag is 0.
 */
#include "values/expression_program.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/geometry/angles.h"
#include "engine/services/document_services.h"
#include "engine/services/sketch_defaults.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"
#include "values/expression_eval.h"

namespace vel {
namespace {

// Token indexes are twelve bits wide.
constexpr int32_t kMaxTokenIndex = kTokenIndexMask;

// Clearing the list as well means a second call on it releases nothing twice.
void ReleaseAll(std::vector<ExpressionProgram*>* programs) {
  for (ExpressionProgram* p : *programs) ExpressionProgram::Release(p);
  programs->clear();
}

// Counts one more value on the evaluation stack. maxDepth never shrinks, so it is an upper bound:
// x + 2 * 3 reaches 3 here, although folding to x + 6 needs just 2 rows.
void PushOperand(ProgramBuilder* b, const ProgramItem& item) {
  b->items.push_back(item);
  if (++b->depth > b->maxDepth) b->maxDepth = b->depth;
}

// The token carries index 0 for now; AssignPoolIndexes fills in the real one from the value.
void PushConstant(ProgramBuilder* b, double value) {
  PushOperand(b, ProgramItem{kTokenConstant, 1, true, value});
}

bool IsConstant(const ProgramItem& item, double value) {
  return item.constant && item.value == value;
}

// The value of a folded operation; NaN (undefined) leaves the program
// undefined, and the folded value is then 0.
double Folded(ProgramBuilder* b, double value) {
  if (!std::isnan(value)) return value;
  b->defined = 0;
  return 0.0;
}

// Finds both operands through the spans, since postfix puts the right subtree last and the left
// one directly before it. With items x, 2, +, 3 the right operand is item 3 with span 1, so the
// left one ends at item 2, and its span of 3 reaches back to item 0. A missing operand gives
// false. On success two stack values have become one.
bool EmitBinary(ProgramBuilder* b, uint16_t op) {
  const auto n = static_cast<int32_t>(b->items.size());
  if (n < 2) return false;
  const ProgramItem right = b->items[static_cast<size_t>(n - 1)];
  const int32_t leftEnd = n - 1 - right.span;
  if (leftEnd < 0) return false;
  const ProgramItem left = b->items[static_cast<size_t>(leftEnd)];
  if (leftEnd - left.span + 1 < 0) return false;
  if (left.constant && right.constant) {
    double v = 0.0;
    switch (op) {
      case kOpAdd:
        v = left.value + right.value;
        break;
      case kOpSubtract:
        v = left.value - right.value;
        break;
      case kOpMultiply:
        v = left.value * right.value;
        break;
      case kOpDivide:
        v = left.value / right.value;
        break;
      // EmitToken lets through no operator index above kOpPower, so this is the power.
      default:
        v = ExpressionPower(left.value, right.value);
        break;
    }
    // A constant is a single item, so removing two items removes exactly both operands.
    b->items.resize(static_cast<size_t>(n - 2));
    b->items.push_back(ProgramItem{kTokenConstant, 1, true, Folded(b, v)});
    --b->depth;
    return true;
  }
  // x + 0, 0 + x, x - 0, x * 1, 1 * x, x / 1 are x; nothing else is
  // simplified (x * 0 must stay: it is NaN for an infinite x).
  const bool dropRight = ((op == kOpAdd || op == kOpSubtract) && IsConstant(right, 0.0)) ||
                         ((op == kOpMultiply || op == kOpDivide) && IsConstant(right, 1.0));
  // 0 - x and 1 / x are absent on purpose, as neither equals x.
  const bool dropLeft =
      (op == kOpAdd && IsConstant(left, 0.0)) || (op == kOpMultiply && IsConstant(left, 1.0));
  if (dropRight) {
    b->items.pop_back();
  } else if (dropLeft) {
    // The right subtree slides down by one item. Its spans stay valid because they are lengths,
    // not positions.
    b->items.erase(b->items.begin() + leftEnd);
  } else {
    b->items.push_back(
        ProgramItem{static_cast<uint16_t>(kTokenOperator | op), 1 + left.span + right.span});
  }
  --b->depth;
  return true;
}

// Replaces the top value by the function's result, so the depth stays the same. A constant
// argument is folded with the angle unit passed along; the conversion items below serve just the
// arguments known at run time.
bool EmitFunction(ProgramBuilder* b, uint16_t index) {
  if (b->items.empty() || index >= kNamedFunctionCount) return false;
  ProgramItem& top = b->items.back();
  if (top.constant) {
    bool defined = true;
    const double v = ApplyExpressionFunction(index, top.value, b->angleUnit, &defined);
    top.value = Folded(b, defined ? v : std::nan(""));
    return true;
  }
  if (index == kFnSin || index == kFnCos || index == kFnTan) {
    // Into radians first: pi/180 in the degree units, 0 for an unknown one.
    const double factor = AngleToRadians(b->angleUnit, 1.0);
    // In degrees, sin(x) becomes x, pi/180, *, sin. The pushed factor also makes maxDepth count
    // the extra row it occupies.
    if (factor != 1.0) {
      PushConstant(b, factor);
      if (!EmitBinary(b, kOpMultiply)) return false;
    }
  } else if (index == kFnRound) {
    // The program's "round" takes only the floor.
    PushConstant(b, 0.5);
    // Floor then sends halves upwards: 2.5 becomes 3.0 and gives 3, while -2.5 becomes -2.0 and
    // gives -2.
    if (!EmitBinary(b, kOpAdd)) return false;
  }
  // Read the last item afresh: the pushes above may have moved the vector's storage, leaving top
  // dangling, and the argument's subtree may have grown by two items.
  const int32_t span = b->items.back().span + 1;
  b->items.push_back(ProgramItem{static_cast<uint16_t>(kTokenFunction | index), span});
  if (index == kFnArcsin || index == kFnArccos || index == kFnArctan) {
    // Out of radians: 180/pi in the degree units, 0 for an unknown one.
    const double factor = b->angleUnit == 0                        ? 1.0
                          : b->angleUnit == 1 || b->angleUnit == 2 ? kDegreesPerRadian
                                                                   : 0.0;
    if (factor != 1.0) {
      PushConstant(b, factor);
      if (!EmitBinary(b, kOpMultiply)) return false;
    }
  }
  return true;
}

// ParentProgram hands over a reference, so every path from there on must either store it in the
// list or release it. The call consumes its argument and yields one value, leaving the depth
// unchanged.
bool EmitCall(ProgramBuilder* b, uint16_t index) {
  if (b->items.empty()) return false;
  ExpressionProgram* callee = b->sources != nullptr ? b->sources->ParentProgram(index) : nullptr;
  if (callee == nullptr) {
    // The argument stays; the program is undefined anyway.
    b->defined = 0;
    return true;
  }
  // Calls of the same program share one slot and one reference. They also get equal tokens, which
  // lets the later search for repeated subtrees match them.
  size_t slot = 0;
  while (slot < b->subPrograms.size() && b->subPrograms[slot] != callee) ++slot;
  if (slot < b->subPrograms.size()) {
    ExpressionProgram::Release(callee);
  } else if (static_cast<int32_t>(slot) > kMaxTokenIndex) {
    ExpressionProgram::Release(callee);
    return false;
  } else {
    try {
      b->subPrograms.push_back(callee);  // the list keeps the reference handed over
    } catch (const std::bad_alloc&) {
      // This callee is not in the list yet, so the handler in Compile, which releases the list,
      // would miss it.
      ExpressionProgram::Release(callee);
      throw;
    }
  }
  const int32_t span = b->items.back().span + 1;
  b->items.push_back(
      ProgramItem{static_cast<uint16_t>(kTokenFunctionCall | static_cast<uint16_t>(slot)), span});
  return true;
}

// Gives the constant items their pool entries: distinct bit patterns, so a
// folded -0 keeps its sign. False when the pool outgrows the token index.
bool AssignPoolIndexes(ProgramBuilder* b) {
  // In a program with a variable, token index 0 means the input and pool entry j is addressed as j
  // + 1. For x + 2 the value 2 sits in constants[0] but its token has index 1. The variable's own
  // item is not marked constant and so keeps index 0.
  for (ProgramItem& item : b->items) {
    if (!item.constant) continue;
    const auto bits = std::bit_cast<uint64_t>(item.value);
    size_t j = 0;
    while (j < b->constants.size() && std::bit_cast<uint64_t>(b->constants[j]) != bits) ++j;
    if (j == b->constants.size()) b->constants.push_back(item.value);
    const auto index = static_cast<int32_t>(j) + b->hasVariable;
    if (index > kMaxTokenIndex) return false;
    item.token = static_cast<uint16_t>(kTokenConstant | index);
    item.constant = false;
  }
  return true;
}

// Zero-filled memory leaves the arrays null and the counts 0, which Release and the failure path
// of FinishProgram depend on. The first reference belongs to the caller.
ExpressionProgram* AllocateProgram(int32_t hasVariable) {
  auto* program = static_cast<ExpressionProgram*>(std::calloc(1, sizeof(ExpressionProgram)));
  if (program == nullptr) return nullptr;
  program->refCount = 1;
  program->defined = 1;
  program->hasVariable = hasVariable;
  return program;
}

// The builder's tokens, pool and sub-programs moved into a new program;
// null (the sub-programs released) when memory runs out.
ExpressionProgram* FinishProgram(ProgramBuilder* b) {
  ExpressionProgram* program = AllocateProgram(b->hasVariable);
  const size_t tokens = b->items.size();
  const size_t constants = b->constants.size();
  const size_t subs = b->subPrograms.size();
  if (program != nullptr) {
    program->tokens = static_cast<uint16_t*>(std::malloc(tokens * sizeof(uint16_t)));
    program->constants =
        constants > 0 ? static_cast<double*>(std::malloc(constants * sizeof(double))) : nullptr;
    // The extra zeroed entry is the terminating null that Release looks for, needed even when
    // there are no sub-programs.
    program->subPrograms =
        static_cast<ExpressionProgram**>(std::calloc(subs + 1, sizeof(ExpressionProgram*)));
  }
  if (program == nullptr || program->tokens == nullptr || program->subPrograms == nullptr ||
      (constants > 0 && program->constants == nullptr)) {
    if (program != nullptr) {
      std::free(program->tokens);
      std::free(program->constants);
      std::free(program->subPrograms);
      std::free(program);
    }
    ReleaseAll(&b->subPrograms);
    return nullptr;
  }
  for (size_t i = 0; i < tokens; ++i) program->tokens[i] = b->items[i].token;
  for (size_t i = 0; i < constants; ++i) program->constants[i] = b->constants[i];
  for (size_t i = 0; i < subs; ++i) program->subPrograms[i] = b->subPrograms[i];
  // The references now belong to the program; clearing without releasing avoids a second owner.
  b->subPrograms.clear();
  program->maxDepth = b->maxDepth;
  program->tokenCount = static_cast<int32_t>(tokens);
  program->constantCount = static_cast<int32_t>(constants);
  program->subProgramCount = static_cast<int32_t>(subs);
  return program;
}

}  // namespace

// Pool indexes in the incoming token refer to the source expression's pool, not to the one being
// built. False means a malformed token stream or an index out of range, whereas an undefined value
// clears b->defined and compilation goes on.
bool ExpressionProgram::EmitToken(ProgramBuilder* b, uint16_t token) {
  const uint16_t index = TokenIndex(token);
  const Expression* e = b->expression;
  auto poolValue = [&](double* value) {
    if (e == nullptr || e->constants == nullptr || index >= e->constantCount) return false;
    *value = e->constants[index];
    return true;
  };
  double value = 0.0;
  switch (TokenClass(token)) {
    case kTokenOperator:
      if (index == kOpParenMarker) return true;
      if (index == kOpNegate) {
        if (b->items.empty()) return false;
        ProgramItem& top = b->items.back();
        if (top.constant) {
          // Negating a constant 0 gives -0, one reason why the pool compares bit patterns.
          top.value = -top.value;
        } else {
          const int32_t span = top.span + 1;
          b->items.push_back(ProgramItem{token, span});
        }
        return true;
      }
      return index <= kOpPower && EmitBinary(b, index);
    case kTokenFunction:
      return EmitFunction(b, index);
    case kTokenConstant:
      if (b->hasVariable && index == 0) {
        // Not marked constant, so it is neither folded nor given a pool entry.
        PushOperand(b, ProgramItem{kTokenConstant, 1});
        return true;
      }
      if (!poolValue(&value)) return false;
      PushConstant(b, value);
      return true;
    case kTokenAngleConstant:
      if (!poolValue(&value)) return false;
      PushConstant(b, AngleConstantInUnits(value, b->angleUnit));
      return true;
    case kTokenLengthConstant:
      if (!poolValue(&value)) return false;
      PushConstant(b, value / PixelsPerLengthUnit(b->lengthUnit));
      return true;
    case kTokenValueRef:
      // The value is frozen here, so a later change of the parent needs a new compilation. The 0
      // put in for an undefined value keeps the operand count right for the remaining tokens.
      if (b->sources == nullptr || !b->sources->ParentValue(index, &value) || std::isnan(value)) {
        b->defined = 0;
        value = 0.0;
      }
      PushConstant(b, value);
      return true;
    case kTokenFunctionCall:
      return EmitCall(b, index);
    default:
      return false;
  }
}

// Without a sketch to answer: the application's units.
int32_t ProgramSources::AngleUnit() {
  return DocumentSvc().CurrentSketchDefaults().angleUnit;
}

int32_t ProgramSources::LengthUnit() {
  return DocumentSvc().CurrentSketchDefaults().lengthUnit;
}

ExpressionProgram* ExpressionProgram::Compile(int32_t kind, const Expression& expression,
                                              int32_t* undefined, ProgramSources* sources) {
  int32_t scratch = 0;
  if (undefined == nullptr) undefined = &scratch;
  *undefined = 0;
  ProgramBuilder b;
  b.hasVariable = IsFunctionKind(kind) ? 1 : 0;
  const SketchDefaults& application = DocumentSvc().CurrentSketchDefaults();
  b.angleUnit = sources != nullptr ? sources->AngleUnit() : application.angleUnit;
  b.lengthUnit = sources != nullptr ? sources->LengthUnit() : application.lengthUnit;
  b.expression = &expression;
  b.sources = sources;
  try {
    b.items.reserve(static_cast<size_t>(expression.tokenCount) + 4);
    for (int32_t k = 0; k < expression.tokenCount && expression.tokens != nullptr; ++k) {
      if (!EmitToken(&b, expression.tokens[k])) {
        ReleaseAll(&b.subPrograms);
        return nullptr;
      }
    }
    // Exactly one tree: operands neither missing nor left over.
    if (b.items.empty() || b.items.back().span != static_cast<int32_t>(b.items.size())) {
      ReleaseAll(&b.subPrograms);
      return nullptr;
    }
    // Checked after the tree test, so a malformed expression gives null even if it also uses
    // undefined values. The calls collected so far are dropped because this program evaluates
    // nothing.
    if (!b.defined) {
      ReleaseAll(&b.subPrograms);
      ExpressionProgram* program = AllocateProgram(b.hasVariable);
      if (program == nullptr) return nullptr;
      program->defined = 0;
      *undefined = 1;
      return program;
    }
    // Must come before the sharing step, which compares tokens and spans but not values: without
    // pool indexes, x + 2 and x + 3 would look the same.
    if (!AssignPoolIndexes(&b)) {
      ReleaseAll(&b.subPrograms);
      return nullptr;
    }
    EliminateCommonSubexpressions(&b);
  } catch (const std::bad_alloc&) {
    ReleaseAll(&b.subPrograms);
    return nullptr;
  }
  return FinishProgram(&b);
}

// The function and the sketch's modules are borrowed: Release frees neither, so both must outlive
// any evaluation of the program.
ExpressionProgram* ExpressionProgram::NewDataProgram(const Sketch& sketch, const GObj* function) {
  ExpressionProgram* program = AllocateProgram(1);
  if (program == nullptr) return nullptr;
  program->sampledData = function;
  program->sampledModules = &sketch.modules;
  return program;
}

ExpressionProgram* ExpressionProgram::AddRef(ExpressionProgram* program) {
  if (program != nullptr) ++program->refCount;
  return program;
}

// Sub-programs lose one reference each and may be freed in turn. Programs without tokens have a
// null list, hence the test before the walk.
void ExpressionProgram::Release(ExpressionProgram* program) {
  if (program == nullptr || --program->refCount > 0) return;
  if (program->subPrograms != nullptr) {
    for (ExpressionProgram** p = program->subPrograms; *p != nullptr; ++p) Release(*p);
  }
  std::free(program->subPrograms);
  std::free(program->constants);
  std::free(program->tokens);
  std::free(program);
}

}  // namespace vel
