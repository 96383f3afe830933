#pragma once
// Derivative objects (functions of row Derivative, Genus::SymbolicDerivative or
// Genus::ApproximateDerivative) and the writer that turns rewritten postfix back into
// infix source tokens with as few parentheses as possible.
#include <cstdint>
#include <vector>

#include "engine/base/handles.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"
#include "values/rewrite_engine.h"

namespace vel {

struct LongOperation;

// A compact program the derivations start from.
struct DerivationTemplate {
  int32_t tokenCount;
  int32_t constantCount;
  const uint16_t* tokens;
  const double* constants;
  bool rewrite;
};
// D(f(x)), rewritten.
const DerivationTemplate& SymbolicDerivationTemplate();
// (f(x + 0.005) - f(x - 0.005)) / 0.01, not rewritten.
const DerivationTemplate& ApproximateDerivationTemplate();

// 0, or 100 when memory runs out.
int32_t CopyExpressionIntoRewriter(const DerivationTemplate& source, RewriteProgram* program);
int32_t CopyExpressionIntoRewriter(const Expression& source, RewriteProgram* program);

// Infix tokens of the subexpression ending at `position`, inside the outer
// operator token (0: none). "+" and "*" write their last operand first, so
// sorted sums read highest degree first and products number first.
// Negation is written as the source's minus; angle and length constants
// in the sketch's units. 0, 100 or 134 (a number that cannot be written).
int32_t ExpressionToInfix(const Sketch& sketch, const RewriteProgram& program,
                          std::vector<uint16_t>* sink, int32_t position, uint16_t outer);
// A number as "%.7g" writes it: digits, the decimal point, minus; an
// exponent becomes "*10^" and the whole is parenthesised. 0, 100, or 134
// for an infinite or undefined number, which no source can spell.
int32_t NumberToInfixTokens(std::vector<uint16_t>* sink, double value);
// The whole program as the source's tokens (the kind is kept). 0, 100 or
// 134.
int32_t PostfixToExpressionSource(const Sketch& sketch, const RewriteProgram& program,
                                  ExpressionSource* out);

struct Derivative {
  // The derived source of the function (its kind) and a new parent list
  // holding the function as entry 0 (and what inlining added). 0, 100, 134
  // or 136; on failure nothing is handed out. The list is in the sketch's
  // heap (the function's sketch).
  static int32_t DeriveSource(Sketch& sketch, GObj* function, ExpressionSource* out,
                              HeapHandle* outParents, bool symbolic, LongOperation* operation);
  // Re-derives and installs the new definition without an undo step of its
  // own. 0 (also when the derived source does not parse: nothing changes),
  // or the failure code of DeriveSource.
  static int32_t Regenerate(Sketch& sketch, GObj* derivative, bool symbolic,
                            LongOperation* operation);
};

// Derivatives of the objects of the list handle (heap block of handles)
// made symbolic under one cancellable long operation, stopping at the first
// failure, which is shown (message 134 for 100). 0 or the failure code.
int32_t RegenerateDerivatives(Sketch& sketch, HeapHandle list);
int32_t RegenerateDerivatives(Sketch& sketch, const std::vector<GObj*>& derivatives);

// The generator of the derivative command for CreateObjectBatch; `data`
// is a DerivativeBatch.
struct DerivativeBatch {
  Sketch* sketch = nullptr;  // where the derivatives are made (the current one)
  std::vector<GObj*> functions;
  std::vector<GObj*> created;
};
GObj* CreateDerivativeObject(int32_t i, void* data, uint32_t* flags);

// The Derivative command on the selected functions. 0 when derivatives were
// made, else a failure code.
int32_t DerivativeCommand(Sketch* sketch);

// The process-wide memory that the user declined switching to radians
// (asked by the derivative command and the trigonometric questions of the
// calculator); kept for the run by the program's workspace.
bool RadianQuestionDeclined();
void DeclineRadianQuestion();

}  // namespace vel
