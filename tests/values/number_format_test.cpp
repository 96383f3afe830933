/*
 * Checks the conversion of numbers to text and back. FindPiFraction recognises simple multiples of
 * pi, FormatNumber writes a value into a buffer of limited size, and ParseNumberText evaluates a
 * short expression and reports its decimals. The fixture installs a shell whose decimal separator
 * a test can change, and holds a string catalogue that starts empty. Tests set either one before
 * the call that should see it.
 */
#include "values/number_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/constants.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "fakes/string_catalog_fake.h"

namespace vel {
namespace {

class SeparatorShell : public ShellServices {
 public:
  char16_t DecimalSeparator() override { return separator; }
  // Read again on each request, so a test can change it halfway.
  char16_t separator = u'.';
};

class NumberFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { ProgramModules().Service<ShellServices>().Install(&shell); }

  // The capacity includes the terminator, so 4 leaves room for three characters. The buffer is 16
  // units longer and filled with '#', which reveals a write past the capacity. A capacity of 0
  // can't be tested through this helper, as no terminator is written then.
  std::u16string Format(double x, int32_t decimals, int32_t capacity = 64) {
    std::vector<char16_t> buf(static_cast<size_t>(capacity) + 16, u'#');
    const int32_t n = FormatNumber(buf.data(), x, capacity, decimals);
    EXPECT_EQ(buf[static_cast<size_t>(n)], 0);
    // Nothing is written past the capacity.
    for (size_t i = static_cast<size_t>(capacity); i < buf.size(); ++i) EXPECT_EQ(buf[i], u'#');
    return std::u16string(buf.data(), static_cast<size_t>(n));
  }

  SeparatorShell shell;
  fakes::StringCatalogFake catalog;  // empty: the built-in vocabulary applies
};

TEST(NumberFormatPiFraction, ReducesMultiplesOfPiOverTwelve) {
  struct Case {
    double x;
    int32_t n, d;
    bool negative;
  };
  // Values are matched to twelfths of pi and reduced: -9 pi / 4 is 27 twelfths, which becomes 9/4
  // with the sign returned apart. The match has some tolerance, as 3.14159 counts as pi.
  const Case cases[] = {
      {kPi, 1, 1, false},
      {kPi / 2, 1, 2, false},
      {2 * kPi / 3, 2, 3, false},
      {3 * kPi / 4, 3, 4, false},
      {5 * kPi / 12, 5, 12, false},
      {kPi / 12, 1, 12, false},
      {kPi / 6, 1, 6, false},
      {kPi / 4, 1, 4, false},
      {kPi / 3, 1, 3, false},
      {-kPi / 3, 1, 3, true},
      {2 * kPi, 2, 1, false},
      {7 * kPi / 6, 7, 6, false},
      {11 * kPi / 12, 11, 12, false},
      {-9 * kPi / 4, 9, 4, true},
      {3.14159, 1, 1, false},
  };
  for (const Case& c : cases) {
    int32_t n = 0, d = 0;
    bool negative = false;
    ASSERT_TRUE(FindPiFraction(c.x, &n, &d, &negative)) << c.x;
    EXPECT_EQ(n, c.n) << c.x;
    EXPECT_EQ(d, c.d) << c.x;
    EXPECT_EQ(negative, c.negative) << c.x;
  }
}

TEST(NumberFormatPiFraction, RejectsWholeNumbersNearMissesAndNonFinite) {
  int32_t n = 0, d = 0;
  bool negative = false;
  // Half a twelfth (pi / 24) and an error of 0.001 are too far off, and 1e300 and 1e12 + 0.5 would
  // need numerators beyond int32_t.
  for (double x : {0.0, 2.0, -3.0, 1.0, 0.1, kPi + 0.001, kPi / 24, 1e300, -0.0,
                   std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), 1e12 + 0.5}) {
    EXPECT_FALSE(FindPiFraction(x, &n, &d, &negative)) << x;
  }
}

