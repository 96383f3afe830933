#pragma once
// The scalar evaluator of parsed expressions: one value of the variable,
// the current values of the referenced objects, the sketch's current units.
#include <cstdint>
#include <span>

#include "values/expression_parser.h"

namespace vel {

// The parser's nesting limit bounds the depth of every parsed expression.
inline constexpr int32_t kEvalStackCapacity = 26;
// Calls of user functions remembered during one evaluation.
inline constexpr int32_t kCallCacheSize = 5;

// pi/180 and 180/pi as the unit conversions use them.
inline constexpr double kDegreesPerRadian = 57.295779513082195;
inline constexpr double kRadiansPerDegree = 0.017453292519943334;

// 1 with *value written, or 0 when the result is undefined (NaN). `parents`
// are the entries of the owner's parent list; `variable`, when given, is the
// value of pool entry 0. Infinite results are defined. Malformed postfix
// (operands missing or left over, indexes out of range) is undefined.
int32_t EvaluateExpression(const Expression& expression, std::span<const uint32_t> parents,
                           const double* variable, double* value);

// A negative base to a power that is not a whole number: defined when the
// exponent is m/k for an odd k up to 11; 0 when there is no real value.
int32_t EvaluateSignedPower(double* value, double exponent, double base);

// The largest depth of the evaluation stack the postfix needs; -1 when it
// would run short of operands. For checks of the parser's bound.
int32_t ExpressionStackDepth(const Expression& expression);

}  // namespace vel
