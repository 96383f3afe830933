/*
 * One table of UTF-16 texts drives AppendUtf8 twice per row: in its default mode, which must
 * succeed even on lone surrogates, and with kRefuse, which must fail for the rows marked refused.
 */
#include "engine/strings/utf8.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(Utf8Test, EncodesEveryLengthAndHandlesLoneSurrogatesAsAsked) {
  struct Case {
    std::u16string text;
    std::string replaced;
    bool refused;  // kRefuse gives up
  };
  const Case cases[] = {
      {u"aZ", "aZ", false},
      {u"\u00e9", "\xC3\xA9", false},
      {u"\u5de5\u5177", "\xE5\xB7\xA5\xE5\x85\xB7", false},
      {u"\U0001D465", "\xF0\x9D\x91\xA5", false},
      {std::u16string(u"a") + char16_t(0xD835), "a\xEF\xBF\xBD", true},
      {std::u16string(1, char16_t(0xDC00)) + u"b",
       "\xEF\xBF\xBD"
       "b",
       true},
  };
  for (const Case& c : cases) {
    // Starting from a non-empty string shows that the bytes are added behind what is there.
    std::string out = "<";
    EXPECT_TRUE(AppendUtf8(c.text, &out));
    EXPECT_EQ(out, "<" + c.replaced);
    std::string strict;
    EXPECT_EQ(AppendUtf8(c.text, &strict, LoneSurrogate::kRefuse), !c.refused);
  }
}

}  // namespace
}  // namespace vel
