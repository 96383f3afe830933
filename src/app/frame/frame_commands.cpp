#include "app/frame/frame_commands.h"

#include <Qt>

#include "app/frame/help_menu.h"
#include "commands/command_rows.h"
#include "commands/display/text_style_menu.h"
#include "commands/string_lists.h"
#include "engine/base/string_list.h"

namespace vel {
namespace {

constexpr int32_t kCustomTransformPrompt = 138;
constexpr int32_t kHelpItemPrompt = 1;

std::u16string ListText(StringList list, int32_t entry) {
  const char16_t* text = ListStringText(list, entry);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

}  // namespace

std::u16string MenuItemPrompt(uint32_t id) {
  if (id >= kFirstCustomTransformId && id <= kLastCustomTransformId) {
    return ListText(StringList::Prompt, kCustomTransformPrompt);
  }
  if (id >= static_cast<uint32_t>(kFirstCommandRowId) &&
      id <= static_cast<uint32_t>(kLastCommandRowId)) {
    const int32_t record = GetCommandRowRecord(static_cast<int32_t>(id) - kFirstCommandRowId);
    return record >= 0 ? ListText(StringList::Prompt, record) : std::u16string();
  }
  if (id >= kFirstHelpItemId && id <= kLastHelpItemId)
    return ListText(StringList::HelpTitle, kHelpItemPrompt);
  if (std::u16string text = TextMenuPrompt(id); !text.empty()) return text;
  // The custom-tool menu's prompts (strings 1379 to 1382) are not in the
  // string lists; those items keep the framework's empty prompt.
  return {};
}

int32_t AppCommandRecord(int qtKey) {
  struct KeyRecord {
    int key;
    int32_t record;
  };
  // Qt reports the print application command as the printer key; Key_Print
  // is the Print Screen key and stays unmapped.
  static constexpr KeyRecord kTable[] = {
      {Qt::Key_Help, kHelpRecord}, {Qt::Key_New, 24},    {Qt::Key_Open, 16},
      {Qt::Key_Close, 101},        {Qt::Key_Save, 19},   {Qt::Key_Printer, 110},
      {Qt::Key_Undo, 25},          {Qt::Key_Redo, 26},   {Qt::Key_Copy, 112},
      {Qt::Key_Cut, 111},          {Qt::Key_Paste, 113},
  };
  for (const KeyRecord& entry : kTable) {
    if (entry.key == qtKey) return entry.record;
  }
  return kNoAppCommand;
}

}  // namespace vel
