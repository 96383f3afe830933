#pragma once
// The codes rewrite rules are written in. A rule list is a run of 16-bit
// words, rule after rule: the mode mask, the pattern codes, kEndPattern, the
// replacement codes, kEndReplacement. The list ends where the word after a
// mask is kEndReplacement. Codes below 0x8000 are tokens.
#include <cstdint>

namespace vel::rewrite {

// Mode bits: always set; during the first visit of a node; during the
// second visit (after its operands). Leaves are visited with neither.
inline constexpr uint16_t kModeOn = 0x1;
inline constexpr uint16_t kModeFirstVisit = 0x4;
inline constexpr uint16_t kModeSecondVisit = 0x8;

enum Code : uint16_t {
  // Patterns: any subexpression captured as A, B, C; one equal to A, B, C.
  kCapA = 0x8000,
  kCapB = 0x8001,
  kCapC = 0x8002,
  kSameA = 0x8003,  // also replacement: a copy of A
  kSameB = 0x8004,
  kSameC = 0x8005,
  // Any constant (pi and e included, the variable excluded) into c0..c2.
  kAnyConst0 = 0x8009,
  kAnyConst1 = 0x800A,
  kAnyConst2 = 0x800B,
  // A constant other than pi and e into c0..c2; replacement: c0..c2.
  kConst0 = 0x800C,
  kConst1 = 0x800D,
  kConst2 = 0x800E,
  // Replacement: folded constants c1 + c0, c1 * c0, c1 - c0, c1 / c0, c1 ^ c0.
  kSum = 0x800F,
  kProduct = 0x8010,
  kDifference = 0x8011,
  kQuotient = 0x8012,
  kPowerOf = 0x8013,
  kAny = 0x8014,
  // Pattern: the constants 1, 0, 1, 2, 10, e. Replacement: -1, 0, 1, 2,
  // 10, 0.05, e.
  kOne = 0x8015,  // replacement: -1
  kZero = 0x8016,
  kOneToo = 0x8017,  // replacement: 1
  kTwo = 0x8018,
  kTen = 0x8019,
  kStep = 0x801A,  // replacement only: 0.05
  kConstE = 0x801B,
  kHalfWhole = 0x801C,  // nonzero constant whose half is whole; half into c0
  kOnePlusC0 = 0x801D,  // replacement only
  kMinusC0 = 0x801E,    // replacement only
  kNegConst = 0x801F,   // negative constant other than pi and e, into c0
  kNotConst = 0x8020,
  kSmallWhole = 0x8021,  // c0 whole, 2..14
  kWholeToken = 0x8022,  // the token is a whole constant, |v| <= 9999999
  kNotPower = 0x8023,
  kNotAdd = 0x8024,
  kNoRuleApplies = 0x8025,
  kNotMultiply = 0x8026,
  kValueRef = 0x8027,
  kOptAdd = 0x8028,
  kOptMultiply = 0x8029,
  kCallWithExpression = 0x802A,
  kCallWithoutExpression = 0x802B,
  kInline = 0x802C,  // replacement only
  kTermSwap = 0x802D,
  kFactorSwap = 0x802E,
  kCommonFactor = 0x802F,
  kDivMod = 0x8030,
  kReduceGcd = 0x8031,
  kInverseWhole = 0x8032,
  kFactor0 = 0x8033,
  kFactor1 = 0x8034,
  kTerm0 = 0x8035,
  kTerm1 = 0x8036,
  kOptOperator = 0x8037,  // replacement only
  kCall = 0x8038,         // replacement only
  kBinomial = 0x8039,     // replacement only
  kSplit = 0x803A,        // replacement only
  kLengthConst = 0x803B,
  kAngleConst = 0x803C,
  kEndReplacement = 0x803D,
  kEndPattern = 0x803E,
};

// The rule lists, chosen by the token at the node. For the operator lists
// and D the node token is implied and the pattern starts at the node's
// last operand; the default list's patterns start at the node itself.
enum RuleList : int32_t {
  kListAdd = 0,
  kListMultiply,
  kListPower,
  kListDerivative,
  kListDivide,
  kListSubtract,
  kListNegate,
  kListParenthesis,
  kListDefault,
  kRuleListCount,
};
const uint16_t* RuleListWords(int32_t list);

}  // namespace vel::rewrite
