/*
 * Derives functions and installs the results as derivative objects. DerivativeCommand gathers the
 * selected functions and lets CreateObjectBatch call CreateDerivativeObject for each, which first
 * builds a difference quotient; RegenerateDerivatives then tries to replace those definitions with
 * symbolic ones. Both ways go through DeriveSource: a small postfix template is copied into a
 * rewriter program, rewritten if it is symbolic, and turned by InfixWriter into source tokens that
 * can be parsed again. Status codes travel up through all of these, with 0 for success, and
 * whoever holds a heap list or record when one fails has to free it.
 */
#include "values/derivative.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/shell_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"
#include "values/calc_edit.h"
#include "values/calculation.h"
#include "values/expression_eval.h"
#include "values/measurement.h"

namespace vel {
namespace {

constexpr int32_t kMessageDerivativeTooComplex = 134;
constexpr int32_t kMessageSwitchToRadians = 144;
// StringList::LongOperation, entry 0: "deriving".
constexpr int32_t kLongOperationDeriving = 0;
// Deep enough for any program the rewriter hands out; deeper ones fail.
constexpr int32_t kMaxInfixDepth = 6000;

// Postfix for the derivative of f(x): constant 0, which InfixWriter spells as the variable, then a
// call of parent 0, then the derivative operator.
constexpr uint16_t kSymbolicTokens[] = {kTokenConstant, kTokenFunctionCall, kTokenDerivative};
constexpr double kSymbolicConstants[] = {0.0};
// Written back with "-" left operand first: (f(x + 0.005) - f(x - 0.005)) / 0.01.
constexpr uint16_t kApproximateTokens[] = {
    kTokenConstant | 1, kTokenConstant,     kTokenAdd,   kTokenFunctionCall,
    kTokenConstant,     kTokenConstant | 1, kTokenMinus, kTokenFunctionCall,
    kTokenMinus,        kTokenConstant | 2, kTokenDivide};
// Entry 0 only fills the slot that the variable's token points at; its value is never written out.
// Entries 1 and 2 are the half step and the whole step, so 0.01 must stay twice 0.005.
constexpr double kApproximateConstants[] = {0.0, 0.005, 0.01};

// The two counts must match the arrays above, since the copy into the rewriter takes its ranges
// from them.
constexpr DerivationTemplate kSymbolic{3, 1, kSymbolicTokens, kSymbolicConstants, true};
constexpr DerivationTemplate kApproximate{11, 3, kApproximateTokens, kApproximateConstants, false};

// Whether the user declined radians for a derivative, which is asked once
// in a run of the program: kept by its workspace.
struct RadianQuestion {
  bool declined = false;
};
bool& RadiansDeclined() {
  return CurrentWorkspace().Part<RadianQuestion>().declined;
}

// Reads postfix from its end. Position p is the last token of a subexpression, so an operator's
// last operand ends at p - 1, and the recursion descends from there while the tokens go to the
// sink in reading order.
class InfixWriter {
 public:
  InfixWriter(const Sketch& sketch, const RewriteProgram& program, std::vector<uint16_t>* sink)
      : sketch_(sketch), program_(program), sink_(sink) {}

