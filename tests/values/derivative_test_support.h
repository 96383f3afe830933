/*
 * Turns expression tokens back into short ASCII text, so that a test can compare a whole source
 * with one readable string. The overload for an ExpressionSource passes its tokens and count to
 * the array version, which appends the text for one token after another. An unknown token becomes
 * '?' instead of ending the loop, so a mismatch still shows where it sits.
 */
#pragma once
// Helpers of the derivative tests: functions made from the short source
// notation of expression_test_support.h, sources spelled back in ASCII
// ("pi" for π, "@i(" for a call of parent i, "$i" for a reference), and
// programs rewritten or derived directly.
#include <string>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "expression_test_support.h"
#include "value_test_support.h"
#include "values/derivative.h"
#include "values/rewrite_engine.h"

namespace vel::testing {

inline std::string Spell(const uint16_t* tokens, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t t = tokens[i];
    const uint16_t index = TokenIndex(t);
    switch (TokenClass(t)) {
      case kTokenLiteral:
        if (t <= 9) {
          out += static_cast<char>('0' + t);
        } else if (t == kTokenDecimalPoint) {
          out += '.';
        } else if (t == kTokenOpenParen) {
          out += '(';
        } else if (t == kTokenCloseParen) {
          out += ')';
        } else if (t == kTokenPi) {
          out += "pi";
        } else if (t == kTokenE) {
          out += 'e';
        } else if (t == kTokenVariable) {
          out += 'x';
        } else if (t == kTokenRadianMark) {
          out += "rad";
        } else if (IsAngleMark(t)) {
          // The radian mark is tested earlier, so an angle mark that gets here spells "deg".
          out += "deg";
        } else if (IsLengthMark(t)) {
          out += t == kTokenPixelMark ? "px" : t == kTokenCentimetreMark ? "cm" : "in";
        } else {
          out += '?';
        }
        break;
      case kTokenOperator:
        // The operator index picks a character of the string. Indexes 1 and 5 both give '-', so
        // subtraction and negation look alike in the text.
        out += index <= kOpNegate ? "+-*/^-"[index] : '?';
        break;
      case kTokenFunction: {
        // The position in this table is the function index, so index 3 gives "Arcsin". The bound
        // 14 below must grow with the table.
        static const char* kNames[] = {"sin",  "cos", "tan", "Arcsin", "Arccos", "Arctan", "abs",
                                       "sqrt", "ln",  "log", "sgn",    "round",  "trunc",  "D"};
        out += index < 14 ? kNames[index] : "?";
        // The function token brings its own opening parenthesis, while the closing one is a
        // separate literal token.
        out += '(';
        break;
      }
      case kTokenFunctionCall:
        out += '@';
        out += std::to_string(index);
        out += '(';
        break;
      case kTokenValueRef:
        out += '$';
        out += std::to_string(index);
        break;
      default:
        out += '?';
        break;
    }
  }
  return out;
}

inline std::string Spell(const ExpressionSource& source) {
  return Spell(source.tokens, source.count);
}

}  // namespace vel::testing
