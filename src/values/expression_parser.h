#pragma once
// The operator-precedence parser that turns a typed source into postfix
// tokens with a pool of constants, rebuilds the owner's parent list in order
// of first use, and derives the powers of angle and length of the result.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/sketch/engine_context.h"
#include "values/expression_objects.h"
#include "values/expression_token.h"

namespace vel {

struct GObj;
struct Sketch;

// The parsed form. Arrays come from the engine allocator and are owned by
// whoever holds the record (FreeExpression); a zero-filled record is empty.
struct Expression {
  uint16_t* tokens = nullptr;   // postfix
  double* constants = nullptr;  // null when the pool is empty
  int32_t tokenCount = 0;
  int32_t constantCount = 0;
  int32_t anglePower = 0;
  int32_t lengthPower = 0;
  int32_t mixed = 0;
};
void FreeExpression(Expression* expression);

enum ParseError : int32_t {
  kParseOk = 0,
  kParseUnclosed = 1,       // ended while "(", a function or a call was open
  kParseUnopenedClose = 2,  // ")" without an open one
  kParseIncomplete = 3,     // ended where an operand was expected, or in a lone point
  kParseUnexpected = 4,     // unexpected token
  kParseOutOfMemory = 5,
  kParseEmpty = 6,
  kParseTooDeep = 7,  // 24 operators pending
};

// The end marker and this many operators fill the operator stack.
inline constexpr int32_t kMaxPendingOperators = 24;
// Only this many fraction digits of a number count.
inline constexpr int32_t kMaxFractionDigits = 38;

// The calculator's hint strings for the codes it explains in words (empty
// source, too complex); 0 for codes shown with the error position.
constexpr int32_t ParseErrorMessageId(int32_t code) {
  return code == kParseEmpty ? 36904 : code == kParseTooDeep ? 36905 : 0;
}

// Relation of an incoming operator (row) to the one on top of the stack
// (column), both normalised: -1 reduce, 0 equal, 1 shift.
inline constexpr int8_t kOperatorRelations[10][9] = {
    {0, 0, -1, -1, -1, -1, 1, 1, 1},      // +
    {0, 0, -1, -1, -1, -1, 1, 1, 1},      // -
    {1, 1, 0, 0, -1, -1, 1, 1, 1},        // *
    {1, 1, 0, 0, -1, -1, 1, 1, 1},        // /
    {1, 1, 1, 1, 1, 1, 1, 1, 1},          // ^
    {1, 1, 1, 1, -1, 0, 1, 1, 1},         // negation
    {-1, -1, -1, -1, -1, -1, 0, -1, -1},  // parenthesis marker
    {-1, -1, -1, -1, -1, -1, 1, 0, -1},   // end
    {-1, -1, -1, -1, -1, -1, 1, 1, 0},    // opening
    {-1, -1, -1, -1, -1, -1, 0, 1, 0},    // closing
};
// Per operator index: 1 unary, 2 binary, 4 left-, 8 right-associative,
// 16 bracket or marker.
inline constexpr uint8_t kOperatorFlags[10] = {6, 6, 6, 6, 10, 9, 5, 16, 16, 16};

// "(", a function and a call count as 8, ")" as 9, an operator as its
// index; -1 for every other token.
int32_t NormalizeOperatorToken(uint16_t token);
// 0 unary or left-associative binary, 1 right-associative binary, -1 other.
int32_t OperatorAssociativity(uint16_t token);
// Whether an inner operator needs parentheses inside an outer one (0 = no
// outer operator), for writing postfix back as infix.
bool NeedsParenthesesInside(uint16_t inner, uint16_t outer);

struct ParsedNumber {
  double value = 0.0;
  uint16_t tokenClass = kTokenConstant;  // or the angle or length constant class
  int32_t used = 0;                      // tokens read
  bool piOrE = false;                    // written as pi or e, not with digits
};
// Reads one number at the start of `tokens` (a leading minus or negation is
// its sign, a unit mark may follow); false when there is none.
bool ParseNumberTokens(int32_t remaining, const uint16_t* tokens, ParsedNumber* out);

// Parses a source. With both `expression` and `newParents` given it builds:
// *expression is overwritten (free an old one first), *newParents gets a new
// heap block of the objects used in order of first use (0 when none), and
// the references of the source are renumbered to it. `defining`, when
// given, takes local index 0. Otherwise it only checks the syntax. On
// failure nothing but the error position is written; the position is the
// index of the last token read (the token count for the end of the source).
// The lists and references are the sketch's; without a sketch a source
// that refers to objects does not parse.
int32_t ParseExpression(Sketch* sketch, GObj* defining, HeapHandle* newParents,
                        ExpressionSource* source, HeapHandle currentParents, Expression* expression,
                        int32_t* errorPosition);

// Makes the multiplications implied after numbers written with digits
// explicit; false (source unchanged) when memory runs out.
bool InsertImplicitMultiplication(ExpressionSource* source);

// Fills the unit fields of an expression. References are looked up in
// `parents`, a list of the sketch (none: references have no units);
// variableUnits, when given, are the units of pool entry 0.
// Called functions get their own unit fields filled on the way.
void InferExpressionUnits(const Sketch* sketch, Expression* expression, HeapHandle parents,
                          const UnitPowers* variableUnits);

}  // namespace vel
