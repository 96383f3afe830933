/*
 * Fills the font menu from the font table and keeps a section of recent fonts in it.
 * AppendFontMenu records the menu and its current end before adding the faces, and
 * InsertRecentFontsMenu later works from that recorded position, so it has to run second.
 * FontEntryOfCommand turns a chosen command back into a table index. All of them share one static
 * state, so a single font menu is tracked at a time.
 */
#include "commands/display/font_menu.h"

#include <string>

#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "text/font_table.h"

namespace vel {
namespace {

constexpr int32_t kHeadingEntry = 32;  // "最近字体"

struct FontMenuState {
  MenuHandle menu = kNoMenu;
  int32_t recentPosition = 0;
  MenuHandle parent = kNoMenu;
  int32_t positionInParent = -1;
  bool headingInserted = false;
  int32_t recentItems = 0;
};

FontMenuState& S() {
  static FontMenuState state;
  return state;
}

}  // namespace

void AppendFontMenu(MenuModel* model, MenuHandle fontMenu, MenuHandle parent,
                    int32_t positionInParent) {
  if (model == nullptr || !model->IsMenu(fontMenu)) return;
  FontMenuState& s = S();
  // Starts afresh, so a rebuilt menu gets its heading and recent items again.
  s = FontMenuState{};
  s.menu = fontMenu;
  s.recentPosition = model->ItemCount(fontMenu);
  s.parent = parent;
  s.positionInParent = positionInParent;
  // Entry 0 gets no item here, and the loop also ends where the command range does.
  for (int32_t i = 1; i < FontTableSize(); ++i) {
    const int32_t id = kFirstFontCommand + i;
    if (id > kLastFontCommand) break;
    MenuItem item;
    item.id = static_cast<uint32_t>(id);
    item.text = FontTableEntryAt(i)->faceName;
    model->InsertItem(fontMenu, -1, item);
  }
}

void InsertRecentFontsMenu(MenuModel* model) {
  FontMenuState& s = S();
  const int32_t count = RecentFontCount();
  if (model == nullptr || count == 0 || !model->IsMenu(s.menu)) return;
  if (!s.headingInserted) {
    MenuItem heading;
    const char16_t* text = ListStringText(StringList::ShortText, kHeadingEntry);
    heading.text = text != nullptr ? text : u"";
    heading.enabled = false;
    MenuItem separator;
    separator.kind = MenuItemKind::kSeparator;
    separator.enabled = false;
    model->InsertItem(s.menu, s.recentPosition, heading);
    model->InsertItem(s.menu, s.recentPosition + 1, separator);
    s.headingInserted = true;
  }
  // Only missing rows are added, as blanks just above the separator, and the loop below fills
  // them. With three fonts the heading is at p, the fonts at p+1 to p+3 and the separator at p+4.
  while (s.recentItems < count) {
    model->InsertItem(s.menu, s.recentPosition + 1 + s.recentItems, MenuItem{});
    ++s.recentItems;
  }
  for (int32_t n = 0; n < count; ++n) {
    const RecentFontRecord* record = GetRecentFontEntry(n);
    MenuItem* item = model->MutableItem(s.menu, s.recentPosition + 1 + n);
    if (record == nullptr || item == nullptr) continue;
    item->kind = MenuItemKind::kCommand;
    item->id = static_cast<uint32_t>(kFirstFontCommand + record->entryIndex);
    item->text = record->faceName;
    item->enabled = true;
  }
  model->Touch();
}

bool FontMenuParent(MenuHandle* parent, int32_t* position) {
  const FontMenuState& s = S();
  if (s.menu == kNoMenu) return false;
  if (parent != nullptr) *parent = s.parent;
  if (position != nullptr) *position = s.positionInParent;
  return true;
}

int32_t FontEntryOfCommand(uint32_t id) {
  if (id < static_cast<uint32_t>(kFirstFontCommand) ||
      id > static_cast<uint32_t>(kLastFontCommand)) {
    return -1;
  }
  const int32_t index = static_cast<int32_t>(id) - kFirstFontCommand;
  // An id within the command range can still lie past the end of the table, and then gives -1 as
  // well.
  return index < FontTableSize() ? index : -1;
}

void ForgetFontMenu() {
  S() = FontMenuState{};
}

}  // namespace vel