TEST_F(NumberFormatTest, PiForms) {
  EXPECT_EQ(Format(3.14159, 0), u"π");
  EXPECT_EQ(Format(-1.0472, 0), u"-π/3");
  EXPECT_EQ(Format(6.2832, 0), u"2π");
  // Asking for three decimals doesn't prevent the pi form.
  EXPECT_EQ(Format(5 * kPi / 12, 3), u"5π/12");
  EXPECT_EQ(Format(-3 * kPi / 4, 3), u"-3π/4");
  EXPECT_EQ(Format(0, 0), u"0");
  EXPECT_EQ(Format(2, 0), u"2");
}

TEST_F(NumberFormatTest, PiChunksThatDoNotFitAreLeftOut) {
  EXPECT_EQ(Format(-2 * kPi / 3, 0, 4), u"-2π");
  EXPECT_EQ(Format(-2 * kPi / 3, 0, 6), u"-2π/3");
  // The text is built from whole pieces. After "π/" one place is free, and since "12" needs two it
  // is dropped instead of being cut to a misleading "1".
  EXPECT_EQ(Format(kPi / 12, 0, 4), u"π/");
  EXPECT_EQ(Format(kPi / 12, 0, 1), u"");
}

TEST_F(NumberFormatTest, DecimalsAndTrimming) {
  struct Case {
    double x;
    int32_t decimals;
    const char16_t* text;
  };
  // Zero decimals means automatic: three places, or more for small values as noted below, with
  // trailing zeros removed. So 0.99996 rounds to 1.000 and shows as "1". From 1 to 9 the count is
  // exact and zeros stay. Values outside 0 to 9 act like automatic.
  const Case cases[] = {
      {1.5, 0, u"1.5"},
      {2, 2, u"2.00"},
      {0.004, 4, u"0.0040"},
      {0.004, 0, u"0.004"},
      {0.0004, 0, u"0.0004"},       // five decimals below 0.001
      {0.00001234, 0, u"0.00001"},  // and no more
      {0.0095, 0, u"0.0095"},       // four decimals below 0.01
      {0.01, 0, u"0.01"},
      {12.3456, 0, u"12.346"},
      {0.99996, 0, u"1"},  // rounds up to a whole number
      {2.0006, 3, u"2.001"},
      {1.0 / 3, 9, u"0.333333333"},
      {1.0 / 3, 10, u"0.333"},  // ten decimals or more are not honoured
      {1.0 / 3, -1, u"0.333"},
      {2, -1, u"2"},
      {-12.5, 0, u"-12.5"},
      {-12.5, 4, u"-12.5000"},
      {1234567, 0, u"1234567"},
      {100, 1, u"100.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
}

TEST_F(NumberFormatTest, NegativeZeroShowsWithoutSign) {
  EXPECT_EQ(Format(-0.0, 0), u"0");
  EXPECT_EQ(Format(-0.0, 2), u"0.00");
  EXPECT_EQ(Format(-1e-9, 0), u"0");
  EXPECT_EQ(Format(-1e-9, 3), u"0.000");
  // Five places apply here, so the value rounds to a nonzero digit and keeps its sign.
  EXPECT_EQ(Format(-0.000006, 0), u"-0.00001");
}

TEST_F(NumberFormatTest, NonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Format(inf, 2), u"inf");
  EXPECT_EQ(Format(-inf, 2), u"-inf");
  EXPECT_EQ(Format(std::numeric_limits<double>::quiet_NaN(), 2), u"nan");
  EXPECT_EQ(Format(-std::numeric_limits<double>::quiet_NaN(), 2), u"nan");
  // These words are cut like other text: a capacity of 3 holds two characters and the terminator.
  EXPECT_EQ(Format(-inf, 0, 3), u"-i");
}

TEST_F(NumberFormatTest, GeneralFormatWhenFixedDoesNotFit) {
  // 7 integer digits + 2 + 3 decimals reach a capacity of 10.
  EXPECT_EQ(Format(1234567, 0, 10), u"1.23e+06");
  // The same sum of 12 no longer exceeds the capacity, so the plain digits are used.
  EXPECT_EQ(Format(1234567, 0, 12), u"1234567");
  // Trailing zeros of the mantissa go, the exponent's zeros stay.
  EXPECT_EQ(Format(1e20, 0, 10), u"1e+20");
  EXPECT_EQ(Format(1e20, 2, 10), u"1.00e+20");
  EXPECT_EQ(Format(-1e300, 0, 10), u"-1e+300");
  // The largest double has 309 integer digits, too many for 64. Its mantissa rounds to 1.80 and
  // loses the zero. With a capacity of 400 all digits are written.
  EXPECT_EQ(Format(std::numeric_limits<double>::max(), 0, 64), u"1.8e+308");
  EXPECT_EQ(Format(std::numeric_limits<double>::max(), 0, 400).size(), 309u);
}

TEST_F(NumberFormatTest, TruncatesAtTheCapacity) {
  EXPECT_EQ(Format(12.5, 0, 4), u"12.");
  EXPECT_EQ(Format(12.5, 0, 1), u"");
  char16_t untouched = u'#';
  // With no room at all, not even a terminator is written, and a null buffer is accepted.
  EXPECT_EQ(FormatNumber(&untouched, 1.5, 0, 0), 0);
  EXPECT_EQ(untouched, u'#');
  EXPECT_EQ(FormatNumber(nullptr, 1.5, 10, 0), 0);
}

TEST_F(NumberFormatTest, ShowsTheLocaleSeparator) {
  shell.separator = u',';
  EXPECT_EQ(Format(1.5, 0), u"1,5");
  EXPECT_EQ(Format(2, 2), u"2,00");
  EXPECT_EQ(Format(1234567, 0, 10), u"1,23e+06");
  EXPECT_EQ(Format(3, 0), u"3");
}

struct ParseCase {
  const char16_t* text;
  double value;
  // The largest number of fraction digits typed in any operand, so 1.5+2.125 gives 3. A division
  // or a named constant turns it into -1. It follows the typed digits and not the result: 2^-3
  // gives 0 although the value is 0.125.
  int32_t decimals;
};

TEST_F(NumberFormatTest, ParsesNumbersAndSmallExpressions) {
  // A negative base with a fractional power works when the root is odd: (-8)^(2/3) is the cube
  // root -2 squared, thus 4.
  const ParseCase cases[] = {
      {u"2", 2, 0},
      {u"1.50", 1.5, 2},
      {u" 4 ", 4, 0},
      {u"1 2", 12, 0},  // blanks are skipped, even between digits
      {u"1.5+2.125", 3.625, 3},
      {u"1.", 1, 0},
      {u".5", 0.5, 1},
      {u"-3", -3, 0},
      {u"--3", 3, 0},
      {u"2*3-1", 5, 0},
      {u"2^3^2", 512, 0},  // powers group to the right
      {u"-2^2", -4, 0},    // the negation applies to the power
      {u"2^-3", 0.125, 0},
      {u"(1+2)*3", 9, 0},
      {u"2(3)", 6, 0},
      {u"2pi", 2 * kPi, -1},
      {u"2π", 2 * kPi, -1},
      {u"Pi", kPi, -1},
      {u"pI/2", kPi / 2, -1},
      {u"e", kE, -1},
      {u"2e", 2 * kE, -1},
      {u"1/3", 1.0 / 3, -1},
      {u"8/2/2", 2, -1},  // division groups to the left
      {u"(-8)^(1/3)", -2, -1},
      {u"(-8)^(2/3)", 4, -1},
      {u"(-2)^3", -8, 0},
      {u"0.1+0.25", 0.35, 2},
  };
  for (const ParseCase& c : cases) {
    // No case yields -999, so a value that was never written can't pass.
    double value = -999;
    int32_t decimals = -999;
    ASSERT_EQ(ParseNumberText(c.text, &value, &decimals), 1)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_NEAR(value, c.value, 1e-12);
    EXPECT_EQ(decimals, c.decimals);
  }
}

TEST_F(NumberFormatTest, RejectsMalformedText) {
  // A number may stand directly before a parenthesis or a constant, as in 2(3) or 2pi, but pi2 and
  // (1)(2) are refused. A leading minus is allowed, a leading plus isn't, and 1e5 is not read as
  // scientific notation.
  const char16_t* const texts[] = {
      u"",     u"   ", u"abc", u"x",   u"1+",   u"(1",       u"1)",     u"3.5.2",
      u"pi2",  u".",   u"1/0", u"0/0", u"-1/0", u"1e5",      u"+3",     u"(1)(2)",
      u"2**3", u"p",   u"1,5", u"1;2", u"()",   u"(-1)^0.5", u"2^0.5^", u"1 .. 2",
  };
  for (const char16_t* text : texts) {
    double value = -999;
    int32_t decimals = -999;
    EXPECT_EQ(ParseNumberText(text, &value, &decimals), 0)
        << std::string(text, text + std::char_traits<char16_t>::length(text));
    // On failure both outputs keep their earlier values.
    EXPECT_EQ(value, -999);
    EXPECT_EQ(decimals, -999);
  }
  EXPECT_EQ(ParseNumberText(nullptr, nullptr, nullptr), 0);
}

TEST_F(NumberFormatTest, NestingIsLimitedTo23Parentheses) {
  auto nested = [](int depth) {
    return std::u16string(static_cast<size_t>(depth), u'(') + u"1" +
           std::u16string(static_cast<size_t>(depth), u')');
  };
  double value = 0;
  EXPECT_EQ(ParseNumberText(nested(23).c_str(), &value, nullptr), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(ParseNumberText(nested(24).c_str(), &value, nullptr), 0);
  // Every pending operator counts: 22 parentheses around a sum still fit.
  const std::u16string sum = std::u16string(22, u'(') + u"1+2" + std::u16string(22, u')');
  EXPECT_EQ(ParseNumberText(sum.c_str(), &value, nullptr), 1);
  EXPECT_EQ(value, 3);
  const std::u16string deeper = u"(" + sum + u")";
  EXPECT_EQ(ParseNumberText(deeper.c_str(), &value, nullptr), 0);
}

TEST_F(NumberFormatTest, TooManyDigitsIsNotFinite) {
  // 400 nines exceed the range of a double, and a result that isn't finite is refused.
  const std::u16string digits(400, u'9');
  double value = 0;
  EXPECT_EQ(ParseNumberText(digits.c_str(), &value, nullptr), 0);
  // Only the first 38 fraction digits count, the rest are read and ignored.
  const std::u16string longFraction = u"0." + std::u16string(60, u'3');
  int32_t decimals = 0;
  ASSERT_EQ(ParseNumberText(longFraction.c_str(), &value, &decimals), 1);
  EXPECT_NEAR(value, 1.0 / 3, 1e-15);
  // The ignored digits still count as decimals.
  EXPECT_EQ(decimals, 60);
}

TEST_F(NumberFormatTest, AcceptsTheLocaleSeparatorBesideThePoint) {
  shell.separator = u',';
  double value = 0;
  int32_t decimals = 0;
  ASSERT_EQ(ParseNumberText(u"1,5", &value, &decimals), 1);
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(decimals, 1);
  ASSERT_EQ(ParseNumberText(u"2.25", &value, &decimals), 1);
  EXPECT_EQ(value, 2.25);
  EXPECT_EQ(decimals, 2);
  // A second separator within one number is refused, as with 3.5.2.
  EXPECT_EQ(ParseNumberText(u"1,5,2", &value, &decimals), 0);
}

TEST_F(NumberFormatTest, VocabularyComesFromTheCatalogue) {
  // A catalogue whose operators spell multiplication as "×".
  catalog.Set(StringList::FunctionWord, 27, u"+-×/^-");
  double value = 0;
  ASSERT_EQ(ParseNumberText(u"2×3", &value, nullptr), 1);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(ParseNumberText(u"2*3", &value, nullptr), 0);
}

TEST_F(NumberFormatTest, DecimalsMayBeLeftOut) {
  double value = 0;
  ASSERT_EQ(ParseNumberText(u"7.25", &value, nullptr), 1);
  EXPECT_EQ(value, 7.25);
}

}  // namespace
}  // namespace vel
