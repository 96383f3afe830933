/*
 * Pins down the small text pieces of the web export grammar: written operators, colour words,
 * numbers and escaped text. Nearly all checks walk a table of inputs with the exact output
 * expected. WrittenOperator and ColorWord return their result, while the Append functions add to a
 * string the caller owns, so their table loops start each case with an empty one.
 */
#include "web_export/grammar_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace vel {
namespace {

struct OperatorCase {
  uint16_t token;
  const char* written;
};

// A function's written form is "@" and four characters, with short names padded by underscores:
// "@ln__" beside "@sqrt".
TEST(GrammarText, EveryOperatorAndFunctionHasItsWrittenForm) {
  const OperatorCase cases[] = {
      {0x1000, "+"},     {0x1001, "-"},     {0x1002, "*"},     {0x1003, "/"},     {0x1004, "^"},
      {0x1005, "!"},     {0x2000, "@sin_"}, {0x2001, "@cos_"}, {0x2002, "@tan_"}, {0x2003, "@asin"},
      {0x2004, "@acos"}, {0x2005, "@atan"}, {0x2006, "@abs_"}, {0x2007, "@sqrt"}, {0x2008, "@ln__"},
      {0x2009, "@log_"}, {0x200A, "@sgn_"}, {0x200B, "@rond"}, {0x200C, "@trnc"},
  };
  for (const OperatorCase& c : cases) {
    const char* written = WrittenOperator(c.token);
    ASSERT_NE(written, nullptr) << std::hex << c.token;
    EXPECT_STREQ(written, c.written) << std::hex << c.token;
  }
}

TEST(GrammarText, TokensWithoutAWrittenFormGiveNone) {
  // The parenthesis marker, the derivative, constants and references.
  for (uint16_t token : {0x1006, 0x1007, 0x200D, 0x3000, 0x6000, 0x7000, 0x0001}) {
    EXPECT_EQ(WrittenOperator(token), nullptr) << std::hex << token;
  }
}

// Red sits in the low byte and blue in the third: Rgb(255, 128, 0) is 0x0080FF.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | g << 8 | b << 16;
}

// One level off a named colour is enough to get the numeric form: 254,0,0 is not red.
TEST(GrammarText, ColoursByNameOnlyOnAnExactMatch) {
  const struct {
    uint32_t color;
    const char* word;
  } cases[] = {
      {Rgb(0, 0, 0), "black"},
      {Rgb(255, 0, 0), "red"},
      {Rgb(255, 255, 0), "yellow"},
      {Rgb(0, 0, 255), "blue"},
      {Rgb(255, 255, 255), "white"},
      {Rgb(255, 0, 255), "magenta"},
      {Rgb(0, 255, 255), "cyan"},
      {Rgb(0, 255, 0), "green"},
      {Rgb(255, 128, 0), "color(255,128,0)"},
      {Rgb(254, 0, 0), "color(254,0,0)"},
      {Rgb(0, 0, 1), "color(0,0,1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorWord(c.color), c.word) << std::hex << c.color;
  // The byte above blue is no part of the colour.
  EXPECT_EQ(ColorWord(0xFF0000FFu), "red");
}

TEST(GrammarText, NumbersAsPercentGWithAPointWhateverTheLocale) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {3.2, "3.2"},       {-2.5, "-2.5"},     {0.0, "0"},
      {100.0, "100"},     {1e6, "1e+06"},     {1234567.0, "1.23457e+06"},
      {0.0001, "0.0001"}, {0.00001, "1e-05"}, {1.0 / 3.0, "0.333333"},
      {-0.5, "-0.5"},
  };
  // A locale with a decimal comma must not leak into the page.
  const char* changed = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const auto& c : cases) {
    std::string out;
    AppendGrammarNumber(c.value, &out);
    EXPECT_EQ(out, c.text) << c.value;
  }
  // setlocale returns null when the locale is not installed; then nothing was changed and there is
  // nothing to put back.
  if (changed != nullptr) std::setlocale(LC_NUMERIC, "C");
  std::string integers;
  // Both calls write to the same string, so "-42" and "0" run together: the function appends and
  // adds no separator.
  AppendGrammarInteger(-42, &integers);
  AppendGrammarInteger(0, &integers);
  EXPECT_EQ(integers, "-420");
}

// A double quote comes out as four apostrophes and a semicolon as a colon, yet the semicolon that
// ends "&amp;" must survive, so the replacement may not run over entities already written.
TEST(GrammarText, EscapedTextDoublesApostrophesAndKeepsTheAttributeIntact) {
  const struct {
    std::u16string text;
    std::string escaped;
  } cases[] = {
      {u"AB", "AB"},
      {u"it's", "it''s"},
      {u"say \"hi\"", "say ''''hi''''"},
      {u"a;b", "a:b"},
      {u"R&D", "R&amp;D"},
      {u"角ABC",
       "\xE8\xA7\x92"
       "ABC"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendEscapedText(c.text, &out);
    EXPECT_EQ(out, c.escaped);
  }
}

}  // namespace
}  // namespace vel