  // side: 0 the only or a commutative operand, 1 the left operand, 2 the
  // right operand of a non-commutative operator.
  int32_t Write(int32_t p, uint16_t outer, int32_t side, int32_t depth) {
    // A negative position means that an operator or call lacks its operand, as in a malformed or
    // empty program. It shares the memory code with nesting that is too deep.
    if (p < 0 || p >= static_cast<int32_t>(program_.tokens.size()) || depth > kMaxInfixDepth) {
      return kRewriteFailedMemory;
    }
    const uint16_t token = program_.tokens[static_cast<size_t>(p)];
    const uint16_t cls = TokenClass(token);
    const uint16_t index = TokenIndex(token);
    switch (cls) {
      case kTokenValueRef:
        sink_->push_back(token);
        return 0;
      case kTokenFunction:
      case kTokenFunctionCall:
        if (cls == kTokenFunction && index >= kNamedFunctionCount) return 0;
        // Only the closing parenthesis is written separately, so the function token itself stands
        // for the opening one. The argument therefore starts with no outer operator and gets no
        // second pair.
        sink_->push_back(token);
        if (int32_t code = Write(p - 1, 0, 0, depth + 1); code != 0) return code;
        sink_->push_back(kTokenCloseParen);
        return 0;
      case kTokenConstant:
      case kTokenAngleConstant:
      case kTokenLengthConstant:
        return WriteConstant(token, outer, side);
      case kTokenOperator:
        break;
      default:
        return 0;
    }
    if (index == kOpParenMarker) {
      sink_->push_back(kTokenOpenParen);
      if (int32_t code = Write(p - 1, 0, 0, depth + 1); code != 0) return code;
      sink_->push_back(kTokenCloseParen);
      return 0;
    }
    if (index > kOpParenMarker) return 0;
    const bool parens = NeedsParentheses(token, outer, side);
    if (parens) sink_->push_back(kTokenOpenParen);
    int32_t code = 0;
    // The sink gets the ordinary minus, but the operand is judged against the negation token, so
    // its parentheses follow the rules for negation and not those for subtraction.
    if (index == kOpNegate) {
      sink_->push_back(kTokenMinus);
      code = Write(p - 1, token, 0, depth + 1);
    } else {
      const int32_t rightEnd = p - 1;
      // The right operand's token count shows where the left one ends. In the postfix x 2 3 + *,
      // the product is at 4, its right operand ends at 3 and spans 3 tokens, so the left one ends
      // at 0.
      const int32_t rightLength = ExpressionSpan(program_.tokens.data(), rightEnd);
      const int32_t leftEnd = rightEnd - rightLength;
      if (rightLength <= 0 || leftEnd < 0) return kRewriteFailedMemory;
      // Exchanging these operands keeps the value, so both get side 0 and the last one can go
      // first: the template's 0.005 x + comes out as x + 0.005.
      if (index == kOpAdd || index == kOpMultiply) {
        code = Write(rightEnd, token, 0, depth + 1);
        if (code == 0) sink_->push_back(token);
        if (code == 0) code = Write(leftEnd, token, 0, depth + 1);
      } else {
        // Here the order carries meaning. Sides 1 and 2 let NeedsParentheses tell (a - b) - c,
        // which needs none, from a - (b - c), which does.
        code = Write(leftEnd, token, 1, depth + 1);
        if (code == 0) sink_->push_back(token);
        if (code == 0) code = Write(rightEnd, token, 2, depth + 1);
      }
    }
    if (parens && code == 0) sink_->push_back(kTokenCloseParen);
    return code;
  }

 private:
  // As few as possible, but never a different reading: the right operand of
  // "-" and "/" and the left operand of "^" keep their parentheses even
  // inside the same operator.
  static bool NeedsParentheses(uint16_t inner, uint16_t outer, int32_t side) {
    if (outer == 0) return false;
    // For equal operators only the grouping matters: a / (b / c) and (a ^ b) ^ c keep their
    // parentheses, while (a / b) / c and a ^ (b ^ c) lose them.
    if (inner == outer) {
      if ((outer == kTokenMinus || outer == kTokenDivide) && side == 2) return true;
      return outer == kTokenPower && side == 1;
    }
    // a - (b + c) without parentheses would add c instead of subtracting it. Other mixed pairs go
    // to the general precedence test.
    if (outer == kTokenMinus && side == 2 && inner == kTokenAdd) return true;
    return NeedsParenthesesInside(inner, outer);
  }

