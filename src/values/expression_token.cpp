/*
 * Copies, measures, orders, spells and stores expressions held as runs of 16-bit tokens. Functions
 * that replace a source's tokens build the new array first and free the old one only once nothing
 * can fail any more, so a failed call leaves the record unchanged. The postfix walks run backwards
 * from a subexpression's last token, because that token tells how many operands must precede it.
 * The stored form is little-endian whatever the machine's own byte order.
 */
#include "values/expression_token.h"

#include <cstring>

#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

char16_t g_decimalSeparator = u'.';

// A fresh token array of `count` tokens read little-endian; null when memory
// runs out (and for count 0, which needs no array).
uint16_t* TokensFromBytes(const uint8_t* bytes, int32_t count) {
  if (count <= 0) return nullptr;
  auto* tokens =
      static_cast<uint16_t*>(AllocWithReserve(static_cast<size_t>(count) * sizeof(uint16_t), 0));
  if (tokens == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) tokens[i] = le::Get16(bytes + 2 * static_cast<size_t>(i));
  return tokens;
}

}  // namespace

bool SetExpressionSourceTokens(ExpressionSource* source, const uint16_t* tokens, int32_t count) {
  if (source == nullptr || count < 0 || (count > 0 && tokens == nullptr)) return false;
  uint16_t* copy = nullptr;
  if (count > 0) {
    copy =
        static_cast<uint16_t*>(AllocWithReserve(static_cast<size_t>(count) * sizeof(uint16_t), 0));
    if (copy == nullptr) return false;
    std::memcpy(copy, tokens, static_cast<size_t>(count) * sizeof(uint16_t));
  }
  // The old array goes only after the copy is made, so `tokens` may point into the source's own
  // array. With a count of 0 the source ends up with a null array.
  FreeMemory(source->tokens);
  source->tokens = copy;
  source->count = count;
  return true;
}

void FreeExpressionSource(ExpressionSource* source) {
  if (source == nullptr) return;
  FreeMemory(source->tokens);
  source->tokens = nullptr;
  source->count = 0;
}

int32_t ExpressionSpan(const uint16_t* tokens, int32_t last) {
  if (tokens == nullptr || last < 0) return 0;
  // `missing` counts the operands still to be found to the left. For the run constant, constant,
  // add it goes from 1 to 2 at the add, then to 1 and 0 at the constants, and the span is 3.
  int32_t missing = 1;
  for (int32_t i = last; i >= 0; --i) {
    const uint16_t token = tokens[i];
    switch (TokenClass(token)) {
      case kTokenOperator: {
        const uint16_t index = TokenIndex(token);
        // A binary operator fills one open operand but needs two, a net gain of one. Negation and
        // the parenthesis marker take one and give one, so they leave the count alone, as
        // functions and calls do.
        if (index <= kOpPower) {
          ++missing;
        } else if (index > kOpParenMarker) {
          --missing;
        }
        break;
      }
      case kTokenFunction:
      case kTokenFunctionCall:
        break;
      default:
        --missing;
        break;
    }
    if (missing == 0) return last - i + 1;
  }
  return 0;
}

int32_t CompareExpressionSpans(const uint16_t* a, int32_t lastA, const uint16_t* b, int32_t lastB,
                               int32_t lengthA, int32_t lengthB) {
  if (a == nullptr || b == nullptr || lastA < 0 || lastB < 0) return 0;
  if (lengthA <= 0) lengthA = ExpressionSpan(a, lastA);
  if (lengthB <= 0) lengthB = ExpressionSpan(b, lastB);
  // A given length may reach past the start of its array; the cut keeps lastA - k from going below
  // 0 in the loop.
  if (lengthA > lastA + 1) lengthA = lastA + 1;
  if (lengthB > lastB + 1) lengthB = lastB + 1;
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  for (int32_t k = 0; k < lengthA; ++k) {
    const uint16_t ta = a[lastA - k];
    const uint16_t tb = b[lastB - k];
    if (ta != tb) return ta < tb ? -1 : 1;
  }
  return 0;
}

int32_t ReplaceNegationTokens(uint16_t* tokens, int32_t count) {
  if (tokens == nullptr) return count;
  for (int32_t i = 0; i < count; ++i) {
    if (tokens[i] == kTokenNegate) tokens[i] = kTokenMinus;
  }
  return count;
}

