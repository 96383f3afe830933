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
// User functions call other user functions; a chain deeper than this is
// undefined rather than recursing without end.
inline constexpr int32_t kMaxCallDepth = 64;

// pi/180 and 180/pi as the unit conversions use them.
inline constexpr double kDegreesPerRadian = 57.295779513082195;
inline constexpr double kRadiansPerDegree = 0.017453292519943334;

// 1 with *value written, or 0 when the result is undefined (NaN). `parents`
// are the entries of the owner's parent list; `variable`, when given, is the
// value of pool entry 0. Infinite results are defined. Malformed postfix
// (operands missing or left over, indexes out of range) is undefined.
int32_t EvaluateExpression(const Sketch& sketch, const Expression& expression,
                           std::span<const uint32_t> parents, const double* variable,
                           double* value);
// Without a sketch: no reference resolves, and the application's units
// apply (typed numbers, an editor that has no sketch).
int32_t EvaluateExpressionWithoutSketch(const Expression& expression, const double* variable,
                                        double* value);

// A negative base to a power that is not a whole number: defined when the
// exponent is m/k for an odd k up to 11; 0 when there is no real value.
int32_t EvaluateSignedPower(double* value, double exponent, double base);

// The meanings both evaluators give the operations, so that a compiled
// program and the scalar evaluator agree bit for bit.

// base ^ exponent: the C library's power for a base that is not negative or
// a whole exponent, else EvaluateSignedPower; NaN where there is no real
// value, and whenever an operand is NaN (the C library would make NaN ^ 0
// and 1 ^ NaN equal 1, turning an undefined operand into a defined value).
double ExpressionPower(double base, double exponent);
// "sgn": zero (either sign) and NaN stay as they are, else 1 or -1.
double ExpressionSign(double t);
// "trunc": towards zero, keeping the sign.
double ExpressionTrunc(double t);
// A pool angle constant (radians) in the angle unit; 0 for an unknown unit.
double AngleConstantInUnits(double radians, int32_t unit);
// Function `index` of t as the scalar evaluator applies it in the angle
// unit, with its unit conversions; *defined is cleared where the result is
// undefined at once (negative arguments of "sqrt", "ln", "log", the sign of
// NaN, unknown functions).
double ApplyExpressionFunction(uint16_t index, double t, int32_t angleUnit, bool* defined);

// The largest depth of the evaluation stack the postfix needs; -1 when it
// would run short of operands. For checks of the parser's bound.
int32_t ExpressionStackDepth(const Expression& expression);

}  // namespace vel