  int32_t WriteConstant(uint16_t token, uint16_t outer, int32_t side) {
    const uint16_t cls = TokenClass(token);
    const size_t i = TokenIndex(token);
    if (cls == kTokenConstant && i == 0) {
      sink_->push_back(kTokenVariable);
      return 0;
    }
    if (i >= program_.constants.size()) return kRewriteFailedMemory;
    double value = program_.constants[i];
    // The comparison is exact and comes before any formatting, because seven digits would turn pi
    // into a nearby number. A constant that is merely close to pi is still written in digits.
    if (cls == kTokenConstant && value == kPi) {
      sink_->push_back(kTokenPi);
      return 0;
    }
    if (cls == kTokenConstant && value == kE) {
      sink_->push_back(kTokenE);
      return 0;
    }
    // The value is converted to the sketch's unit and the mark names that same unit; both must
    // change together or the parsed number would mean another size. The length marks have to
    // follow the pixel mark in the order of the lengthUnit values.
    uint16_t mark = 0;
    if (cls == kTokenAngleConstant) {
      const int32_t unit = sketch_.defaults.angleUnit;
      value = AngleConstantInUnits(value, unit);
      mark = unit == 0 ? kTokenRadianMark : kTokenDirectedDegreeMark;
    } else if (cls == kTokenLengthConstant) {
      value = DistanceToSketchUnits(sketch_, value);
      mark = static_cast<uint16_t>(kTokenPixelMark + sketch_.defaults.lengthUnit);
    }
    // A leading minus reads as a negation: "-2^x" would be -(2^x).
    const bool parens =
        std::signbit(value) && !std::isnan(value) && NeedsParentheses(kTokenNegate, outer, side);
    // The test above reads the sign bit, so -0, which is formatted with a minus, is treated like
    // other negative numbers.
    if (parens) sink_->push_back(kTokenOpenParen);
    const size_t start = sink_->size();
    if (int32_t code = NumberToInfixTokens(sink_, value); code != 0) return code;
    // A mark may only follow digits: a number written with an exponent is
    // a parenthesised product, which takes its unit as a factor "*1 unit".
    if (mark != 0 && sink_->size() > start && sink_->back() == kTokenCloseParen) {
      // Digit tokens equal their digits, so the 1 is a literal one. In degrees, 0.00001 becomes
      // (1*10^-5)*1 followed by the degree mark.
      sink_->insert(sink_->end(), {kTokenMultiply, 1});
    }
    if (mark != 0) sink_->push_back(mark);
    if (parens) sink_->push_back(kTokenCloseParen);
    return 0;
  }

