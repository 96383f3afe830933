// What the Text popup's commands change in the current text style and how
// their items show it.
#include "commands/display/text_style_menu.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// Checks the Text popup from three sides: the change a command makes, the state its item shows,
// and the menu built from the commands. A command yields a partial style in which 0 leaves an
// attribute alone, plus a separate size step. On the switch attributes 1 is off and 2 is on, while
// 0 in a current style stands for mixed. The expected styles are compared whole, so an attribute
// set by mistake fails a test too.
TextStyle Style(int16_t weight, int16_t slant, int16_t underline, int16_t size,
                int16_t decoration = 0) {
  TextStyle style;
  style.weight = weight;
  style.slant = slant;
  style.underline = underline;
  style.size = size;
  style.decoration = decoration;
  return style;
}

// A switch toggles 3 - v for 1 and 2; 0 (mixed, or never set) turns it on.
TEST(TextStyleMenuTest, SwitchesToggleAndMixedTurnsOn) {
  // The toggle gives 3 - 2 = 1 and 3 - 1 = 2, but other values need their own path: decoration 4
  // would give 3 - 4 = -1, yet the overline command must replace it with 2.
  struct Case {
    uint32_t id;
    int16_t TextStyle::*attribute;
    int16_t now;
    int16_t after;
  } cases[] = {
      {kTextBoldCommand, &TextStyle::weight, 2, 1},
      {kTextBoldCommand, &TextStyle::weight, 1, 2},
      {kTextBoldCommand, &TextStyle::weight, 0, 2},
      {kTextItalicCommand, &TextStyle::slant, 2, 1},
      {kTextItalicCommand, &TextStyle::slant, 0, 2},
      {kTextUnderlineCommand, &TextStyle::underline, 1, 2},
      {kTextUnderlineCommand, &TextStyle::underline, 0, 2},
      {kTextOverlineCommand, &TextStyle::decoration, 2, 1},
      {kTextOverlineCommand, &TextStyle::decoration, 0, 2},
      {kTextOverlineCommand, &TextStyle::decoration, 4, 2},
  };
  for (const Case& c : cases) {
    TextStyle current;
    current.*c.attribute = c.now;
    TextStyle change;
    // A nonzero start shows that a switch command writes the step as 0 instead of leaving it
    // untouched.
    int32_t step = 7;
    ASSERT_TRUE(TextStyleCommandChange(c.id, current, &change, &step)) << c.id;
    EXPECT_EQ(change.*c.attribute, c.after) << c.id << " from " << c.now;
    EXPECT_EQ(step, 0);
    // Nothing else changes.
    TextStyle rest = change;
    // With the expected attribute cleared, whatever still differs from a default style was changed
    // in error.
    rest.*c.attribute = 0;
    EXPECT_TRUE(rest == TextStyle{}) << c.id;
  }
}

TEST(TextStyleMenuTest, PlainSizesAndSteps) {
  const TextStyle current = Style(2, 2, 2, 11);
  TextStyle change;
  int32_t step = 0;
  ASSERT_TRUE(TextStyleCommandChange(kTextPlainCommand, current, &change, &step));
  // Size stays 0 in the change, so the current 11 survives going back to plain.
  EXPECT_TRUE(change == Style(1, 1, 1, 0));
  const int16_t sizes[] = {9, 10, 12, 14, 18, 24};
  for (uint32_t id = kFirstTextSizeCommand; id <= kLastTextSizeCommand; ++id) {
    ASSERT_TRUE(TextStyleCommandChange(id, current, &change, &step));
    // The change still holds the previous command's result here, so equality also requires the
    // call to clear old values. The id's distance from the first size command picks the entry:
    // 32888 is two past 32886 and gives 12.
    EXPECT_TRUE(change == Style(0, 0, 0, sizes[id - kFirstTextSizeCommand])) << id;
    EXPECT_EQ(step, 0);
  }
  ASSERT_TRUE(TextStyleCommandChange(kTextLargerCommand, current, &change, &step));
  // Larger and smaller name no size; the direction travels only in the step.
  EXPECT_TRUE(change == TextStyle{});
  EXPECT_EQ(step, 1);
  ASSERT_TRUE(TextStyleCommandChange(kTextSmallerCommand, current, &change, &step));
  EXPECT_EQ(step, -1);
  // The dialog command is refused like an unknown id, since it has no fixed change to report.
  for (uint32_t other : {32880u, kTextStyleDialogCommand, 32900u}) {
    EXPECT_FALSE(TextStyleCommandChange(other, current, &change, &step)) << other;
  }
}

TEST(TextStyleMenuTest, ItemsShowTheCurrentStyle) {
  // Without a style every item is greyed and unchecked.
  for (uint32_t id = kTextPlainCommand; id <= kTextSmallerCommand; ++id) {
    const TextItemState state = TextStyleItemState(id, nullptr);
    EXPECT_FALSE(state.enabled) << id;
    EXPECT_FALSE(state.checked) << id;
  }
  // Plain needs weight, slant and underline all at 1, so one mixed attribute unchecks it. Larger
  // stays enabled and unchecked even at 24, the biggest listed size.
  struct Case {
    TextStyle style;
    uint32_t id;
    bool checked;
  } cases[] = {
      {Style(1, 1, 1, 12), kTextPlainCommand, true},
      {Style(1, 0, 1, 12), kTextPlainCommand, false},  // mixed slant
      {Style(2, 1, 1, 12), kTextBoldCommand, true},
      {Style(0, 1, 1, 12), kTextBoldCommand, false},
      {Style(1, 2, 1, 12), kTextItalicCommand, true},
      {Style(1, 1, 2, 12), kTextUnderlineCommand, true},
      {Style(1, 1, 1, 12, 2), kTextOverlineCommand, true},
      {Style(1, 1, 1, 12, 3), kTextOverlineCommand, false},  // the ray decoration
      {Style(1, 1, 1, 12), 32888, true},                     // 12
      {Style(1, 1, 1, 13), 32888, false},                    // only an exact match
      {Style(1, 1, 1, 0), 32886, false},                     // mixed sizes
      {Style(1, 1, 1, 24), 32891, true},
      {Style(1, 1, 1, 24), kTextLargerCommand, false},
  };
  for (const Case& c : cases) {
    const TextItemState state = TextStyleItemState(c.id, &c.style);
    EXPECT_TRUE(state.enabled) << c.id;
    EXPECT_EQ(state.checked, c.checked) << c.id << " size " << c.style.size;
  }
}

TEST(TextStyleMenuTest, TheMenuHoldsTheCommandsInOrderThenTheFonts) {
  MenuModel model;
  MenuHandle menu = model.CreateMenu();
  FillTextMenu(model, menu);
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < model.ItemCount(menu); ++i) {
    const MenuItem* item = model.Item(menu, i);
    // Items of other kinds are skipped so that they do not shift the command order.
    if (item->kind == MenuItemKind::kCommand) ids.push_back(item->id);
  }
  // Stops before the loop below could index past the end; further ids may follow the fourteen.
  ASSERT_GE(ids.size(), 14u);
  for (uint32_t k = 0; k < 14; ++k) EXPECT_EQ(ids[k], kTextPlainCommand + k);
  EXPECT_EQ(model.Item(menu, 1)->text, u"粗体\tCtrl+B");
  EXPECT_EQ(TextMenuPrompt(kTextBoldCommand), u"使选定文本对象变粗");
  EXPECT_TRUE(TextMenuPrompt(1).empty());
}

}  // namespace
}  // namespace vel
