// Expressions as math text: postfix tokens read from the last one
// backwards into fractions, superscripts, radicals and rows with the
// parentheses the operators' precedence asks for.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/string_list.h"
#include "engine/services/document_services.h"
#include "engine/sketch/sketch.h"
#include "text/text_builders.h"
#include "text/text_builders_internal.h"
#include "text/text_node_types.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"

namespace vel {
namespace {

using namespace builders;

// NumberText compares with exact equality, so a constant shows as a letter only when it is this
// very double. Values written with more digits, such as 3.14159265358979, do not match and print
// as numbers.
constexpr double kPi = 3.1415926535898;
constexpr double kE = 2.7182818284591;
constexpr double kDegreesPerRadian = 57.295779513082195;
constexpr int32_t kSymbolTimes = 215;
constexpr int32_t kSymbolMinus = 259;
constexpr int32_t kSymbolPi = 112;

// Holds references only, so both objects must outlive the walk; ExpressionToText makes one per
// call and never stores it.
struct Walk {
  const Expression& e;
  const ExpressionTextContext& context;
};

// The bound also guards NeedsParentheses: both indexes have passed it before they are used to look
// up kOperatorRelations.
bool IsRowOperator(uint16_t token) {
  return TokenClass(token) == kTokenOperator && TokenIndex(token) <= kOpNegate;
}

// Whether an operand with operator `child` needs parentheses as the `side`
// operand (0 left, 1 right) of the row operator `parent`.
bool NeedsParentheses(uint16_t child, uint16_t parent, int32_t side) {
  // A parent of 0 means there is no enclosing operator, which is how BuildExpressionText starts,
  // so the outermost row stays bare.
  if (parent == 0 || !IsRowOperator(child) || !IsRowOperator(parent)) return false;
  const int32_t c = TokenIndex(child);
  const int32_t p = TokenIndex(parent);
  // Left-associative operators keep their left operand bare, right-
  // associative ones their right operand.
  const int32_t opposite = OperatorAssociativity(parent) == 1 ? 0 : 1;
  // With a left-associative minus, opposite is 1: a - (b - c) keeps its parentheses while (a - b)
  // - c is written without them. Negation inside negation goes on to the table instead.
  if (c == p && p != kOpNegate) return side == opposite;
  const int32_t relation = kOperatorRelations[c][p];
  if (relation > 0) return false;
  if (relation == 0) return side == opposite;
  // The child binds more loosely and needs parentheses, except a negation on the right, which
  // stays bare. OperatorText handles a minus directly after a minus through the negative flag
  // instead.
  return !(c == kOpNegate && side == 1);
}

// Parentheses around the node: a bracket node, or plain "(" and ")" inside
// names. Null (node freed) when memory runs out.
TextNode* Parenthesize(TextNode* node, int32_t depth) {
  // Passing null through lets callers wrap a Build call directly and test only the final result.
  // The node is owned from here on: it ends up in the holder or is freed.
  if (node == nullptr) return nullptr;
  TextNode* holder =
      CreateTextNode(depth >= 1 ? TextNodeKind::Row : TextNodeKind::Parens, nullptr, 0);
  if (holder == nullptr) {
    FreeTextNode(node);
    return nullptr;
  }
  if (depth >= 1) {
    if (NewRun(u"(", holder) == nullptr) {
      FreeTextNode(holder);
      FreeTextNode(node);
      return nullptr;
    }
    // From here the holder owns the node, so the failure path below frees the holder alone;
    // freeing both would free the node twice.
    AppendTextNode(node, holder);
    if (NewRun(u")", holder) == nullptr) {
      FreeTextNode(holder);
      return nullptr;
    }
    return holder;
  }
  AppendTextNode(node, holder);
  return holder;
}

// The last token of the operand that ends at `last`, skipping one pair of
// typed parentheses.
int32_t WithoutOuterParens(const Expression& e, int32_t last) {
  // The marker follows its operand in postfix order: for a, b, +, marker with last = 3 the result
  // is 2, the plus. Only one pair goes, so doubled parentheses still show once.
  if (last >= 0 && e.tokens[last] == kTokenParenMarker) return last - 1;
  return last;
}

// Builds the operand whose final postfix token is at `last`. The caller owns the returned tree;
// null means malformed tokens or a failed build. `negative`, which may be null, tells whether the
// text begins with a minus sign that no parentheses enclose.
TextNode* Build(const Walk& w, int32_t last, int32_t depth, bool* negative);

// An operand of a row: built, then bracketed as precedence asks.
TextNode* Operand(const Walk& w, int32_t last, int32_t depth, uint16_t parentOp, int32_t side,
                  bool* negative) {
  bool childNegative = false;
  TextNode* node = Build(w, last, depth, &childNegative);
  if (node == nullptr) return nullptr;
  if (negative != nullptr) *negative = childNegative;
  // Reading tokens[last] is in range here because Build has already rejected a bad index by
  // returning null.
  if (NeedsParentheses(w.e.tokens[last], parentOp, side)) {
    // Once bracketed, the operand no longer starts with a bare minus, so an outer negation must
    // not add a second pair.
    if (negative != nullptr) *negative = false;
    return Parenthesize(node, depth);
  }
  return node;
}

TextNode* NumberText(const Walk& w, double value, uint16_t tokenClass, bool* negative) {
  const SketchDefaults d =
      w.context.sketch != nullptr ? w.context.sketch->defaults : SketchDefaults{};
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  auto fail = [&]() -> TextNode* {
    FreeTextNode(row);
    return nullptr;
  };
  // Only plain constants become letters; an angle or length with the same value still prints as a
  // number with its unit.
  if (tokenClass == kTokenConstant && (value == kPi || value == kE)) {
    TextNode* leaf = value == kPi ? NewSymbolNode(nullptr, kSymbolPi) : NewRun(u"e", nullptr);
    leaf = ItalicizeIfPreferred(w.context.sketch, leaf);
    if (leaf == nullptr) return fail();
    AppendTextNode(leaf, row);
    return row;
  }
  // Angle constants are held in radians and converted for any nonzero angle unit: 1.5707963267949
  // prints as 90.
  if (tokenClass == kTokenAngleConstant && d.angleUnit != 0) value *= kDegreesPerRadian;
  if (tokenClass == kTokenLengthConstant) {
    const auto& factors = DocumentSvc().Preferences().unitFactors;
    // The clamp keeps an out-of-range unit setting inside the three factors used, and the test
    // below avoids dividing by a zero or negative factor.
    const double size = factors[static_cast<size_t>(std::clamp(d.lengthUnit, 0, 2))];
    if (size > 0) value /= size;
  }
  char buffer[64];
  // %g keeps six significant digits and drops trailing zeros: 2.50 gives 2.5 and 1234567 gives
  // 1.23457e+06. The output is plain ASCII, so it can be widened character by character below.
  std::snprintf(buffer, sizeof buffer, "%g", value);
  const std::string text(buffer);
  if (NewRun(std::u16string(text.begin(), text.end()), row) == nullptr) return fail();
  if (tokenClass == kTokenAngleConstant && BuildUnitText(w.context.sketch, 1, 0, row) == nullptr)
    return fail();
  if (tokenClass == kTokenLengthConstant && BuildUnitText(w.context.sketch, 0, 1, row) == nullptr)
    return fail();
  (void)w;
  if (negative != nullptr) *negative = value < 0;
  return row;
}

TextNode* OperatorText(const Walk& w, uint16_t token, int32_t last, int32_t depth, bool* negative) {
  const int32_t index = TokenIndex(token);
  const uint16_t* t = w.e.tokens;
  if (index == kOpNegate) {
    TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
    if (row == nullptr || NewSymbolNode(row, kSymbolMinus) == nullptr) {
      FreeTextNode(row);
      return nullptr;
    }
    bool inner = false;
    TextNode* operand = Build(w, last - 1, depth, &inner);
    if (operand == nullptr) {
      FreeTextNode(row);
      return nullptr;
    }
    // `inner` catches what precedence does not: negating the constant -3 gives −(−3) rather than
    // two minus signs in a row.
    if (NeedsParentheses(t[last - 1], token, 1) || inner) operand = Parenthesize(operand, depth);
    if (operand == nullptr) {
      FreeTextNode(row);
      return nullptr;
    }
    AppendTextNode(operand, row);
    if (negative != nullptr) *negative = true;
    return row;
  }
  if (index == kOpParenMarker) {
    // Typed parentheses are kept here. The negative flag stays false, as Build set it, because the
    // sign is now enclosed.
    return Parenthesize(Build(w, last - 1, depth, nullptr), depth);
  }
  if (index > kOpPower) return nullptr;
  const int32_t rightLast = last - 1;
  // The left operand ends just before the right one begins. For a b c * + with last = 4, the right
  // operand ends at 3 and spans 3 tokens, so the left one ends at 0.
  const int32_t rightSpan = ExpressionSpan(t, rightLast);
  const int32_t leftLast = rightLast - rightSpan;
  if (rightSpan <= 0 || leftLast < 0) return nullptr;
  // Stacked fractions are used only at depth 0; deeper divisions fall through to the row below
  // with the spelled operator. The bar already groups both parts, so each loses its outer typed
  // parentheses.
  if (index == kOpDivide && depth == 0) {
    TextNode* fraction = CreateTextNode(TextNodeKind::Fraction, nullptr, 0);
    if (fraction == nullptr) return nullptr;
    TextNode* top = Build(w, WithoutOuterParens(w.e, leftLast), depth, nullptr);
    TextNode* bottom =
        top != nullptr ? Build(w, WithoutOuterParens(w.e, rightLast), depth, nullptr) : nullptr;
    if (top == nullptr || bottom == nullptr) {
      FreeTextNode(top);
      FreeTextNode(fraction);
      return nullptr;
    }
    AppendTextNode(top, fraction);
    AppendTextNode(bottom, fraction);
    return fraction;
  }
  // At depth 0 exponents stay at 0 and can nest freely. Starting from depth 1, an exponent is
  // built at 2 and its own exponent at 3, where a further power falls through to the spelled row.
  if (index == kOpPower && depth <= 2) {
    TextNode* script = CreateTextNode(TextNodeKind::Superscript, nullptr, 0);
    if (script == nullptr) return nullptr;
    bool baseNegative = false;
    // The base keeps its typed parentheses because they show what is raised; the exponent drops
    // its outer pair since its raised position groups it.
    TextNode* base = Build(w, leftLast, depth, &baseNegative);
    TextNode* exponent = base != nullptr ? Build(w, WithoutOuterParens(w.e, rightLast),
                                                 depth > 0 ? depth + 1 : depth, nullptr)
                                         : nullptr;
    if (base == nullptr || exponent == nullptr) {
      FreeTextNode(base);
      FreeTextNode(script);
      return nullptr;
    }
    AppendTextNode(base, script);
    AppendTextNode(exponent, script);
    if (negative != nullptr) *negative = baseNegative;
    return script;
  }
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  bool leftNegative = false;
  TextNode* left = Operand(w, leftLast, depth, token, 0, &leftNegative);
  if (left == nullptr) {
    FreeTextNode(row);
    return nullptr;
  }
  // The left operand joins the row before the operator is made, so freeing the row on a later
  // failure releases everything built so far.
  AppendTextNode(left, row);
  bool ok = true;
  if (index == kOpMultiply) {
    ok = NewSymbolNode(row, kSymbolTimes) != nullptr;
  } else if (index == kOpSubtract) {
    ok = NewRun(u" ", row) != nullptr && NewSymbolNode(row, kSymbolMinus) != nullptr &&
         NewRun(u" ", row) != nullptr;
  } else {
    // Takes the remaining operators, including divisions and powers too deep for their own layout.
    // The closing 0 ends the string for NewRun.
    const char16_t op[4] = {u' ', kOperatorSpellings[index], u' ', 0};
    ok = NewRun(op, row) != nullptr;
  }
  TextNode* right = ok ? Operand(w, rightLast, depth, token, 1, nullptr) : nullptr;
  if (right == nullptr) {
    FreeTextNode(row);
    return nullptr;
  }
  AppendTextNode(right, row);
  // Only the left operand can put a minus at the front of the row, so the right operand's flag is
  // not requested.
  if (negative != nullptr) *negative = leftNegative;
  return row;
}

TextNode* FunctionText(const Walk& w, uint16_t token, int32_t last, int32_t depth) {
  const int32_t index = TokenIndex(token);
  // The radical sign, the bars or the parentheses added below already enclose the argument, so
  // keeping the typed pair would double it.
  const int32_t argLast = WithoutOuterParens(w.e, last - 1);
  // From depth 3 on, a square root is written as a word with its argument in parentheses.
  if (index == kFnSqrt && depth < 3) {
    TextNode* radical = CreateTextNode(TextNodeKind::Radical, nullptr, 0);
    TextNode* arg = radical != nullptr ? Build(w, argLast, depth, nullptr) : nullptr;
    if (arg == nullptr) {
      FreeTextNode(radical);
      return nullptr;
    }
    AppendTextNode(arg, radical);
    return radical;
  }
  if (index == kFnAbs) {
    TextNode* bars = CreateTextNode(TextNodeKind::Bars, nullptr, 0);
    TextNode* arg = bars != nullptr ? Build(w, argLast, depth, nullptr) : nullptr;
    if (arg == nullptr) {
      FreeTextNode(bars);
      return nullptr;
    }
    AppendTextNode(arg, bars);
    return bars;
  }
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  TextNode* name = nullptr;
  if (index == kFnSqrt) {
    name = NewRun(BuilderString(StringList::FunctionWord, 7), nullptr);
  } else {
    // Function indexes map to string entries by a fixed offset, index 2 reading entry 15, so the
    // function order and the string list must stay in step.
    name = NewTextFromTemplateString(index + 13, StringList::FunctionWord);
  }
  TextNode* arg =
      name != nullptr ? Parenthesize(Build(w, argLast, depth, nullptr), depth) : nullptr;
  // The argument needs no freeing here: it is built only after the name succeeded, and
  // Parenthesize frees it when it fails.
  if (name == nullptr || arg == nullptr) {
    FreeTextNode(name);
    FreeTextNode(row);
    return nullptr;
  }
  AppendTextNode(name, row);
  AppendTextNode(arg, row);
  return row;
}

TextNode* Build(const Walk& w, int32_t last, int32_t depth, bool* negative) {
  // Cleared first so that branches which never touch the flag, such as functions and value names,
  // report false.
  if (negative != nullptr) *negative = false;
  // This check lets callers pass last - 1 unchecked: an operator at index 0 with no operand asks
  // for -1 and gets null.
  if (w.e.tokens == nullptr || last < 0 || last >= w.e.tokenCount) return nullptr;
  const uint16_t token = w.e.tokens[last];
  const uint16_t index = TokenIndex(token);
  switch (TokenClass(token)) {
    case kTokenOperator:
      return OperatorText(w, token, last, depth, negative);
    case kTokenFunction:
      return FunctionText(w, token, last, depth);
    case kTokenFunctionCall: {
      TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
      TextNode* name = row != nullptr && w.context.name != nullptr
                           ? w.context.name(w.context.data, index)
                           : nullptr;
      TextNode* arg =
          name != nullptr
              ? Parenthesize(Build(w, WithoutOuterParens(w.e, last - 1), depth, nullptr), depth)
              : nullptr;
      if (arg == nullptr) {
        FreeTextNode(name);
        FreeTextNode(row);
        return nullptr;
      }
      AppendTextNode(name, row);
      AppendTextNode(arg, row);
      return row;
    }
    case kTokenValueRef: {
      TextNode* name = w.context.name != nullptr ? w.context.name(w.context.data, index) : nullptr;
      if (name == nullptr) return nullptr;
      const bool plain =
          w.context.plainName != nullptr && w.context.plainName(w.context.data, index);
      // A name that itself contains an operator is bracketed so it reads as one value: a name "a +
      // b" times 2 shows as (a + b)×2. The plainName callback can exempt a name.
      if (!plain && TextHasOperator(name) != 0) return Parenthesize(name, depth);
      return name;
    }
    case kTokenConstant:
      // When the context names a variable, constant 0 stands for it and its stored value is not
      // read; otherwise it prints like any other constant.
      if (index == 0 && !w.context.variable.empty()) {
        return ItalicizeIfPreferred(w.context.sketch, NewRun(w.context.variable, nullptr));
      }
      [[fallthrough]];
    case kTokenAngleConstant:
    case kTokenLengthConstant: {
      if (w.e.constants == nullptr || index >= w.e.constantCount) return nullptr;
      return NumberText(w, w.e.constants[index], TokenClass(token), negative);
    }
    default:
      return nullptr;
  }
}

}  // namespace

TextNode* ExpressionToText(const Expression& expression, int32_t last, TextNode* parent,
                           uint16_t parentOp, int32_t side, bool* negative,
                           const ExpressionTextContext& context) {
  const Walk w{expression, context};
  // The starting depth comes from the current name nesting, not from the caller, so the same
  // expression may be a stacked fraction at depth 0 and a flat row inside a name.
  TextNode* node = Operand(w, last, NameNestingDepth(), parentOp, side, negative);
  // The parent takes ownership here; the returned pointer then only refers to its child and must
  // not be freed separately.
  if (node != nullptr && parent != nullptr) AppendTextNode(node, parent);
  return node;
}

TextNode* BuildExpressionText(const Expression& expression, TextNode* parent,
                              const ExpressionTextContext& context) {
  if (expression.tokens == nullptr || expression.tokenCount <= 0) return nullptr;
  // The last postfix token is the root of the whole expression. The tree is built without a parent
  // because normalising may return a different node, and only that result is attached.
  TextNode* node =
      ExpressionToText(expression, expression.tokenCount - 1, nullptr, 0, 0, nullptr, context);
  if (node == nullptr) return nullptr;
  TextNode* normal = NormalizeText(node, nullptr);
  if (normal != nullptr && parent != nullptr) AppendTextNode(normal, parent);
  return normal;
}

}  // namespace vel