  const Sketch& sketch_;  // whose units the constants are written in
  const RewriteProgram& program_;
  std::vector<uint16_t>* sink_;
};

// Looks through the function's own source tokens and not into the functions it calls. The test
// relies on the trigonometric functions and their inverses having the indexes up to kFnArctan.
bool HasTrigonometry(const ExpressionSource& source) {
  for (int32_t i = 0; i < source.count && source.tokens != nullptr; ++i) {
    const uint16_t t = source.tokens[i];
    if (TokenClass(t) == kTokenFunction && TokenIndex(t) <= kFnArctan) return true;
  }
  return false;
}

bool IsDerivative(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Calculation &&
         GenusIsA(obj->genus, Genus::DerivedFunction);
}

}  // namespace

const DerivationTemplate& SymbolicDerivationTemplate() {
  return kSymbolic;
}
const DerivationTemplate& ApproximateDerivationTemplate() {
  return kApproximate;
}

int32_t CopyExpressionIntoRewriter(const DerivationTemplate& source, RewriteProgram* program) {
  try {
    program->tokens.assign(source.tokens, source.tokens + source.tokenCount);
    program->constants.assign(source.constants, source.constants + source.constantCount);
  } catch (const std::bad_alloc&) {
    return kRewriteFailedMemory;
  }
  return 0;
}

int32_t CopyExpressionIntoRewriter(const Expression& source, RewriteProgram* program) {
  try {
    // A negative count would make an invalid range, so it is read as an empty expression.
    program->tokens.assign(source.tokens, source.tokens + std::max(source.tokenCount, 0));
    if (source.constants != nullptr && source.constantCount > 0) {
      program->constants.assign(source.constants, source.constants + source.constantCount);
    } else {
      // The program may be reused, and constants left from an earlier expression would otherwise
      // answer to the new tokens' indexes.
      program->constants.clear();
    }
  } catch (const std::bad_alloc&) {
    return kRewriteFailedMemory;
  }
  return 0;
}

int32_t NumberToInfixTokens(std::vector<uint16_t>* sink, double value) {
  // No token spells an infinite or undefined number (folding 0^-1 makes
  // one): the result cannot be written as a source.
  if (!std::isfinite(value)) return kRewriteFailedTooComplex;
  char text[64];
  std::snprintf(text, sizeof text, "%.7g", value);
  const bool exponent = std::strchr(text, 'e') != nullptr;
  try {
    if (exponent) sink->push_back(kTokenOpenParen);
    bool inExponent = false;
    bool skipping = false;
    // The longest text this format makes, such as -1.234567e-308, has 14 characters, so neither
    // the limit of 20 nor the buffer cuts a number short.
    for (int32_t i = 0; i < 20 && text[i] != 0; ++i) {
      const char ch = text[i];
      // Drops the plus and the leading zeros of the exponent: 1.234e-05 becomes (1.234*10^-5). The
      // first other digit ends the skipping, so the last zero of 1e+10 stays. A minus does not end
      // it, which is why the zero in -05 still goes.
      if (skipping && (ch == '+' || ch == '0')) continue;
      if (ch >= '0' && ch <= '9') {
        sink->push_back(static_cast<uint16_t>(ch - '0'));
        skipping = false;
      } else if (ch == '.' || ch == ',') {
        // The C locale chooses the separator snprintf writes, so a comma has to count as a decimal
        // point too.
        sink->push_back(kTokenDecimalPoint);
      } else if (ch == '-') {
        sink->push_back(kTokenMinus);
      } else if (ch == 'e' && !inExponent) {
        sink->insert(sink->end(), {kTokenMultiply, 1, 0, kTokenPower});
        inExponent = true;
        skipping = true;
      }
    }
    if (exponent) sink->push_back(kTokenCloseParen);
  } catch (const std::bad_alloc&) {
    return kRewriteFailedMemory;
  }
  return 0;
}

// The writer's pushes may throw at any depth, and the one handler here turns that into a code.
// After a failure the sink can hold half an expression, so the caller must discard it.
int32_t ExpressionToInfix(const Sketch& sketch, const RewriteProgram& program,
                          std::vector<uint16_t>* sink, int32_t position, uint16_t outer) {
  try {
    InfixWriter writer(sketch, program, sink);
    return writer.Write(position, outer, 0, 0);
  } catch (const std::bad_alloc&) {
    return kRewriteFailedMemory;
  }
}

int32_t PostfixToExpressionSource(const Sketch& sketch, const RewriteProgram& program,
                                  ExpressionSource* out) {
  if (out == nullptr) return kRewriteFailedMemory;
  // The tokens are collected apart from the output, so a program that cannot be written leaves the
  // output untouched. The whole expression ends at the last token; an empty program gives position
  // -1, which the writer refuses.
  std::vector<uint16_t> sink;
  const int32_t code =
      ExpressionToInfix(sketch, program, &sink, static_cast<int32_t>(program.tokens.size()) - 1, 0);
  if (code != 0) return code;
  if (!SetExpressionSourceTokens(out, sink.data(), static_cast<int32_t>(sink.size()))) {
    return kRewriteFailedMemory;
  }
  return 0;
}

int32_t Derivative::DeriveSource(Sketch& sketch, GObj* function, ExpressionSource* out,
                                 HeapHandle* outParents, bool symbolic, LongOperation* operation) {
  if (function == nullptr || out == nullptr || outParents == nullptr) {
    return kRewriteFailedMemory;
  }
  *outParents = 0;
  FreeExpressionSource(out);
  out->kind = AsCalculation(function)->source.kind;
  HeapHandle parents = 0;
  // The function has to be entry 0, since the call tokens of both templates carry index 0.
  if (!sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(function->self))) {
    return kRewriteFailedMemory;
  }
  const DerivationTemplate& source = symbolic ? kSymbolic : kApproximate;
  RewriteProgram program;
  int32_t code = CopyExpressionIntoRewriter(source, &program);
  // The rewriter gets the list by address because inlining can add parents. The approximate
  // template skips this step, so a derivation with symbolic false never uses the operation, which
  // may then be null.
  if (code == 0 && source.rewrite) code = RewriteToFixpoint(sketch, &parents, operation, &program);
  if (code == 0) code = PostfixToExpressionSource(sketch, program, out);
  if (code != 0) {
    sketch.heap.Free(&parents);
    FreeExpressionSource(out);
    return code;
  }
  *outParents = parents;
  return 0;
}

