/*
 * Builds the text menu, supplies its prompts and works out what each style command means for the
 * current text style. One table feeds both the menu and the prompts, while changes and check marks
 * are derived from the command id and the current style. Nothing is applied to any text here: the
 * caller receives the fields to change or a size step.
 */
#include "commands/display/text_style_menu.h"

#include <iterator>

#include "commands/display/font_menu.h"
#include "text/font_table.h"

namespace vel {
namespace {

// Values of a style switch.
constexpr int16_t kOff = 1;
constexpr int16_t kOn = 2;
// The overline: the segment decoration the symbol bar's first overline sets.
constexpr int16_t kOverlineDecoration = 2;

// Off is 1 and on is 2, so 3 minus the value swaps them. Any other value, 0 included, turns the
// switch on.
int16_t Toggled(int16_t value) {
  return value == kOff || value == kOn ? static_cast<int16_t>(3 - value) : kOn;
}

struct TextMenuEntry {
  uint32_t id;  // 0: a separator
  const char16_t* text;
  const char16_t* prompt;
};

// Rows appear in the menu in this order. The size a number item applies comes from kTextMenuSizes
// by id, not from the text here, so a changed size must be changed in both.
constexpr TextMenuEntry kEntries[] = {
    {kTextPlainCommand, u"常规(&P)", u"清除选定文本的粗体、斜体和下划线"},
    {kTextBoldCommand, u"粗体\tCtrl+B", u"使选定文本对象变粗"},
    {kTextUnderlineCommand, u"下划线\tCtrl+U", u"给选定文本添加下划线"},
    {kTextItalicCommand, u"斜体\tCtrl+I", u"设置选定文本斜体"},
    {kTextOverlineCommand, u"上划线", u"给选定文本添加上划线"},
    {0, nullptr, nullptr},
    {32886, u"9", u"把选定文本的字号设为 9 磅"},
    {32887, u"10", u"把选定文本的字号设为 10 磅"},
    {32888, u"12", u"把选定文本的字号设为 12 磅"},
    {32889, u"14", u"把选定文本的字号设为 14 磅"},
    {32890, u"18", u"把选定文本的字号设为 18 磅"},
    {32891, u"24", u"把选定文本的字号设为 24 磅"},
    {kTextLargerCommand, u"增大字号(&L)\tAlt+.", u"把选定文本的字号增大一级"},
    {kTextSmallerCommand, u"减小字号(&S)\tAlt+,", u"把选定文本的字号减小一级"},
    {0, nullptr, nullptr},
    {kTextStyleDialogCommand, u"文本样式(&T)…", u"设置选定文本的字体、字号、样式和颜色"},
    {0, nullptr, nullptr},
};

constexpr char16_t kFontPrompt[] = u"把选定文本设为这种字体";
constexpr char16_t kStopAllMotionsPrompt[] = u"停止所有打开的文档中的运动";

}  // namespace

bool IsTextStyleCommand(uint32_t id) {
  return id >= kTextPlainCommand && id <= kTextSmallerCommand;
}

bool TextStyleCommandChange(uint32_t id, const TextStyle& current, TextStyle* change,
                            int32_t* sizeStep) {
  // On false, neither output has been written; on true, both have been reset, so only what the
  // command touches differs from the defaults.
  if (!IsTextStyleCommand(id) || change == nullptr || sizeStep == nullptr) return false;
  *change = TextStyle{};
  *sizeStep = 0;
  switch (id) {
    case kTextPlainCommand:
      change->weight = kOff;
      change->slant = kOff;
      change->underline = kOff;
      break;
    case kTextBoldCommand:
      change->weight = Toggled(current.weight);
      break;
    case kTextUnderlineCommand:
      change->underline = Toggled(current.underline);
      break;
    case kTextItalicCommand:
      change->slant = Toggled(current.slant);
      break;
    case kTextOverlineCommand:
      // The field holds one decoration at a time, so turning the overline on replaces a different
      // one.
      change->decoration = current.decoration == kOverlineDecoration ? kOff : kOverlineDecoration;
      break;
    case kTextLargerCommand:
      *sizeStep = 1;
      break;
    case kTextSmallerCommand:
      *sizeStep = -1;
      break;
    default:
      // The index relies on the range test and the cases above leaving only size ids; a new id
      // inside the range needs its own case.
      change->size = kTextMenuSizes[id - kFirstTextSizeCommand];
      break;
  }
  return true;
}

TextItemState TextStyleItemState(uint32_t id, const TextStyle* current) {
  TextItemState state;
  if (current == nullptr) return state;
  state.enabled = true;
  if (id >= kFirstTextSizeCommand && id <= kLastTextSizeCommand) {
    state.checked = current->size == kTextMenuSizes[id - kFirstTextSizeCommand];
    return state;
  }
  switch (id) {
    case kTextPlainCommand:
      // All three must be explicitly off; the overline does not count, just as the plain command
      // leaves it alone.
      state.checked =
          current->weight == kOff && current->slant == kOff && current->underline == kOff;
      break;
    case kTextBoldCommand:
      state.checked = current->weight == kOn;
      break;
    case kTextUnderlineCommand:
      state.checked = current->underline == kOn;
      break;
    case kTextItalicCommand:
      state.checked = current->slant == kOn;
      break;
    case kTextOverlineCommand:
      state.checked = current->decoration == kOverlineDecoration;
      break;
    default:
      break;
  }
  return state;
}

void FillTextMenu(MenuModel& model, MenuHandle menu) {
  if (!model.IsMenu(menu)) return;
  for (const TextMenuEntry& entry : kEntries) {
    MenuItem item;
    if (entry.id == 0) {
      item.kind = MenuItemKind::kSeparator;
    } else {
      item.id = entry.id;
      item.text = entry.text;
      item.enabled = true;
    }
    model.InsertItem(menu, -1, std::move(item));
  }
  AppendFontMenu(&model, menu, kNoMenu, -1);
  InsertRecentFontsMenu(&model);
}

std::u16string TextMenuPrompt(uint32_t id) {
  for (const TextMenuEntry& entry : kEntries) {
    // Separators are skipped because their prompt is null, from which no string may be built.
    if (entry.id != 0 && entry.id == id) return entry.prompt;
  }
  if (FontEntryOfCommand(id) > 0) return kFontPrompt;
  if (id == kStopAllMotionsCommand) return kStopAllMotionsPrompt;
  return {};
}

}  // namespace vel
