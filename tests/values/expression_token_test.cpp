/*
 * Pins down the token layer: numeric values and spellings of tokens, extent and order of postfix
 * subexpressions, and the byte form of sources. Infix input comes from Tokens and postfix input
 * from the local Postfix, so expected results are compared as token vectors or plain numbers.
 * Sources filled by the read functions are plain structs, which the tests free by hand, while
 * OwnedSource frees itself. Allocation failures are confined to small blocks, so that the state
 * left behind can be checked afterwards.
 */
#include "values/expression_token.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "expression_test_support.h"
#include "fakes/failing_allocator.h"

namespace vel {
namespace {

using testing_support::OwnedSource;
using testing_support::Tokens;

TEST(ExpressionTokenTables, RowCountsOfTheSpellings) {
  EXPECT_EQ(std::size(kFunctionNames), 13u);
  EXPECT_EQ(std::u16string(kOperatorSpellings).size(), 6u);
  EXPECT_EQ(std::u16string(kLiteralSpellings).size(), 15u);
  EXPECT_EQ(std::size(kAngleMarkSpellings), 3u);
  EXPECT_EQ(std::size(kLengthMarkSpellings), 3u);
  EXPECT_EQ(std::size(kVariableNames), 4u);
  EXPECT_EQ(std::size(kDependentNames), 4u);
  // Rows are found by function number. Trunc is number 12, the last of the 13 rows, so a row lost
  // or added before it shows up here.
  EXPECT_EQ(std::u16string(kFunctionNames[kFnArcsin]), u"Arcsin");
  EXPECT_EQ(std::u16string(kFunctionNames[kFnTrunc]), u"trunc");
  EXPECT_EQ(kLiteralSpellings[kTokenPi], u'π');
}

// The numbers are written out because tokens are stored in records by value, so changing one would
// change the meaning of stored data. For example, 0x6123 is value reference 0x123, and 0x200c is
// function 12.
TEST(ExpressionTokenTables, ClassAndIndexSplit) {
  EXPECT_EQ(TokenClass(0x6123), kTokenValueRef);
  EXPECT_EQ(TokenIndex(0x6123), 0x123);
  EXPECT_EQ(kTokenNegate, 0x1005);
  EXPECT_EQ(FunctionToken(kFnTrunc), 0x200c);
  EXPECT_EQ(kTokenInchMark, 0x202);
}

TEST(ExpressionTokenSpelling, EachTokenAsTyped) {
  struct Row {
    uint16_t token;
    int32_t kind;
    std::u16string text;
  };
  // Spelling cannot be reversed in general: both degree marks give the same sign. Function
  // spellings carry the parenthesis that is part of their token. The parenthesis marker, the
  // derivative, value references and the unassigned 0x0103 give empty text.
  const Row rows[] = {
      {7, kExprCalculation, u"7"},
      {kTokenOpenParen, kExprCalculation, u"("},
      {kTokenCloseParen, kExprCalculation, u")"},
      {kTokenPi, kExprCalculation, u"π"},
      {kTokenE, kExprCalculation, u"e"},
      // The variable has no entry of its own: its name comes from the kind.
      {kTokenVariable, kExprYOfX, u"x"},
      {kTokenVariable, kExprXOfY, u"y"},
      {kTokenVariable, kExprROfTheta, u"θ"},
      {kTokenVariable, kExprThetaOfR, u"r"},
      {kTokenVariable, kExprCalculation, u""},
      {kTokenRadianMark, kExprCalculation, u"弧度"},
      {kTokenDegreeMark, kExprCalculation, u"°"},
      {kTokenDirectedDegreeMark, kExprCalculation, u"°"},
      {kTokenPixelMark, kExprCalculation, u"像素"},
      {kTokenCentimetreMark, kExprCalculation, u"厘米"},
      {kTokenInchMark, kExprCalculation, u"英寸"},
      {kTokenAdd, kExprCalculation, u"+"},
      {kTokenPower, kExprCalculation, u"^"},
      {kTokenNegate, kExprCalculation, u"-"},
      {kTokenParenMarker, kExprCalculation, u""},
      {FunctionToken(kFnSqrt), kExprCalculation, u"sqrt("},
      {FunctionToken(kFnArctan), kExprCalculation, u"Arctan("},
      {FunctionToken(kFnDerivative), kExprCalculation, u""},
      {kTokenValueRef | 2, kExprCalculation, u""},
      {0x0103, kExprCalculation, u""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(TokenSpelling(r.token, r.kind), r.text) << std::hex << r.token;
  }
}

TEST(ExpressionTokenSpelling, DecimalPointFollowsTheLocale) {
  // The separator is shared state, so it is put back before the test ends. The check in between is
  // non-fatal, which means a mismatch cannot skip the restoring call.
  const char16_t saved = DecimalSeparator();
  SetDecimalSeparator(u',');
  EXPECT_EQ(TokenSpelling(kTokenDecimalPoint, kExprCalculation), u",");
  SetDecimalSeparator(saved);
  EXPECT_EQ(TokenSpelling(kTokenDecimalPoint, kExprCalculation), std::u16string(1, saved));
}

// Postfix runs: c constant, + - * / ^ binary, n negation, m marker,
// f function, k call, E end marker.
std::vector<uint16_t> Postfix(const std::string& text) {
  std::vector<uint16_t> out;
  for (char c : text) {
    switch (c) {
      case 'c':
        out.push_back(kTokenConstant);
        break;
      // A second constant, with index 1, so that comparisons have a token that ranks above c.
      case 'd':
        out.push_back(kTokenConstant | 1);
        break;
      case 'r':
        out.push_back(kTokenValueRef);
        break;
      case '+':
        out.push_back(kTokenAdd);
        break;
      case '*':
        out.push_back(kTokenMultiply);
        break;
      case '^':
        out.push_back(kTokenPower);
        break;
      case 'n':
        out.push_back(kTokenNegate);
        break;
      case 'm':
        out.push_back(kTokenParenMarker);
        break;
      case 'f':
        out.push_back(FunctionToken(kFnSin));
        break;
      case 'k':
        out.push_back(kTokenFunctionCall);
        break;
      case 'E':
        out.push_back(kTokenEnd);
        break;
      default:
        // The unknown character adds no token, and reading goes on with the next one.
        ADD_FAILURE() << "bad postfix notation " << c;
    }
  }
  return out;
}

TEST(ExpressionTokenSpan, CountsTheTokensOfTheSubexpression) {
  struct Row {
    const char* postfix;
    int32_t last;
    int32_t span;
  };
  // A span is the last token plus the spans of its operands. In "ccc*+" the product at 3 covers 1
  // to 3, so its span is 3; the sum at 4 adds itself and the first constant, giving 5. Negation,
  // functions, calls and the marker take one operand. "c+" lacks its left operand, so the result
  // is 0 rather than a partial length.
  const Row rows[] = {
      {"c", 0, 1},       {"cc+", 2, 3}, {"cn", 1, 2}, {"cc+", 1, 1},  {"ccc*+", 4, 5},
      {"ccc*+", 3, 3},   {"cfm", 2, 3}, {"ck", 1, 2}, {"cc^n", 3, 4}, {"rc+cc^*", 6, 7},
      {"cc+cc+*", 5, 3}, {"+", 0, 0},   {"c+", 1, 0}, {"E", 0, 1},  // indexes above 6 remove one
  };
  for (const Row& r : rows) {
    const std::vector<uint16_t> t = Postfix(r.postfix);
    EXPECT_EQ(ExpressionSpan(t.data(), r.last), r.span) << r.postfix << " at " << r.last;
  }
  // No array, or a position before its start, also gives 0.
  EXPECT_EQ(ExpressionSpan(nullptr, 0), 0);
  const std::vector<uint16_t> t = Postfix("c");
  EXPECT_EQ(ExpressionSpan(t.data(), -1), 0);
}

TEST(ExpressionTokenSpan, ComparesShorterFirstThenTokensFromTheEnd) {
  // Positions: c0 d1 +2, c3 c4 +5, c6 n7, d8. In the last check below only three tokens exist up
  // to position 2, so the given length 50 counts as 3 and ties with the other 3.
  const std::vector<uint16_t> t = Postfix("cd+cc+cnd");
  // "c d +" (0..2) against "c c +" (3..5): equal length, then from the end:
  // + = +, d > c.
  EXPECT_EQ(CompareExpressionSpans(t.data(), 2, t.data(), 5), 1);
  // Swapping the sides must flip the sign, as a sort order requires.
  EXPECT_EQ(CompareExpressionSpans(t.data(), 5, t.data(), 2), -1);
  // Shorter first: "c n" (6..7) before "c c +".
  EXPECT_EQ(CompareExpressionSpans(t.data(), 7, t.data(), 5), -1);
  EXPECT_EQ(CompareExpressionSpans(t.data(), 5, t.data(), 7), 1);
  // Equal subexpressions have no order.
  const std::vector<uint16_t> u = Postfix("cc+");
  // The two sides may lie in different arrays; only the tokens count.
  EXPECT_EQ(CompareExpressionSpans(t.data(), 5, u.data(), 2), 0);
  // Given lengths are used as they are: single tokens d and c.
  EXPECT_EQ(CompareExpressionSpans(t.data(), 8, t.data(), 6, 1, 1), 1);
  // A length beyond the start of the array is cut, not read past.
  EXPECT_EQ(CompareExpressionSpans(u.data(), 2, u.data(), 2, 50, 3), 0);
}

TEST(ExpressionTokenSpan, NegationTokensBecomeMinus) {
  std::vector<uint16_t> t = {kTokenNegate, 3, kTokenAdd, kTokenNegate, kTokenMinus};
  // Works in place. The result is the number of tokens passed in, not the two that were replaced.
  EXPECT_EQ(ReplaceNegationTokens(t.data(), 5), 5);
  EXPECT_EQ(t, (std::vector<uint16_t>{kTokenMinus, 3, kTokenAdd, kTokenMinus, kTokenMinus}));
}

TEST(ExpressionTokenSource, SetCopiesAndFailureKeepsTheOldTokens) {
  OwnedSource source(kExprCalculation, Tokens("1+2"));
  const std::vector<uint16_t> other = Tokens("3");
  // Starts as true, so the false checked below can only come from the call.
  bool done = true;
  {
    fakes::FailingAllocator failing(0);
    done = SetExpressionSourceTokens(&source, other.data(), 1);
  }
  EXPECT_FALSE(done);
  EXPECT_EQ(source.Vector(), Tokens("1+2"));
  EXPECT_FALSE(SetExpressionSourceTokens(&source, other.data(), -1));
  ASSERT_TRUE(SetExpressionSourceTokens(&source, other.data(), 1));
  EXPECT_EQ(source.Vector(), other);
  // Null with count 0 is the way to empty a source, and it leaves no array behind.
  ASSERT_TRUE(SetExpressionSourceTokens(&source, nullptr, 0));
  EXPECT_EQ(source.count, 0);
  EXPECT_EQ(source.tokens, nullptr);
}

TEST(ExpressionTokenRecord, BareFormRoundTripsWithNegationAsMinus) {
  OwnedSource source(kExprROfTheta, Tokens("~2+sin(x)"));
  std::vector<uint8_t> bytes(static_cast<size_t>(BareExpressionSourceSize(source)));
  // Two bytes of count, two of kind, then two per token. The six tokens are ~, 2, +, sin(, x and
  // ), which makes 16 bytes.
  ASSERT_EQ(bytes.size(), 4u + 2u * 6u);
  ASSERT_EQ(WriteBareExpressionSource(source, bytes.data(), static_cast<int32_t>(bytes.size())),
            kStatusOk);
  EXPECT_EQ(bytes[0], 6);
  EXPECT_EQ(bytes[2], kExprROfTheta);
  EXPECT_EQ(bytes[4], 0x01);  // minus, low byte first
  EXPECT_EQ(bytes[5], 0x10);

  ExpressionSource read;
  int32_t used = 0;
  ASSERT_EQ(
      ReadBareExpressionSource(bytes.data(), static_cast<int32_t>(bytes.size()), &read, &used),
      kStatusOk);
  EXPECT_EQ(used, 16);
  EXPECT_EQ(read.kind, kExprROfTheta);
  // The record does not keep the difference between negation and minus: ~ (0x1005) was written as
  // 0x1001, so the text to compare with starts with "-2".
  EXPECT_EQ(std::vector<uint16_t>(read.tokens, read.tokens + read.count), Tokens("-2+sin(x)"));
  FreeExpressionSource(&read);

  // One byte less than the 16 needed is refused.
  EXPECT_EQ(WriteBareExpressionSource(source, bytes.data(), 15), kStatusMalformed);
}

TEST(ExpressionTokenRecord, CountIsCheckedAgainstTheBytesGiven) {
  // Count 3 but room for two tokens only.
  const uint8_t shortRecord[] = {3, 0, 4, 0, 1, 0, 2, 0};
  ExpressionSource out;
  // Starts at -1 to show that a failed read sets it to 0. Three tokens would need 4 + 2 * 3 = 10
  // bytes, and only 8 are given.
  int32_t used = -1;
  EXPECT_EQ(ReadBareExpressionSource(shortRecord, sizeof(shortRecord), &out, &used),
            kStatusMalformed);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(out.tokens, nullptr);
  // Three bytes cannot hold even the four-byte header.
  EXPECT_EQ(ReadBareExpressionSource(shortRecord, 3, &out, &used), kStatusMalformed);
  EXPECT_EQ(ReadBareExpressionSource(nullptr, 8, &out, &used), kStatusMalformed);
  // Kinds of 6 and more are not in this version; 5 passes the record check.
  const uint8_t kindSix[] = {1, 0, 6, 0, 1, 0};
  EXPECT_EQ(ReadBareExpressionSource(kindSix, sizeof(kindSix), &out, &used), kStatusNotInVersion);
  const uint8_t kindFive[] = {1, 0, 5, 0, 1, 0, 0xff};
  EXPECT_EQ(ReadBareExpressionSource(kindFive, sizeof(kindFive), &out, &used), kStatusOk);
  // The seventh byte, 0xff, is not part of the record; used tells a caller where the next data
  // begins.
  EXPECT_EQ(used, 6);
  FreeExpressionSource(&out);
  // An empty source is a valid record.
  const uint8_t empty[] = {0, 0, 4, 0};
  ASSERT_EQ(ReadBareExpressionSource(empty, 4, &out, &used), kStatusOk);
  EXPECT_EQ(out.count, 0);
  EXPECT_EQ(out.tokens, nullptr);
}

TEST(ExpressionTokenRecord, TokenArrayOfAClassRecord) {
  // There is no header here: the caller supplies the count and sets the kind beforehand, which the
  // read keeps. The pairs are 0x1002, multiply, and 0x000b, open parenthesis; the fifth byte is
  // left over.
  const uint8_t bytes[] = {0x02, 0x10, 0x0b, 0x00, 0x05};
  ExpressionSource out;
  out.kind = kExprCalculation;
  // Two tokens need four bytes, so three are too few.
  EXPECT_EQ(ReadExpressionTokens(bytes, 3, 2, &out), kStatusMalformed);
  EXPECT_EQ(ReadExpressionTokens(bytes, 5, -1, &out), kStatusMalformed);
  ASSERT_EQ(ReadExpressionTokens(bytes, 5, 2, &out), kStatusOk);
  EXPECT_EQ(out.count, 2);
  EXPECT_EQ(out.tokens[0], kTokenMultiply);
  EXPECT_EQ(out.tokens[1], kTokenOpenParen);
  EXPECT_EQ(out.kind, kExprCalculation);
  {
    fakes::FailingAllocator failing(0);
    EXPECT_EQ(ReadExpressionTokens(bytes, 5, 1, &out), kStatusOutOfMemory);
  }
  // The count is still 2, not the 1 requested, so a failed allocation leaves the earlier tokens in
  // place.
  EXPECT_EQ(out.count, 2);
  FreeExpressionSource(&out);
}

}  // namespace
}  // namespace vel
