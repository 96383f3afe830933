/*
 * Covers six numbered font styles, each built from two catalogue strings: a style string such as
 * B24 and a list of faces. The first GetFontStyle call with a valid number reads all twelve
 * strings, parses the style strings and sends the faces to the font table, whose answer plus one
 * becomes the font number. The finished table is kept until it is reset, so the fixture resets it
 * around each test, and changed strings count only if set before the table is built.
 */
#include "engine/strings/font_styles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/services/text_startup_services.h"
#include "fakes/string_catalog_fake.h"

namespace vel {
namespace {

// A font table that knows a few faces and records each lookup.
class FontTableFake : public TextStartupServices {
 public:
  int32_t FontTableIndex(const char16_t* faces) override {
    std::u16string name(faces);
    lookups.push_back(name);
    if (name == u"Times New Roman") return 4;
    if (name == u"Arial") return 7;
    if (name == u"Symbol|Arial") return 9;
    // Zero means an unknown face; with one added it becomes font 1, the same as in the default
    // style.
    return 0;
  }
  std::vector<std::u16string> lookups;
};

class FontStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramModules().Service<TextStartupServices>().Install(&fonts_);
    // The catalogue's strings as shipped.
    const char16_t* styles[] = {u"B24", u"16", u"18", u"16", u"14", u"14"};
    const char16_t* faces[] = {u"Times New Roman", u"Times New Roman", u"Arial",
                               u"Arial",           u"Arial",           u"Arial"};
    for (int k = 0; k < 6; ++k) {
      catalog_.Set(StringList::ShortText, 72 + 2 * k, styles[k]);
      catalog_.Set(StringList::ShortText, 73 + 2 * k, faces[k]);
    }
    ResetFontStyleTableForTesting();
  }
  void TearDown() override { ResetFontStyleTableForTesting(); }

  static TextStyle Style(int16_t font, int16_t size, int16_t weight = 1, int16_t slant = 1) {
    TextStyle s = DefaultTextStyle();
    s.font = font;
    s.size = size;
    s.weight = weight;
    s.slant = slant;
    return s;
  }

  fakes::StringCatalogFake catalog_;
  FontTableFake fonts_;
};

TEST_F(FontStyleTest, DefaultStyleFields) {
  const TextStyle expected{1, 9, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  EXPECT_EQ(DefaultTextStyle(), expected);
}

TEST_F(FontStyleTest, TableFromTheShippedStrings) {
  const TextStyle expected[] = {
      Style(5, 24, 2), Style(5, 16), Style(8, 18), Style(8, 16), Style(8, 14), Style(8, 14),
  };
  for (int n = 0; n < 6; ++n) {
    TextStyle style;
    GetFontStyle(&style, n);
    EXPECT_EQ(style, expected[n]) << "style " << n;
  }
  std::vector<std::pair<int32_t, int32_t>> loaded;
  // List 3 is ShortText. Twelve lookups after six requests show that the first request loaded the
  // whole table.
  for (int32_t item = 72; item <= 83; ++item) loaded.emplace_back(3, item);
  EXPECT_EQ(catalog_.lookups, loaded);
}

TEST_F(FontStyleTest, TableIsBuiltOnceAndKept) {
  TextStyle style;
  GetFontStyle(&style, 0);
  // The changed string stays unseen until the reset, after which I30 reads as size 30, weight 1,
  // slant 2.
  catalog_.Set(StringList::ShortText, 72, u"I30");
  GetFontStyle(&style, 0);
  EXPECT_EQ(style, Style(5, 24, 2));
  EXPECT_EQ(catalog_.lookups.size(), 12u);
  EXPECT_EQ(fonts_.lookups.size(), 6u);

  ResetFontStyleTableForTesting();
  GetFontStyle(&style, 0);
  EXPECT_EQ(style, Style(5, 30, 1, 2));
}

TEST_F(FontStyleTest, OutOfRangeNumbersGiveTheDefaultStyle) {
  for (int32_t n : {6, 7, 1000, -1, -100000}) {
    TextStyle style;
    // A value no style here has, so the check fails if a bad number leaves the output untouched.
    style.font = 99;
    GetFontStyle(&style, n);
    EXPECT_EQ(style, DefaultTextStyle()) << n;
  }
  EXPECT_TRUE(catalog_.lookups.empty());
}

TEST_F(FontStyleTest, ParsesStyleLettersAndSize) {
  struct Case {
    const char16_t* text;
    int16_t size;
    int16_t weight;
    int16_t slant;
  };
  // Letters B and I, in either case and order, set weight and slant to 2 and must stand before the
  // number. Sizes below 7 give 9, so 6 becomes 9 while 7 stays; x20 starts with a letter that is
  // neither and also gives 9. B12I ends at the digits, leaving slant 1, and a number too big for
  // the field becomes 32767.
  const Case cases[] = {
      {u"B24", 24, 2, 1},
      {u"I5", 9, 1, 2},
      {u"bi12", 12, 2, 2},
      {u"iB", 9, 2, 2},
      {u"", 9, 1, 1},
      {u"6", 9, 1, 1},
      {u"7", 7, 1, 1},
      {u" 14", 14, 1, 1},
      {u"x20", 9, 1, 1},
      {u"B12I", 12, 2, 1},
      {u"-20", 9, 1, 1},
      {u"+8", 8, 1, 1},
      {u"99999999999", 32767, 1, 1},
  };
  for (const Case& c : cases) {
    TextStyle style = DefaultTextStyle();
    ParseFontStyle(c.text, &style);
    EXPECT_EQ(style.size, c.size) << std::u16string(c.text).size();
    EXPECT_EQ(style.weight, c.weight);
    EXPECT_EQ(style.slant, c.slant);
    EXPECT_EQ(style.font, 1);
    EXPECT_EQ(style.red, 1);
  }
}

TEST_F(FontStyleTest, FaceListsGoToTheFontTableAsTheyStand) {
  // Items 81 and 83 hold the faces of styles 4 and 5. The fake answers 9 for the first, giving
  // font 10, and 0 for the second, giving font 1.
  catalog_.Set(StringList::ShortText, 81, u"Symbol|Arial");
  catalog_.Set(StringList::ShortText, 83, u"No Such Face");
  TextStyle style;
  GetFontStyle(&style, 4);
  EXPECT_EQ(style.font, 10);
  GetFontStyle(&style, 5);
  EXPECT_EQ(style.font, 1);
  EXPECT_EQ(fonts_.lookups[4], u"Symbol|Arial");
}

TEST_F(FontStyleTest, EmptyCatalogueGivesDefaultStyles) {
  ProgramModules().Service<CommandServices>().Install(nullptr);  // the do-nothing catalogue
  TextStyle style;
  GetFontStyle(&style, 2);
  EXPECT_EQ(style, DefaultTextStyle());
  ProgramModules().Service<CommandServices>().Install(&catalog_);
}

TEST_F(FontStyleTest, DefaultFontIsArialAtThirteenPoints) {
  int16_t font = 0;
  int16_t size = 0;
  GetDefaultFontAndSize(&font, &size);
  EXPECT_EQ(font, 8);
  EXPECT_EQ(size, 13);
  GetDefaultFontAndSize(&font, &size);
  // The second call adds no lookup, and the lone entry also shows that the six styles were not
  // loaded.
  EXPECT_EQ(fonts_.lookups, std::vector<std::u16string>{u"Arial"});
}

}  // namespace
}  // namespace vel