// Builds the complete new definition in a record and exchanges it with the object's only at the
// end, so each earlier way out leaves the derivative as it was.
int32_t Derivative::Regenerate(Sketch& sketch, GObj* derivative, bool symbolic,
                               LongOperation* operation) {
  GObj* function = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(derivative->parents, 0)));
  if (!IsFunctionObject(function)) return 0;
  // Without an expression there is nothing to differentiate by rules, but the function can still
  // be evaluated, so the difference quotient is used.
  if (AsCalculation(function)->expression.tokens == nullptr) symbolic = false;
  CalcEditRecord record;
  record.object = derivative->self;
  HeapHandle derived = 0;
  const int32_t code =
      DeriveSource(sketch, function, &record.source, &derived, symbolic, operation);
  if (code != 0) return code;
  const int32_t parsed = ParseExpression(&sketch, function, &record.parents, &record.source,
                                         derived, &record.expression, nullptr);
  // The record has its own parent list from the parser; the derived one served only to resolve the
  // source and is freed whether or not the parse succeeded.
  sketch.heap.Free(&derived);
  if (parsed != kParseOk) {
    FreeCalcEditUndo(sketch, &record);
    return 0;
  }
  record.notationFlag = AsCalculation(function)->notationFlag;
  // Follows the way actually taken, which can be approximate although the caller asked for
  // symbolic.
  record.genus =
      symbolic ? ToIndex(Genus::SymbolicDerivative) : ToIndex(Genus::ApproximateDerivative);
  const int32_t swapped = SwapCalcEditUndo(sketch, &record);
  FreeCalcEditUndo(sketch, &record);
  return swapped;
}

int32_t RegenerateDerivatives(Sketch& sketch, const std::vector<GObj*>& derivatives) {
  LongOperation* operation = nullptr;
  ShellSvc().BeginLongOperation(kLongOperationDeriving, 0, 1, &operation);
  int32_t code = 0;
  for (GObj* d : derivatives) {
    ViewSvc().RequestViewUpdate(&sketch, 0);
    code = Derivative::Regenerate(sketch, d, true, operation);
    // Leaves the loop instead of returning, so that the long operation is also ended after a
    // failure. Derivatives done before it keep their new definitions.
    if (code != 0) break;
  }
  ShellSvc().EndLongOperation(operation);
  if (code != 0) {
    ShowEngineMessage(code == kRewriteFailedMemory ? kMessageDerivativeTooComplex : code, 0);
  }
  return code;
}

int32_t RegenerateDerivatives(Sketch& sketch, HeapHandle list) {
  std::vector<GObj*> derivatives;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(list, &count);
  // References that no longer lead to an object, or lead to something other than a derivative, are
  // passed over.
  for (uint32_t i = 0; i < count && items != nullptr; ++i) {
    if (GObj* obj = sketch.At(static_cast<ObjRef>(items[i])); IsDerivative(obj)) {
      derivatives.push_back(obj);
    }
  }
  return RegenerateDerivatives(sketch, derivatives);
}

