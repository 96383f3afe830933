#include "engine/strings/percent_encode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

// Runs the encoder on text in a buffer of size characters; the result text,
// or nothing when it failed.
bool Encode(const std::u16string& text, int32_t size, std::u16string* result) {
  std::vector<char16_t> buffer(static_cast<size_t>(size) + 4, u'#');
  std::copy(text.begin(), text.end(), buffer.begin());
  buffer[text.size()] = 0;
  bool ok = PercentEncodeUtf8(size, buffer.data());
  // Nothing beyond the buffer's size is touched, success or not.
  for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], u'#') << "written past the buffer at " << i;
  }
  if (ok) *result = std::u16string(buffer.data());
  return ok;
}

TEST(PercentEncodeTest, EncodesReservedCharactersAndUtf8Bytes) {
  struct Case {
    std::u16string text;
    std::u16string encoded;
  };
  const Case cases[] = {
      {u"", u""},
      {u"a b", u"a%20b"},
      {u"a/b", u"a%2Fb"},
      {u"\u00E9", u"%C3%A9"},
      {u"\u4E2D", u"%E4%B8%AD"},
      {u"AZaz09-._~", u"AZaz09-._~"},
      {u"k=v&x+y", u"k%3Dv%26x%2By"},
      {u"%", u"%25"},
  };
  for (const Case& c : cases) {
    std::u16string result;
    ASSERT_TRUE(Encode(c.text, 64, &result));
    EXPECT_EQ(result, c.encoded);
  }
}

TEST(PercentEncodeTest, FailsWhenTheResultDoesNotFit) {
  std::u16string result;
  // "a%20b" and its terminator take six characters.
  EXPECT_TRUE(Encode(u"a b", 6, &result));
  EXPECT_EQ(result, u"a%20b");
  EXPECT_FALSE(Encode(u"a b", 5, &result));
  EXPECT_FALSE(Encode(u" ", 3, &result));
  EXPECT_TRUE(Encode(u" ", 4, &result));

  // The UTF-8 bytes alone must leave room for the terminator.
  EXPECT_FALSE(Encode(u"\u00E9\u00E9", 4, &result));
  EXPECT_TRUE(Encode(u"\u00E9", 7, &result));
  EXPECT_EQ(result, u"%C3%A9");
  EXPECT_FALSE(Encode(u"\u00E9", 6, &result));
}

TEST(PercentEncodeTest, RejectsBadBuffers) {
  EXPECT_FALSE(PercentEncodeUtf8(0, nullptr));
  char16_t empty[1] = {0};
  EXPECT_FALSE(PercentEncodeUtf8(0, empty));
  EXPECT_TRUE(PercentEncodeUtf8(1, empty));
  // No terminator inside the buffer.
  char16_t unterminated[3] = {u'a', u'b', u'c'};
  EXPECT_FALSE(PercentEncodeUtf8(3, unterminated));
}

}  // namespace
}  // namespace vel
