// The rule set of symbolic differentiation. Each rule: mode mask, pattern
// (read backwards from the node), kEndPattern, replacement (postfix, written
// in place of the matched span), kEndReplacement. In the comments A, B, C are
// captured subexpressions, c0..c2 constants other than pi and e, k0, k2 any
// constants, L an operand the pattern leaves in place and [L +], [L *] an
// optional left neighbour in a chain of the same operator.
#include "values/rewrite_codes.h"

namespace vel::rewrite {
namespace {

// Tokens.
constexpr uint16_t ADD = 0x1000;
constexpr uint16_t SUB = 0x1001;
constexpr uint16_t MUL = 0x1002;
constexpr uint16_t DIV = 0x1003;
constexpr uint16_t POW = 0x1004;
constexpr uint16_t NEG = 0x1005;
constexpr uint16_t SIN = 0x2000;
constexpr uint16_t COS = 0x2001;
constexpr uint16_t TAN = 0x2002;
constexpr uint16_t ASIN = 0x2003;
constexpr uint16_t ACOS = 0x2004;
constexpr uint16_t ATAN = 0x2005;
constexpr uint16_t ABS = 0x2006;
constexpr uint16_t SQRT = 0x2007;
constexpr uint16_t LN = 0x2008;
constexpr uint16_t LOG = 0x2009;
constexpr uint16_t SGN = 0x200A;
constexpr uint16_t ROUND = 0x200B;
constexpr uint16_t TRUNC = 0x200C;
constexpr uint16_t D = 0x200D;
constexpr uint16_t X = 0x3000;

// Masks: every visit, leaves and second visits, leaves and first visits,
// leaves only.
constexpr uint16_t EVERY = 0xF;
constexpr uint16_t EVERY_D = 0xD;
constexpr uint16_t SECOND = 0xB;
constexpr uint16_t SECOND_ONLY = 0x9;
constexpr uint16_t FIRST = 0x7;
constexpr uint16_t LEAVES = 0x1;

constexpr uint16_t P = kEndPattern;
constexpr uint16_t R = kEndReplacement;
constexpr uint16_t END = 0;  // a mask word followed by kEndReplacement

constexpr uint16_t kNegateRules[] = {
    // -(-A) -> A
    SECOND, NEG, kCapA, P, kSameA, R,
    // -c0 -> the constant -c0
    SECOND, kConst0, P, kMinusC0, R,
    // -(L + A) -> (-L) + (-A)
    SECOND, ADD, kCapA, P, NEG, kSameA, NEG, ADD, R,
    // -A -> A * (-1)
    SECOND, kCapA, P, kSameA, kOne, MUL, R, END, R};

constexpr uint16_t kAddRules[] = {
    // [L +] c1 + c0 -> [L +] (c1 + c0)
    SECOND, kConst0, kOptAdd, kConst1, P, kSum, kOptOperator, R,
    // 0 + A -> A
    SECOND, kCapA, kZero, P, kSameA, R,
    // L + 0 -> L
    SECOND, kZero, P, R,
    // [L +] A + A -> [L +] A * 2
    SECOND, kCapA, kOptAdd, kSameA, P, kSameA, kTwo, MUL, kOptOperator, R,
    // [L +] (A * c0) + A -> [L +] A * (1 + c0)
    SECOND, kCapA, kOptAdd, MUL, kConst0, kSameA, P, kSameA, kOnePlusC0, MUL, kOptOperator, R,
    // [L +] A + (A * c0) -> [L +] A * (1 + c0)
    SECOND, MUL, kConst0, kCapA, kOptAdd, kSameA, P, kSameA, kOnePlusC0, MUL, kOptOperator, R,
    // [L +] (A * c1) + (A * c0) -> [L +] A * (c1 + c0)
    SECOND, MUL, kConst0, kCapA, kOptAdd, MUL, kConst1, kSameA, P, kSameA, kSum, MUL, kOptOperator,
    R,
    // [L +] (k2 / c1) + c0, all whole -> [L +] ((c1 * c0) + k2) / c1
    SECOND_ONLY, kWholeToken, kConst0, kOptAdd, DIV, kWholeToken, kConst1, kWholeToken, kAnyConst2,
    P, kProduct, kConst2, ADD, kConst1, DIV, kOptOperator, R,
    // [L +] (X / c1) + (k2 / c0), all whole, X left in place
    //   -> [L +] (X * c0 + k2 * c1) / (c1 * c0)
    SECOND, DIV, kWholeToken, kConst0, kWholeToken, kAnyConst2, kOptAdd, DIV, kWholeToken, kConst1,
    kWholeToken, P, kConst0, MUL, kConst2, kConst1, MUL, ADD, kProduct, DIV, kOptOperator, R,
    // L + (B + A) -> (L + B) + A
    SECOND, ADD, kCapA, kCapB, P, kSameB, ADD, kSameA, ADD, R,
    // [L +] (C / A) + (B / A) -> [L +] (C + B) / A
    SECOND, DIV, kCapA, kCapB, kOptAdd, DIV, kSameA, kCapC, P, kSameC, kSameB, ADD, kSameA, DIV,
    kOptOperator, R,
    // [L +] Q0 + Q1 -> [L +] Q1 + Q0 when the term order asks
    SECOND, kTerm1, kOptAdd, kNotAdd, kTerm0, kTermSwap, P, kSameB, kSameA, ADD, kOptOperator, R,
    END, R};

constexpr uint16_t kMultiplyRules[] = {
    // [L *] c1 * c0 -> [L *] (c1 * c0)
    SECOND, kConst0, kOptMultiply, kConst1, P, kProduct, kOptOperator, R,
    // _ * 0 -> 0
    EVERY, kZero, kAny, P, kZero, R,
    // 0 * _ -> 0
    EVERY, kAny, kZero, P, kZero, R,
    // A * 1 -> A
    SECOND, kOne, P, R,
    // L * (B * A) -> (L * B) * A
    SECOND, MUL, kCapA, kCapB, P, kSameB, MUL, kSameA, MUL, R,
    // [L *] A * A -> [L *] A ^ 2
    SECOND, kCapA, kOptMultiply, kSameA, P, kSameA, kTwo, POW, kOptOperator, R,
    // [L *] (A ^ c0) * A -> [L *] A ^ (1 + c0)
    SECOND, kCapA, kOptMultiply, POW, kConst0, kSameA, P, kSameA, kOnePlusC0, POW, kOptOperator, R,
    // [L *] (A ^ C) * (A ^ B) -> [L *] A ^ (B + C)
    SECOND, POW, kCapB, kCapA, kOptMultiply, POW, kCapC, kSameA, P, kSameA, kSameB, kSameC, ADD,
    POW, kOptOperator, R,
    // [L *] A * (A ^ c0) -> [L *] A ^ (1 + c0)
    SECOND, POW, kConst0, kCapA, kOptMultiply, kSameA, P, kSameA, kOnePlusC0, POW, kOptOperator, R,
    // A * (C + B) -> B * A + C * A
    SECOND, ADD, kCapB, kCapC, kCapA, P, kSameB, kSameA, MUL, kSameC, kSameA, MUL, ADD, R,
    // (C + B) * A -> B * A + C * A
    SECOND, kCapA, ADD, kCapB, kCapC, P, kSameB, kSameA, MUL, kSameC, kSameA, MUL, ADD, R,
    // (L / B) * A -> (L * A) / B
    SECOND, kCapA, DIV, kCapB, P, kSameA, MUL, kSameB, DIV, R,
    // L * (A / B) -> (L * A) / B
    SECOND, DIV, kCapB, kCapA, P, kSameA, MUL, kSameB, DIV, R,
    // [L *] P0 * P1 -> [L *] P1 * P0 when the factor order asks
    SECOND, kFactor1, kOptMultiply, kNotMultiply, kFactor0, kFactorSwap, P, kSameB, kSameA, MUL,
    kOptOperator, R, END, R};

constexpr uint16_t kSubtractRules[] = {
    // c1 - c0 -> (c1 - c0)
    SECOND, kConst0, kConst1, P, kDifference, R,
    // A - 0 -> A
    SECOND, kZero, P, R,
    // A - A -> 0
    EVERY, kCapA, kSameA, P, kZero, R,
    // 0 - A -> -A
    SECOND, kCapA, kZero, P, kSameA, NEG, R,
    // B - A -> B + (-A)
    SECOND, kCapA, P, kSameA, NEG, ADD, R, END, R};

constexpr uint16_t kDivideRules[] = {
    // A / 1 -> A
    SECOND, kOne, P, R,
    // 0 / A -> 0, A not 0 and settled
    SECOND, kNoRuleApplies, kCapA, kZero, P, kZero, R,
    // (L / M) / C -> L / (M * C), L and M left in place
    SECOND, kCapC, DIV, P, kSameC, MUL, DIV, R,
    // L / (B / C) -> (L * C) / B
    SECOND, DIV, kCapC, kCapB, P, kSameC, MUL, kSameB, DIV, R,
    // L / c0, c0 negative -> (-L) / (-c0)
    SECOND, kNegConst, P, NEG, kMinusC0, DIV, R,
    // L / (A * c0), c0 negative -> (-L) / (A * (-c0))
    SECOND, MUL, kNegConst, kCapA, P, NEG, kSameA, kMinusC0, MUL, DIV, R,
    // c1 / c0 reduced by their greatest common divisor
    SECOND_ONLY, kConst0, kConst1, kReduceGcd, P, kConst1, kConst0, DIV, R,
    // c1 / (A * c0) reduced
    SECOND_ONLY, MUL, kConst0, kCapA, kConst1, kReduceGcd, P, kConst1, kSameA, kConst0, MUL, DIV, R,
    // (L * c1) / (A * c0) reduced
    SECOND_ONLY, MUL, kConst0, kCapA, MUL, kConst1, kReduceGcd, P, kConst1, MUL, kSameA, kConst0,
    MUL, DIV, R,
    // (L * c1) / c0 reduced
    SECOND_ONLY, kConst0, MUL, kConst1, kReduceGcd, P, kConst1, MUL, kConst0, DIV, R,
    // B / A sharing a factor -> the common-factor split
    SECOND, kCapA, kCapB, kCommonFactor, P, kSplit, R, END, R};

constexpr uint16_t kPowerRules[] = {
    // A ^ c0, c0 negative -> 1 / A ^ (-c0)
    EVERY_D, kNegConst, kCapA, P, kOneToo, kSameA, kMinusC0, POW, DIV, R,
    // c1 ^ c0 -> (c1 ^ c0)
    SECOND, kConst0, kConst1, P, kPowerOf, R,
    // A ^ 1 -> A
    SECOND, kOne, P, R,
    // _ ^ 0 -> 1
    EVERY, kZero, kAny, P, kOneToo, R,
    // 1 ^ _ -> 1
    EVERY, kAny, kOne, P, kOneToo, R,
    // (C * B) ^ A -> C ^ A * B ^ A
    SECOND, kCapA, MUL, kCapB, kCapC, P, kSameC, kSameA, POW, kSameB, kSameA, POW, MUL, R,
    // (C ^ B) ^ A -> C ^ (B * A)
    SECOND, kCapA, POW, kCapB, kCapC, P, kSameC, kSameB, kSameA, MUL, POW, R,
    // B ^ (A * c0), c0 negative -> 1 / B ^ (A * (-c0))
    SECOND, MUL, kNegConst, kCapA, kCapB, P, kOneToo, kSameB, kSameA, kMinusC0, MUL, POW, DIV, R,
    // (B + A) ^ c0, c0 whole from 2 to 14 -> the binomial expansion
    SECOND, kConst0, kSmallWhole, ADD, kCapA, kCapB, P, kBinomial, R, END, R};

constexpr uint16_t kParenthesisRules[] = {
    // the marker around A is removed
    FIRST, P, R, END, R};

constexpr uint16_t kDerivativeRules[] = {
    // 1: D(B + A) -> D(B) + D(A)
    SECOND, ADD, kCapA, kCapB, P, kSameB, D, kSameA, D, ADD, R,
    // 2: D(B * A) -> A * D(B) + B * D(A)
    SECOND, MUL, kCapA, kCapB, P, kSameA, kSameB, D, MUL, kSameB, kSameA, D, MUL, ADD, R,
    // 3: D(x ^ c0) -> c0 * x ^ (c0 - 1)
    SECOND, POW, kConst0, X, P, kConst0, X, kConst0, kOne, ADD, POW, MUL, R,
    // 4: D(B ^ A) -> ((D(B) / B) * A + ln(B) * D(A)) * B ^ A
    SECOND, POW, kCapA, kCapB, P, kSameB, D, kSameB, DIV, kSameA, MUL, kSameB, LN, kSameA, D, MUL,
    ADD, kSameB, kSameA, POW, MUL, R,
    // 5: D(L / k0) -> D(L) / k0
    SECOND, DIV, kAnyConst0, P, D, kConst0, DIV, R,
    // 6: D(A / B) -> (B * D(A) + (-(D(B) * A))) / B ^ 2
    SECOND, DIV, kCapB, kCapA, P, kSameB, kSameA, D, MUL, kSameB, D, kSameA, MUL, NEG, ADD, kSameB,
    kTwo, POW, DIV, R,
    // 7: D(x) -> 1
    SECOND, X, P, kOneToo, R,
    // 8: D(k0) -> 0
    SECOND, kAnyConst0, P, kZero, R,
    // 9, 10: D(length constant), D(angle constant) -> 0
    SECOND, kLengthConst, P, kZero, R, SECOND, kAngleConst, P, kZero, R,
    // 11: D(value reference) -> 0
    SECOND, kValueRef, kAny, P, kZero, R,
    // 12: D(cos(A)) -> D(A) * (-sin(A))
    SECOND, COS, kCapA, P, kSameA, D, kSameA, SIN, NEG, MUL, R,
    // 13: D(sin(A)) -> D(A) * cos(A)
    SECOND, SIN, kCapA, P, kSameA, D, kSameA, COS, MUL, R,
    // 14: D(tan(A)) -> D(A) / cos(A) ^ 2
    SECOND, TAN, kCapA, P, kSameA, D, kSameA, COS, kTwo, POW, DIV, R,
    // 15: D(abs(A)) -> D(A) * sgn(A)
    SECOND, ABS, kCapA, P, kSameA, D, kSameA, SGN, MUL, R,
    // 16: D(ln(A)) -> D(A) / A
    SECOND, LN, kCapA, P, kSameA, D, kSameA, DIV, R,
    // 17: D(log(A)) -> D(A) / (A * ln(10))
    SECOND, LOG, kCapA, P, kSameA, D, kSameA, kTen, LN, MUL, DIV, R,
    // 18: D(-A) -> -D(A)
    SECOND, NEG, kCapA, P, kSameA, D, NEG, R,
    // 19: D(Arcsin(A)) -> D(A) / sqrt(1 - A ^ 2)
    SECOND, ASIN, kCapA, P, kSameA, D, kOneToo, kSameA, kTwo, POW, SUB, SQRT, DIV, R,
    // 20: D(Arccos(A)) -> -(D(A) / sqrt(1 - A ^ 2))
    SECOND, ACOS, kCapA, P, kSameA, D, kOneToo, kSameA, kTwo, POW, SUB, SQRT, DIV, NEG, R,
    // 21: D(Arctan(A)) -> D(A) / (1 + A ^ 2)
    SECOND, ATAN, kCapA, P, kSameA, D, kOneToo, kSameA, kTwo, POW, ADD, DIV, R,
    // 22: D(sqrt(A)) -> D(A) / (sqrt(A) * 2)
    SECOND, SQRT, kCapA, P, kSameA, D, kSameA, SQRT, kTwo, MUL, DIV, R,
    // 23-25: D(round(A)), D(sgn(A)), D(trunc(A)) -> 0
    EVERY, ROUND, kAny, P, kZero, R, EVERY, SGN, kAny, P, kZero, R, EVERY, TRUNC, kAny, P, kZero, R,
    // 26: D(F(A)), F without expression -> (F(A + 0.05) - F(A - 0.05)) / (2 * 0.05)
    FIRST, kCallWithoutExpression, P, kSameA, kStep, ADD, kCall, kSameA, kStep, SUB, kCall, SUB,
    kTwo, kStep, MUL, DIV, R, END, R};

constexpr uint16_t kDefaultRules[] = {
    // F(A), F with an expression -> F's expression with A for its variable
    SECOND, kCallWithExpression, P, kInline, R,
    // ln(B ^ A) -> ln(B) * A
    SECOND, LN, POW, kCapA, kCapB, P, kSameB, LN, kSameA, MUL, R,
    // log(10) -> 1
    SECOND, LOG, kTen, P, kOneToo, R,
    // ln(e) -> 1
    SECOND, LN, kConstE, P, kOneToo, R,
    // abs(c0), c0 negative -> -c0
    SECOND, ABS, kNegConst, P, kMinusC0, R,
    // abs(c0) -> c0
    SECOND, ABS, kConst0, P, kConst0, R,
    // sqrt(A) -> A ^ (1 / 2)
    SECOND, SQRT, kCapA, P, kSameA, kOneToo, kTwo, DIV, POW, R,
    // c0 with 1 / c0 a whole number n -> 1 / n
    LEAVES, kConst0, kInverseWhole, P, kOneToo, kConst0, DIV, R, END, R};

}  // namespace

const uint16_t* RuleListWords(int32_t list) {
  switch (list) {
    case kListAdd:
      return kAddRules;
    case kListMultiply:
      return kMultiplyRules;
    case kListPower:
      return kPowerRules;
    case kListDerivative:
      return kDerivativeRules;
    case kListDivide:
      return kDivideRules;
    case kListSubtract:
      return kSubtractRules;
    case kListNegate:
      return kNegateRules;
    case kListParenthesis:
      return kParenthesisRules;
    case kListDefault:
      return kDefaultRules;
    default:
      return nullptr;
  }
}

}  // namespace vel::rewrite
