#pragma once
// The 16-bit tokens every expression is made of, the source record that holds
// an expression as the user typed it, the spellings of the tokens and small
// walks over postfix token runs. A token's high four bits are its class, the
// low twelve its index within the class.
#include <cstdint>
#include <string>

#include "engine/base/status.h"

namespace vel {

// Token classes.
inline constexpr uint16_t kTokenClassMask = 0xF000;
inline constexpr uint16_t kTokenIndexMask = 0x0FFF;
inline constexpr uint16_t kTokenLiteral = 0x0000;         // source only
inline constexpr uint16_t kTokenOperator = 0x1000;        // source 0..5, postfix 0..6
inline constexpr uint16_t kTokenFunction = 0x2000;        // also opens a parenthesis
inline constexpr uint16_t kTokenConstant = 0x3000;        // pool entry, postfix only
inline constexpr uint16_t kTokenAngleConstant = 0x4000;   // pool entry in radians
inline constexpr uint16_t kTokenLengthConstant = 0x5000;  // pool entry in pixels
inline constexpr uint16_t kTokenValueRef = 0x6000;        // parent's current value
inline constexpr uint16_t kTokenFunctionCall = 0x7000;    // calls a parent; opens a parenthesis
inline constexpr uint16_t kTokenInternal = 0x8000;        // compiled programs and rewrite rules

constexpr uint16_t TokenClass(uint16_t token) {
  return token & kTokenClassMask;
}
constexpr uint16_t TokenIndex(uint16_t token) {
  return token & kTokenIndexMask;
}

// Literal tokens (class 0). Digits are the tokens 0 to 9.
inline constexpr uint16_t kTokenDecimalPoint = 10;
inline constexpr uint16_t kTokenOpenParen = 11;
inline constexpr uint16_t kTokenCloseParen = 12;  // also closes a function or a call
inline constexpr uint16_t kTokenPi = 13;
inline constexpr uint16_t kTokenE = 14;
inline constexpr uint16_t kTokenVariable = 15;
// Unit marks after a number: angle unit code + 0x100, length unit code + 0x200.
inline constexpr uint16_t kTokenRadianMark = 0x100;
inline constexpr uint16_t kTokenDegreeMark = 0x101;
inline constexpr uint16_t kTokenDirectedDegreeMark = 0x102;
inline constexpr uint16_t kTokenPixelMark = 0x200;
inline constexpr uint16_t kTokenCentimetreMark = 0x201;
inline constexpr uint16_t kTokenInchMark = 0x202;

constexpr bool IsDigitToken(uint16_t token) {
  return token <= 9;
}
constexpr bool IsAngleMark(uint16_t token) {
  return token >= kTokenRadianMark && token <= kTokenDirectedDegreeMark;
}
constexpr bool IsLengthMark(uint16_t token) {
  return token >= kTokenPixelMark && token <= kTokenInchMark;
}

// Operator indexes. 7 to 9 exist only inside the parser.
enum OperatorIndex : uint16_t {
  kOpAdd = 0,
  kOpSubtract = 1,
  kOpMultiply = 2,
  kOpDivide = 3,
  kOpPower = 4,
  kOpNegate = 5,
  kOpParenMarker = 6,
  kOpEnd = 7,
  kOpOpening = 8,
  kOpClosing = 9,
};
inline constexpr uint16_t kTokenAdd = kTokenOperator | kOpAdd;
inline constexpr uint16_t kTokenMinus = kTokenOperator | kOpSubtract;
inline constexpr uint16_t kTokenMultiply = kTokenOperator | kOpMultiply;
inline constexpr uint16_t kTokenDivide = kTokenOperator | kOpDivide;
inline constexpr uint16_t kTokenPower = kTokenOperator | kOpPower;
inline constexpr uint16_t kTokenNegate = kTokenOperator | kOpNegate;
inline constexpr uint16_t kTokenParenMarker = kTokenOperator | kOpParenMarker;
inline constexpr uint16_t kTokenEnd = kTokenOperator | kOpEnd;

// Function indexes; kFnDerivative lives only inside the rewriter.
enum FunctionIndex : uint16_t {
  kFnSin = 0,
  kFnCos = 1,
  kFnTan = 2,
  kFnArcsin = 3,
  kFnArccos = 4,
  kFnArctan = 5,
  kFnAbs = 6,
  kFnSqrt = 7,
  kFnLn = 8,
  kFnLog = 9,
  kFnSgn = 10,
  kFnRound = 11,
  kFnTrunc = 12,
  kFnDerivative = 13,
};
inline constexpr int32_t kNamedFunctionCount = 13;  // sin .. trunc

constexpr uint16_t FunctionToken(FunctionIndex index) {
  return kTokenFunction | index;
}

// Expression kinds: 0..3 functions, 4 a calculation or parameter.
enum ExpressionKind : int32_t {
  kExprYOfX = 0,
  kExprXOfY = 1,
  kExprROfTheta = 2,
  kExprThetaOfR = 3,
  kExprCalculation = 4,
};
constexpr bool IsFunctionKind(int32_t kind) {
  return kind >= kExprYOfX && kind <= kExprThetaOfR;
}

// An expression as typed. The record owns its tokens (engine allocator);
// a zero-filled record is an empty source.
struct ExpressionSource {
  int32_t kind = 0;
  int32_t count = 0;
  uint16_t* tokens = nullptr;
};

// Replaces the tokens by a copy of `count` tokens; false (source unchanged)
// when memory runs out or count is negative.
bool SetExpressionSourceTokens(ExpressionSource* source, const uint16_t* tokens, int32_t count);
void FreeExpressionSource(ExpressionSource* source);

// Number of tokens of the postfix subexpression that ends at tokens[last];
// 0 when the run is malformed (the walk would pass tokens[0]).
int32_t ExpressionSpan(const uint16_t* tokens, int32_t last);

// Orders two postfix subexpressions ending at a[lastA] and b[lastB]: the
// shorter first, else token by token from the end, the smaller value first.
// -1: first before second, 1: after, 0: no order. A length of 0 is computed
// with ExpressionSpan; a length beyond the start of its array is cut there.
int32_t CompareExpressionSpans(const uint16_t* a, int32_t lastA, const uint16_t* b, int32_t lastB,
                               int32_t lengthA = 0, int32_t lengthB = 0);

// Negation tokens do not belong in a source: turns them into minus tokens.
int32_t ReplaceNegationTokens(uint16_t* tokens, int32_t count);

// Spellings, as StringList::FunctionWord (entries 0..12, 26, 27, 32..39) and
// StringList::ValueWord (entries 10..15) of the string catalogue hold them.
inline constexpr const char16_t* kFunctionNames[kNamedFunctionCount] = {
    u"sin",  u"cos", u"tan", u"Arcsin", u"Arccos", u"Arctan", u"abs",
    u"sqrt", u"ln",  u"log", u"sgn",    u"round",  u"trunc",
};
inline constexpr char16_t kOperatorSpellings[] = u"+-*/^-";
inline constexpr char16_t kLiteralSpellings[] = u"0123456789.()πe";
inline constexpr const char16_t* kAngleMarkSpellings[3] = {u"弧度", u"°", u"°"};
inline constexpr const char16_t* kLengthMarkSpellings[3] = {u"像素", u"厘米", u"英寸"};
inline constexpr const char16_t* kVariableNames[4] = {u"x", u"y", u"θ", u"r"};
inline constexpr const char16_t* kDependentNames[4] = {u"y", u"x", u"r", u"θ"};

// The locale's decimal separator, probed at start-up; "." until then.
char16_t DecimalSeparator();
void SetDecimalSeparator(char16_t separator);

// The text of one source token: digits, point, parentheses, pi, e, the
// kind's variable, unit marks, operators and function names (with "(").
// Empty for references, calls, the variable of a calculation and unknown
// tokens, whose text needs more than the token.
std::u16string TokenSpelling(uint16_t token, int32_t kind);

// The bare stored form of a source {u16 count, u16 kind, count u16 tokens},
// little-endian. Reading checks the count against the bytes given: 39 when
// they are too few, 13 for a kind of 6 or more, 100 out of memory; on
// failure `out` is untouched. *used gets the bytes read.
Status ReadBareExpressionSource(const uint8_t* bytes, int32_t size, ExpressionSource* out,
                                int32_t* used);
int32_t BareExpressionSourceSize(const ExpressionSource& source);
// Writes negation tokens as minus tokens; 39 when `size` is too small or the
// source cannot be stored in 16-bit fields.
Status WriteBareExpressionSource(const ExpressionSource& source, uint8_t* bytes, int32_t size);
// `count` little-endian tokens at `bytes` into the source's token array
// (kind kept): 39 when fewer than 2 x count bytes are given, 100 out of memory.
Status ReadExpressionTokens(const uint8_t* bytes, int32_t size, int32_t count,
                            ExpressionSource* out);

}  // namespace vel
