// Expression fields' text: what they let through, what typing maps, and
// how a text reads as a number.
#include "interaction/speed_field_text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/services/modules.h"
#include "engine/services/shell_services.h"

namespace vel::testing {
namespace {

// Changes the decimal separator alone; everything else comes from the base services.
class CommaShell : public ShellServices {
 public:
  char16_t DecimalSeparator() override { return u','; }
};

// The default set with the motion bar's range separator.
std::u16string SpeedCharacters() {
  return ExpressionFieldCharacters() + u"…";
}

TEST(ExpressionFieldText, KeepsOnlyTheFieldsCharacters) {
  struct Case {
    const char* name;
    std::u16string typed;
    std::u16string kept;
    bool removed;
  };
  // The filter goes character by character and knows no grammar: "2 m/s" keeps its slash and ends
  // as "2/", and "1e3" becomes 13, a different number.
  const Case cases[] = {
      {"a plain number", u"12.5", u"12.5", false},
      {"an expression with pi", u"(1+2)*π/4^2", u"(1+2)*π/4^2", false},
      {"the range the field shows", u"0.50…12.0", u"0.50…12.0", false},
      {"letters and blanks go", u"2 m/s", u"2/", true},
      {"e is no speed character", u"1e3", u"13", true},
      {"a raw p is not pi's symbol", u"2p", u"2", true},
      {"nothing left", u"abc", u"", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so a call that never writes it fails in either
    // case.
    bool removed = !c.removed;
    EXPECT_EQ(FilterExpressionFieldText(c.typed, SpeedCharacters(), &removed), c.kept) << c.name;
    EXPECT_EQ(removed, c.removed) << c.name;
  }
}

TEST(ExpressionFieldText, TypedShortcutsAndTheDecimalPointAreReplaced) {
  // Typing maps p to the symbol, whereas the filter drops a p that is already in the text.
  EXPECT_EQ(MapExpressionFieldChar(u'p'), u'π');
  EXPECT_EQ(MapExpressionFieldChar(u'P'), u'π');
  EXPECT_EQ(MapExpressionFieldChar(u'7'), u'7');
  EXPECT_EQ(MapExpressionFieldChar(u'.'), u'.');
  // The set: the separator first, then the expression characters with pi's
  // symbol for p (the digit 0 listed twice).
  EXPECT_EQ(ExpressionFieldCharacters(), u".01234567890.+-*/^()π");
  CommaShell comma;
  // The installed shell is shared by the whole program and lives on this test's stack, so it is
  // taken out again below before the test ends.
  ASSERT_TRUE(ProgramModules().Service<ShellServices>().Install(&comma));
  EXPECT_EQ(MapExpressionFieldChar(u'.'), u',');
  EXPECT_EQ(ExpressionFieldCharacters().front(), u',');
  EXPECT_EQ(FilterExpressionFieldText(u"1,5", ExpressionFieldCharacters(), nullptr), u"1,5");
  ProgramModules().Service<ShellServices>().Install(nullptr);
  // With the comma shell gone the comma is no longer in the set, and "1,5" shrinks to "15".
  EXPECT_EQ(FilterExpressionFieldText(u"1,5", ExpressionFieldCharacters(), nullptr), u"15");
}

TEST(ExpressionFieldText, ReadsExpressionsAndRefusesWhatIsNoNumber) {
  struct Case {
    std::u16string text;
    bool ok;
    double value;
  };
  // 10^400 is beyond a double's range, but 257 ones, about 1.1e256, would fit: that text is
  // refused for its length. "2e3" is refused outright rather than read as 23, and a range isn't a
  // single number although its characters are allowed.
  const Case cases[] = {
      {u"2", true, 2.0},
      {u"3/2", true, 1.5},
      {u"2*(1+0.5)", true, 3.0},
      {u"π", true, 3.1415926535898},
      {u"", false, 0.0},
      {u"1.0…2.0", false, 0.0},
      {u"1/0", false, 0.0},
      {u"2+", false, 0.0},
      {u"10^400", false, 0.0},
      {u"2e3", false, 0.0},
      {std::u16string(257, u'1'), false, 0.0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // No accepted row evaluates to -1, so finding it afterwards proves that nothing was written.
    double value = -1;
    const bool ok = EvaluateExpressionFieldText(c.text, SpeedCharacters(), &value, nullptr);
    EXPECT_EQ(ok, c.ok) << "case " << i;
    if (c.ok) {
      EXPECT_NEAR(value, c.value, 1e-9);
    } else {
      EXPECT_EQ(value, -1) << "a refused text leaves the value alone";
    }
  }
  // Decimals of a plain number; -1 once the text divides or uses pi.
  int32_t decimals = 0;
  // Either output may be null when the caller wants just the other.
  ASSERT_TRUE(EvaluateExpressionFieldText(u"2.50", SpeedCharacters(), nullptr, &decimals));
  EXPECT_EQ(decimals, 2);
  // decimals still holds 2 here, so the -1 has to come from this call.
  ASSERT_TRUE(EvaluateExpressionFieldText(u"3/2", SpeedCharacters(), nullptr, &decimals));
  EXPECT_EQ(decimals, -1);
}

}  // namespace
}  // namespace vel::testing