char16_t DecimalSeparator() {
  return g_decimalSeparator;
}

void SetDecimalSeparator(char16_t separator) {
  g_decimalSeparator = separator;
}

std::u16string TokenSpelling(uint16_t token, int32_t kind) {
  const uint16_t index = TokenIndex(token);
  switch (TokenClass(token)) {
    case kTokenLiteral:
      // The point is caught before the literal table, whose own entry is a fixed dot, so that the
      // locale's separator is used.
      if (token == kTokenDecimalPoint) return std::u16string(1, g_decimalSeparator);
      if (token == kTokenVariable) {
        return IsFunctionKind(kind) ? std::u16string(kVariableNames[kind]) : std::u16string();
      }
      if (token < kTokenVariable) return std::u16string(1, kLiteralSpellings[token]);
      if (IsAngleMark(token)) return kAngleMarkSpellings[token - kTokenRadianMark];
      if (IsLengthMark(token)) return kLengthMarkSpellings[token - kTokenPixelMark];
      return {};
    case kTokenOperator:
      if (index <= kOpNegate) return std::u16string(1, kOperatorSpellings[index]);
      return {};
    case kTokenFunction:
      if (index < kNamedFunctionCount) return std::u16string(kFunctionNames[index]) + u"(";
      return {};
    default:
      return {};
  }
}

Status ReadBareExpressionSource(const uint8_t* bytes, int32_t size, ExpressionSource* out,
                                int32_t* used) {
  if (used != nullptr) *used = 0;
  if (bytes == nullptr || out == nullptr || size < 4) return kStatusMalformed;
  const int32_t count = le::Get16(bytes);
  const int32_t kind = le::Get16(bytes + 2);
  // The size is at least 4 here, so the subtraction cannot go negative. A count of 3 needs 6 bytes
  // after the header, 10 in all.
  if (size - 4 < 2 * count) return kStatusMalformed;
  if (kind >= 6) return kStatusNotInVersion;
  uint16_t* tokens = TokensFromBytes(bytes + 4, count);
  if (count > 0 && tokens == nullptr) return kStatusOutOfMemory;
  FreeMemory(out->tokens);
  out->tokens = tokens;
  out->count = count;
  out->kind = kind;
  if (used != nullptr) *used = 4 + 2 * count;
  return kStatusOk;
}

int32_t BareExpressionSourceSize(const ExpressionSource& source) {
  return 4 + 2 * (source.count > 0 ? source.count : 0);
}

Status WriteBareExpressionSource(const ExpressionSource& source, uint8_t* bytes, int32_t size) {
  // The range checks come first because the casts below would silently keep only the low 16 bits
  // of a larger count or kind.
  if (bytes == nullptr || source.count < 0 || source.count > 0xffff || source.kind < 0 ||
      source.kind > 0xffff || (source.count > 0 && source.tokens == nullptr)) {
    return kStatusMalformed;
  }
  if (size < BareExpressionSourceSize(source)) return kStatusMalformed;
  le::Put16(bytes, static_cast<uint16_t>(source.count));
  le::Put16(bytes + 2, static_cast<uint16_t>(source.kind));
  for (int32_t i = 0; i < source.count; ++i) {
    const uint16_t token = source.tokens[i] == kTokenNegate ? kTokenMinus : source.tokens[i];
    le::Put16(bytes + 4 + 2 * static_cast<size_t>(i), token);
  }
  return kStatusOk;
}

Status ReadExpressionTokens(const uint8_t* bytes, int32_t size, int32_t count,
                            ExpressionSource* out) {
  if (out == nullptr || count < 0 || size < 0 || (count > 0 && bytes == nullptr)) {
    return kStatusMalformed;
  }
  // Halving the size instead of doubling the count avoids overflow for large counts; 7 bytes hold
  // 3 tokens, the odd byte being ignored.
  if (size / 2 < count) return kStatusMalformed;
  uint16_t* tokens = TokensFromBytes(bytes, count);
  if (count > 0 && tokens == nullptr) return kStatusOutOfMemory;
  FreeMemory(out->tokens);
  out->tokens = tokens;
  out->count = count;
  return kStatusOk;
}

}  // namespace vel