GObj* CreateDerivativeObject(int32_t i, void* data, uint32_t* flags) {
  auto* batch = static_cast<DerivativeBatch*>(data);
  if (batch == nullptr || batch->sketch == nullptr || i < 0 ||
      static_cast<size_t>(i) >= batch->functions.size()) {
    return nullptr;
  }
  Sketch* sketch = batch->sketch;
  GObj* function = batch->functions[static_cast<size_t>(i)];
  CalculationRequest request;
  if (!ValueDisplaySettings::Init(sketch, kMeasureParameter, &request)) return nullptr;

  // The remembered refusal is tested first, so after one "no" the question is not asked here
  // again. After a "yes" the unit is 0, which keeps the rest of the batch from asking.
  if (!RadiansDeclined() && sketch->defaults.angleUnit != 0 &&
      HasTrigonometry(AsCalculation(function)->source)) {
    ViewSvc().RequestViewUpdate(sketch, 0);
    if (EngineMessageBox(false, kMessageSwitchToRadians, 0)) {
      sketch->defaults.angleUnit = 0;
      // Values that depend on the angle unit are stale once it changes, and the derivative should
      // be made from current ones.
      RecomputeAll(*sketch);
    } else {
      RadiansDeclined() = true;
    }
  }

  ExpressionSource source;
  HeapHandle parents = 0;
  if (Derivative::DeriveSource(*sketch, function, &source, &parents, false, nullptr) != 0) {
    CalculationRequest::Release(&request);
    return nullptr;
  }
  request.kind = source.kind;
  request.tokens = source.tokens;
  request.count = source.count;
  // The request now holds the tokens. Clearing the pointer leaves them a single owner, so they are
  // not released twice.
  source.tokens = nullptr;
  if (AsCalculation(function)->notationFlag == 0) request.flags |= kCalcNoNotation;
  uint16_t status = 0;
  GObj* obj = CreateObjectWithDefaults(*sketch, ConstraintRow::Derivative, parents, 0, &request, 0,
                                       true, false, &status);
  if (obj == nullptr) return nullptr;
  *flags = (status & kCreateReused) == 0    ? kCreatedForList
           : (status & kCreateReshown) != 0 ? kShownForList
                                            : kExistingObject;
  // An existing object that was reused is listed too, so the command rewrites its definition along
  // with the new ones.
  batch->created.push_back(obj);
  return obj;
}

int32_t DerivativeCommand(Sketch* sketch) {
  if (sketch == nullptr) return kStatusMalformed;
  HeapHandle selection = 0;
  int32_t count = 0;
  if (!BuildObjectListBlock(*sketch, 0, true, nullptr, &count, &selection)) {
    return kRewriteFailedMemory;
  }
  DerivativeBatch batch;
  batch.sketch = sketch;
  uint32_t n = 0;
  const uint32_t* items = sketch->heap.GetBlockData(selection, &n);
  // In the order the objects were selected.
  for (uint32_t i = 0; i < n && items != nullptr; ++i) {
    if (GObj* obj = sketch->At(static_cast<ObjRef>(items[i])); IsFunctionObject(obj)) {
      batch.functions.push_back(obj);
    }
  }
  sketch->heap.Free(&selection);
  if (batch.functions.empty()) return kStatusMalformed;
  const auto made = static_cast<int32_t>(batch.functions.size());
  GObj* result =
      CreateObjectBatch(*sketch, true, false, made, &CreateDerivativeObject, &CreationRollback,
                        &batch, UndoTextCode(Genus::ApproximateDerivative, made > 1));
  if (result == nullptr) return kRewriteFailedMemory;
  // The result is left aside on purpose: a failure has already been shown, and the derivatives
  // exist, with those not reached still defined by the difference quotient.
  RegenerateDerivatives(*sketch, batch.created);
  return 0;
}

bool RadianQuestionDeclined() {
  return RadiansDeclined();
}
void DeclineRadianQuestion() {
  RadiansDeclined() = true;
}

}  // namespace vel
