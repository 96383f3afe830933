/*
 * Computes the value of postfix expressions on a fixed stack. The two public entries choose a
 * Scope, with a sketch or without, and run Evaluate, which pushes constants and referenced values
 * and lets operators and functions replace what lies on top. A function call goes through
 * CallFunction, which runs Evaluate again on the callee's expression with the callee's own
 * parents, one level deeper. Anything undefined on the way ends the whole evaluation with 0, and
 * the caller's value is then left unwritten.
 */
#include "values/expression_eval.h"

#include <cmath>
#include <limits>

#include "engine/geometry/angles.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/document_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "values/expression_objects.h"

namespace vel {
namespace {

// The key is an index into one parent list, so an entry has meaning only within a single run of
// Evaluate, where the cache lives.
struct CallCacheEntry {
  uint16_t function = 0;
  double argument = 0.0;
  double result = 0.0;
};

// The sketch the references are read in; null reads none (every reference
// is undefined) with the application's units.
struct Scope {
  const Sketch* sketch = nullptr;
  int32_t angleUnit = 0;
  int32_t lengthUnit = 0;

  explicit Scope(const Sketch* in)
      : sketch(in),
        angleUnit(in != nullptr ? in->defaults.angleUnit
                                : DocumentSvc().CurrentSketchDefaults().angleUnit),
        lengthUnit(in != nullptr ? in->defaults.lengthUnit
                                 : DocumentSvc().CurrentSketchDefaults().lengthUnit) {}
  GObj* At(uint32_t ref) const {
    return sketch != nullptr ? sketch->At(static_cast<ObjRef>(ref)) : nullptr;
  }
};

int32_t Evaluate(const Scope& scope, const Expression& expression,
                 std::span<const uint32_t> parents, const double* variable, double* value,
                 int32_t depth);

// Parent i as a function on x: its expression with its own parent list, or
// its data.
bool CallFunction(const Scope& scope, std::span<const uint32_t> parents, uint16_t index, double x,
                  double* result, int32_t depth) {
  if (index >= parents.size()) return false;
  GObj* callee = scope.At(parents[index]);
  if (callee == nullptr) return false;
  // A callee was found, so the scope has a sketch.
  ExpressionObjects& objects = ExpressionObjectsSvc(*scope.sketch);
  const Expression* body = objects.FunctionExpression(callee);
  if (body == nullptr) return objects.EvaluateSampledFunction(*scope.sketch, callee, x, result);
  // Bounds the recursion, so functions that reach each other in a circle come out undefined
  // instead of exhausting the program's stack.
  if (depth >= kMaxCallDepth) return false;
  uint32_t count = 0;
  const uint32_t* items = scope.sketch->heap.GetBlockData(callee->parents, &count);
  // Indexes in the callee's expression count in its own parent list; with the caller's list they
  // would name other objects.
  const std::span<const uint32_t> calleeParents =
      items != nullptr ? std::span<const uint32_t>(items, count) : std::span<const uint32_t>();
  return Evaluate(scope, *body, calleeParents, &x, result, depth + 1) != 0;
}

int32_t Evaluate(const Scope& scope, const Expression& expression,
                 std::span<const uint32_t> parents, const double* variable, double* value,
                 int32_t depth) {
  if (expression.tokens == nullptr || expression.tokenCount <= 0) return 0;
  double stack[kEvalStackCapacity];
  int32_t size = 0;
  CallCacheEntry cache[kCallCacheSize];
  int32_t cached = 0;
  const int32_t angleUnit = scope.angleUnit;

  for (int32_t k = 0; k < expression.tokenCount; ++k) {
    const uint16_t token = expression.tokens[k];
    const uint16_t index = TokenIndex(token);
    const uint16_t cls = TokenClass(token);
    double operand = 0.0;
    // Cases that produce a new operand break out and reach the push below the switch. Those that
    // change the stack in place use continue to pass it by.
    switch (cls) {
      case kTokenConstant:
      case kTokenAngleConstant:
      case kTokenLengthConstant: {
        // Constant 0 is the variable only when the caller supplies one; otherwise it is read from
        // the table like the rest.
        if (cls == kTokenConstant && index == 0 && variable != nullptr) {
          operand = *variable;
        } else if (expression.constants != nullptr && index < expression.constantCount) {
          operand = expression.constants[index];
          if (cls == kTokenAngleConstant) operand = AngleConstantInUnits(operand, angleUnit);
          if (cls == kTokenLengthConstant) operand /= PixelsPerLengthUnit(scope.lengthUnit);
        } else {
          return 0;
        }
        break;
      }
      case kTokenValueRef: {
        if (index >= parents.size()) return 0;
        const GObj* obj = scope.At(parents[index]);
        // An object was found, so the scope has a sketch.
        if (obj == nullptr || !ExpressionObjectsSvc(*scope.sketch).ReferenceValue(obj, &operand)) {
          return 0;
        }
        break;
      }
      case kTokenFunctionCall: {
        if (size < 1) return 0;
        const double argument = stack[size - 1];
        bool hit = false;
        for (int32_t c = 0; c < cached; ++c) {
          if (cache[c].function == index && cache[c].argument == argument) {
            stack[size - 1] = cache[c].result;
            hit = true;
            break;
          }
        }
        if (hit) continue;
        double result = 0.0;
        if (!CallFunction(scope, parents, index, argument, &result, depth)) return 0;
        stack[size - 1] = result;
        // A full cache only stops growing, and further arguments are computed each time.
        if (cached < kCallCacheSize) cache[cached++] = {index, argument, result};
        continue;
      }
      case kTokenOperator: {
        if (index == kOpNegate) {
          if (size < 1) return 0;
          stack[size - 1] = -stack[size - 1];
          continue;
        }
        if (index > kOpPower) continue;  // the parenthesis marker and the parser's own
        if (size < 2) return 0;
        // The right operand was pushed last and is on top. The left one is a reference into the
        // stack, so writing the result also leaves it in place: for 7 2 - the slot of 7 ends up
        // holding 5.
        const double right = stack[--size];
        double& left = stack[size - 1];
        switch (index) {
          case kOpAdd:
            left = left + right;
            break;
          case kOpSubtract:
            left = left - right;
            break;
          case kOpMultiply:
            left = left * right;
            break;
          case kOpDivide:
            left = left / right;
            break;
          default:
            left = ExpressionPower(left, right);
            if (std::isnan(left)) return 0;
            break;
        }
        continue;
      }
      case kTokenFunction: {
        if (size < 1) return 0;
        bool defined = true;
        stack[size - 1] = ApplyExpressionFunction(index, stack[size - 1], angleUnit, &defined);
        if (!defined) return 0;
        continue;
      }
      default:
        return 0;  // literals and internal tokens never belong in postfix
    }
    // Checked before the push, so an expression that needs more room fails without writing past
    // the array.
    if (size >= kEvalStackCapacity) return 0;
    stack[size++] = operand;
  }
  // More than one value left means that operators were missing. A NaN, for instance from 0 / 0, is
  // caught here, while an infinity passes as a value.
  if (size != 1 || std::isnan(stack[0])) return 0;
  *value = stack[0];
  return 1;
}

}  // namespace

int32_t EvaluateExpression(const Sketch& sketch, const Expression& expression,
                           std::span<const uint32_t> parents, const double* variable,
                           double* value) {
  if (value == nullptr) return 0;
  return Evaluate(Scope(&sketch), expression, parents, variable, value, 0);
}

int32_t EvaluateExpressionWithoutSketch(const Expression& expression, const double* variable,
                                        double* value) {
  if (value == nullptr) return 0;
  return Evaluate(Scope(nullptr), expression, {}, variable, value, 0);
}

double AngleConstantInUnits(double radians, int32_t unit) {
  switch (unit) {
    case 0:
      return radians;
    case 1:
    case 2:
      return radians * kDegreesPerRadian;
    default:
      return 0.0;
  }
}

double ExpressionPower(double base, double exponent) {
  // std::pow returns 1 for NaN to the power 0 and for 1 to the power NaN, which would make an
  // undefined operand look defined.
  if (std::isnan(base) || std::isnan(exponent)) return std::numeric_limits<double>::quiet_NaN();
  // std::pow handles nonnegative bases and whole exponents; for a negative base with a fractional
  // exponent it gives NaN, so the odd roots are tried instead.
  if (!(base < 0.0) || exponent == std::floor(exponent)) return std::pow(base, exponent);
  double value = 0.0;
  return EvaluateSignedPower(&value, exponent, base) ? value
                                                     : std::numeric_limits<double>::quiet_NaN();
}

double ExpressionSign(double t) {
  if (t == 0.0 || std::isnan(t)) return t;  // -0 stays -0
  return t > 0.0 ? 1.0 : -1.0;
}

double ExpressionTrunc(double t) {
  // Rounds toward zero and keeps the sign: -2.7 gives -2, and -0.3 gives -0.
  return std::copysign(std::floor(std::fabs(t)), t);
}

namespace {

// An inverse function's radians in the expression's angle unit (directed
// degrees for both degree units); +0 replaces a computed -0.
double InverseAngleInUnit(double radians, int32_t unit) {
  switch (unit) {
    case 0:
      return radians + 0.0;
    case 1:
    case 2:
      return radians * kDegreesPerRadian + 0.0;
    default:
      return 0.0;
  }
}

}  // namespace

double ApplyExpressionFunction(uint16_t index, double t, int32_t angleUnit, bool* defined) {
  switch (index) {
    case kFnSin:
      return std::sin(AngleToRadians(angleUnit, t));
    case kFnCos:
      return std::cos(AngleToRadians(angleUnit, t));
    case kFnTan:
      return std::tan(AngleToRadians(angleUnit, t));
    case kFnArcsin:
      // Outside -1 to 1 the library returns NaN and `defined` stays true; Evaluate's own NaN tests
      // reject it later.
      return InverseAngleInUnit(std::asin(t), angleUnit);
    case kFnArccos:
      return InverseAngleInUnit(std::acos(t), angleUnit);
    case kFnArctan:
      return InverseAngleInUnit(std::atan(t), angleUnit);
    case kFnAbs:
      return std::fabs(t);
    case kFnSqrt:
    case kFnLn:
    case kFnLog:
      // Zero is let through, so its logarithm is minus infinity, and a NaN passes on as NaN.
      if (t < 0.0) {
        *defined = false;
        return 0.0;
      }
      return index == kFnSqrt ? std::sqrt(t) : index == kFnLn ? std::log(t) : std::log10(t);
    case kFnSgn:
      // The sign of an undefined value is undefined too, as in the
      // compiled programs.
      if (std::isnan(t)) {
        *defined = false;
        return 0.0;
      }
      return ExpressionSign(t);
    case kFnRound:
      // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
      return std::floor(t + 0.5);
    case kFnTrunc:
      return ExpressionTrunc(t);
    default:
      // The derivative operator and unknown indexes never reach evaluation.
      *defined = false;
      return 0.0;
  }
}

// Expects a negative base and looks for an odd k from 3 to 11 that makes k times the exponent a
// whole number m, so that the power is an odd root of the base's m-th power. For -8 and 1/3, k = 3
// gives m = 1, which is odd, so the result is -2; for 2/3, m = 2 gives 4. For 1/2 no k fits and
// the result is 0, meaning undefined.
int32_t EvaluateSignedPower(double* value, double exponent, double base) {
  for (int32_t k = 3; k <= 11; k += 2) {
    const double c = std::fabs(k * exponent) + 1e-13;
    // The small shift before the floor lets a product just below a whole number count as that
    // number, so the tolerance reaches equally far to both sides.
    if (c - std::floor(c) <= 2e-13) {
      const double m = std::floor(c);
      const double magnitude = std::pow(-base, exponent);
      *value = std::fmod(m, 2.0) == 0.0 ? magnitude : -magnitude;
      return 1;
    }
  }
  return 0;
}

// Follows the stack height Evaluate would have, without computing values, and returns the greatest
// one, or -1 when an operator or function lacks an operand. For x 2 + 3 * the height goes 1, 2, 1,
// 2, 1, so the answer is 2.
int32_t ExpressionStackDepth(const Expression& expression) {
  if (expression.tokens == nullptr) return 0;
  int32_t size = 0;
  int32_t deepest = 0;
  for (int32_t k = 0; k < expression.tokenCount; ++k) {
    const uint16_t token = expression.tokens[k];
    const uint16_t index = TokenIndex(token);
    switch (TokenClass(token)) {
      case kTokenOperator:
        // A binary operator takes two values and leaves one. Negation and functions keep the
        // height, so they only need something on the stack.
        if (index <= kOpPower) {
          if (size < 2) return -1;
          --size;
        } else if (index == kOpNegate && size < 1) {
          return -1;
        }
        break;
      case kTokenFunction:
      case kTokenFunctionCall:
        if (size < 1) return -1;
        break;
      default:
        ++size;
        if (size > deepest) deepest = size;
        break;
    }
  }
  return deepest;
}

}  // namespace vel
