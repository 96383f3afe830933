// The font menu: the faces of the font table and the recently used fonts
// above them under their heading.
#include "commands/display/font_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "text/font_table.h"

namespace vel {
namespace {

class FontMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearFontTable();
    BeginFontTable(kAnsiCharset);
    // Added out of alphabetical order, so the sorted order the tests expect cannot simply be the
    // order of insertion.
    for (const char16_t* face : {u"Delta", u"Alpha", u"Gamma", u"Beta"}) {
      EnumeratedFace f;
      f.name = face;
      AddEnumeratedFont(f);
    }
    FinishFontTable();
    menu = model.CreateMenu();
    parent = model.CreateMenu();
    for (const char16_t* text : {u"粗体", u"斜体"}) {
      MenuItem item;
      item.id = 100;
      item.text = text;
      model.InsertItem(menu, -1, item);
    }
  }
  void TearDown() override {
    // InsertRecentFontsMenu and FontMenuParent take no menu handle, so the menu is remembered
    // between calls; it must be forgotten before the model it belongs to goes away with the
    // fixture.
    ForgetFontMenu();
    ClearFontTable();
  }
  // Flattens the menu into one string, with a bar after each item and a dash for a separator, so
  // one comparison covers order, number and wording.
  std::u16string Texts() {
    std::u16string out;
    for (int32_t i = 0; i < model.ItemCount(menu); ++i) {
      const MenuItem* item = model.Item(menu, i);
      out += item->kind == MenuItemKind::kSeparator ? u"-" : item->text;
      out += u"|";
    }
    return out;
  }

  MenuModel model;
  MenuHandle menu = kNoMenu;
  MenuHandle parent = kNoMenu;
};

TEST_F(FontMenuTest, FacesFollowTheMenusOwnItems) {
  AppendFontMenu(&model, menu, parent, 4);
  EXPECT_EQ(Texts(), u"粗体|斜体|Alpha|Beta|Delta|Gamma|");
  EXPECT_EQ(model.Item(menu, 2)->id, 32900u) << "32899 + entry index";
  EXPECT_EQ(model.Item(menu, 5)->id, 32903u);
  MenuHandle p = kNoMenu;
  int32_t position = -1;
  ASSERT_TRUE(FontMenuParent(&p, &position));
  EXPECT_EQ(p, parent);
  EXPECT_EQ(position, 4);
  // Entries count from 1, so 32902 - 32899 = 3 is Delta. The table ends at entry 4, and 32905
  // would be entry 6.
  EXPECT_EQ(FontEntryOfCommand(32902), 3);
  EXPECT_EQ(FontEntryOfCommand(32905), -1) << "past the table";
  EXPECT_EQ(FontEntryOfCommand(100), -1);
}

TEST_F(FontMenuTest, RecentFontsGoAboveTheFacesUnderTheirHeading) {
  AppendFontMenu(&model, menu, parent, 0);
  InsertRecentFontsMenu(&model);
  EXPECT_EQ(Texts(), u"粗体|斜体|Alpha|Beta|Delta|Gamma|") << "nothing without recent fonts";
  MarkFontRecentlyUsed(4);
  MarkFontRecentlyUsed(2);
  InsertRecentFontsMenu(&model);
  EXPECT_EQ(Texts(), u"粗体|斜体|最近字体|Beta|Gamma|-|Alpha|Beta|Delta|Gamma|");
  EXPECT_FALSE(model.Item(menu, 2)->enabled) << "the heading";
  EXPECT_FALSE(model.Item(menu, 5)->enabled) << "the separator";
  // A recent font carries the same id as its face further down: Beta is 32899 + 2 and Gamma 32899
  // + 4.
  EXPECT_EQ(model.Item(menu, 3)->id, 32901u);
  EXPECT_EQ(model.Item(menu, 4)->id, 32903u);
  MarkFontRecentlyUsed(2);  // already listed
  // Inserting again replaces the earlier recent block; a second heading must not appear.
  InsertRecentFontsMenu(&model);
  EXPECT_EQ(Texts(), u"粗体|斜体|最近字体|Beta|Gamma|-|Alpha|Beta|Delta|Gamma|");
  MarkFontRecentlyUsed(1);
  InsertRecentFontsMenu(&model);
  EXPECT_EQ(Texts(), u"粗体|斜体|最近字体|Alpha|Beta|Gamma|-|Alpha|Beta|Delta|Gamma|");
}

}  // namespace
}  // namespace vel
