/*
 * Fills the Help popup from a string table and turns a chosen item's id back into its link.
 * Captions sit at even entries, each target at the odd entry after it, so the id alone finds the
 * link and no state is kept between filling the menu and a click.
 */
#include "app/frame/help_menu.h"

#include <array>

#include "commands/string_lists.h"
#include "engine/base/string_list.h"

namespace vel {
namespace {

constexpr int32_t kCaptionCapacity = 256;
constexpr int32_t kTargetCapacity = 2048;
constexpr char16_t kIndent[] = u"     ";

template <size_t N>
std::u16string LoadEntry(StringList list, int32_t entry, std::array<char16_t, N>* buffer) {
  const int32_t length = LoadListString(list, entry, buffer->data(), static_cast<int32_t>(N));
  return std::u16string(buffer->data(), static_cast<size_t>(length));
}

std::u16string LoadTarget(StringList list, int32_t entry) {
  std::array<char16_t, kTargetCapacity> buffer{};
  return LoadEntry(list, entry, &buffer);
}

}  // namespace

MenuHandle FindHelpSubmenu(const MenuModel& model, MenuHandle bar) {
  const char16_t* title = ListStringText(StringList::HelpTitle, 0);
  if (title == nullptr) return kNoMenu;
  for (int32_t i = 0; i < model.ItemCount(bar); ++i) {
    const MenuItem* item = model.Item(bar, i);
    if (item->kind == MenuItemKind::kPopup && item->text == title) return item->submenu;
  }
  return kNoMenu;
}

int32_t FillHelpMenu(MenuModel* model, MenuHandle popup) {
  if (model == nullptr || !model->IsMenu(popup)) return 0;
  std::array<char16_t, kCaptionCapacity> buffer{};
  int32_t k = 0;
  // A separator uses up an index too, so ids stay in step with the table: k = 3 reads caption
  // entry 6 and gets id 0xB003, for which HelpItemTarget reads entry 7.
  for (; k < kMaxHelpItems; ++k) {
    const std::u16string caption = LoadEntry(StringList::HelpTable, 2 * k, &buffer);
    // Ends the table early; past this test the caption is not empty, so caption[0] exists.
    if (caption.empty() || caption == u" ") break;
    MenuItem item;
    if (caption == u"-") {
      item.kind = MenuItemKind::kSeparator;
    } else {
      item.kind = MenuItemKind::kCommand;
      item.id = kFirstHelpItemId + static_cast<uint32_t>(k);
      if (caption[0] == u'0') {
        item.text = caption.substr(1);
      } else if (caption[0] == u'1') {
        item.text = kIndent + caption.substr(1);
      } else {
        item.text = caption;
      }
    }
    // Inserting at k keeps table order and pushes the popup's existing items below.
    model->InsertItem(popup, k, std::move(item));
  }
  return k;
}

std::u16string HelpItemTarget(uint32_t id) {
  // Checked first because the unsigned subtraction below would wrap for a smaller id.
  if (id < kFirstHelpItemId || id > kLastHelpItemId) return {};
  return LoadTarget(StringList::HelpTable, 2 * static_cast<int32_t>(id - kFirstHelpItemId) + 1);
}

std::u16string HelpTopicLink(int32_t topic) {
  return LoadTarget(StringList::HelpTopic, topic);
}

}  // namespace vel
