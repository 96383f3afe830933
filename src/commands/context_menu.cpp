/*
 * Flattens the commands of the menu bar that suit the situation into one popup menu and works out
 * where to open it. BuildSketchContextMenu gathers the source popups, reserves command rows, and
 * runs a Builder over them twice. The first pass settles the preferred record for all popups,
 * because the copying pass compares against it while adding up heights. The build then owns a menu
 * and its rows until ReleaseSketchContextMenu gives them back. Its two heights are what
 * PlaceSketchContextMenu takes to put the preferred item under the cursor.
 */
#include "commands/context_menu.h"

#include <functional>
#include <string>

#include "commands/command_rows.h"
#include "commands/menu_builder.h"

namespace vel {
namespace {

constexpr int32_t kPropertiesRecord = 81;
constexpr int32_t kPreferencesRecord = 80;
constexpr int32_t kFirstMarkerStyleRecord = 140;
constexpr int32_t kLastMarkerStyleRecord = 143;
// After these records the next item starts a new group.
constexpr int32_t kThickRecord = 93;
constexpr int32_t kOtherColorRecord = 104;
// Menu texts are kept within this many characters.
constexpr size_t kMenuTextRoom = 255;

bool IsCommandId(uint32_t id) {
  return id >= static_cast<uint32_t>(kFirstCommandRowId) &&
         id <= static_cast<uint32_t>(kLastCommandRowId);
}

// The row of a command item, when it passes the test for the situation.
int32_t PassingRow(const MenuItem& item, bool onObject) {
  if (item.kind != MenuItemKind::kCommand || !IsCommandId(item.id)) return -1;
  const int32_t row = CommandRowFromMenuId(static_cast<int32_t>(item.id));
  return row >= 0 && CommandRowSelectionTest(row, onObject, !onObject) ? row : -1;
}

// A colour popup is recognised by its content: one swatch directly inside it is enough.
bool IsColorPopup(const MenuModel& model, MenuHandle menu) {
  for (int32_t i = 0; i < model.ItemCount(menu); ++i) {
    if (model.Item(menu, i)->kind == MenuItemKind::kColorSwatch) return true;
  }
  return false;
}

std::u16string CutText(const std::u16string& text) {
  if (text.size() <= kMenuTextRoom) return text;
  size_t n = kMenuTextRoom;
  // When the last kept unit is a high surrogate its partner would be cut off, so the text ends one
  // unit earlier, at 254.
  if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return text.substr(0, n);
}

class Builder {
 public:
  Builder(MenuModel& model, bool onObject, const ContextMenuMetrics& metrics,
          const ContextColorState& colors, ContextMenuBuild* build)
      : model_(model), onObject_(onObject), metrics_(metrics), colors_(colors), build_(*build) {}

  // Looks at the direct items of the popup, not at submenus. A later match overwrites an earlier
  // one, so the order in which the popups are visited decides. A marker style counts only while it
  // is checked.
  void FindPreferred(MenuHandle popup) {
    for (int32_t i = 0; i < model_.ItemCount(popup); ++i) {
      const MenuItem* item = model_.Item(popup, i);
      const int32_t row = PassingRow(*item, onObject_);
      if (row < 0) continue;
      const int32_t record = GetCommandRowRecord(row);
      const bool marker = record >= kFirstMarkerStyleRecord && record <= kLastMarkerStyleRecord;
      if (record == kPreferencesRecord || record == kPropertiesRecord ||
          (marker && item->checked)) {
        build_.preferredRecord = record;
      }
    }
  }

  // Every command item below the popup, depth first.
  void Copy(MenuHandle popup) {
    for (int32_t i = 0; i < model_.ItemCount(popup); ++i) {
      // Taken by value, so the item stays usable while the model is changed by the insertions
      // below.
      const MenuItem item = *model_.Item(popup, i);
      if (item.kind == MenuItemKind::kPopup) {
        if (IsColorPopup(model_, item.submenu)) {
          // On paper the colour popup is left out entirely; its commands are not flattened into
          // the menu either.
          if (onObject_) CopyColorPopup(item);
          continue;
        }
        Copy(item.submenu);
        continue;
      }
      const int32_t row = PassingRow(item, onObject_);
      if (row < 0) continue;
      const int32_t record = GetCommandRowRecord(row);
      // A change of source popup starts a new group. Resetting lastSource_ to kNoMenu further down
      // forces the same separator between two items of one popup.
      if (build_.inserted > 0 && popup != lastSource_) AddSeparator(build_.menu);
      const uint32_t id = AddCommand(build_.menu, record, item);
      if (id == 0) continue;
      lastSource_ = popup;
      // The thickness and marker groups end here.
      if (record == kThickRecord || record == kLastMarkerStyleRecord) lastSource_ = kNoMenu;
    }
  }

 private:
  // The running height stops growing once the preferred item has been added, while the total goes
  // on. With items of 20 and separators of 8, two items, a separator and then the preferred item
  // give -10 + 20 + 20 + 8 + 20 = 58, which is the middle of that last item.
  void Count(int32_t height, bool preferred) {
    build_.totalHeight += height;
    if (!passed_) build_.runningHeight += height;
    if (preferred) passed_ = true;
  }

  void AddSeparator(MenuHandle menu) {
    MenuItem separator;
    separator.kind = MenuItemKind::kSeparator;
    model_.InsertItem(menu, -1, separator);
    // Separators inside the colour submenu do not add to the height of the main menu.
    if (menu == build_.menu) Count(metrics_.separator, false);
  }

  // A row of its own for the record, placed at the menu's next position;
  // the item's id, 0 when no row could be had.
  uint32_t AddCommand(MenuHandle menu, int32_t record, const MenuItem& source) {
    CommandRowOwner owner;
    owner.menu = menu;
    // The position is read before the insertion, so it is the index the new item is about to get.
    owner.position = model_.ItemCount(menu);
    const int32_t row = AddCommandRow(owner, record);
    if (row < 0) return 0;
    // Recorded at once, so that releasing the build also returns this row.
    build_.rows.push_back(row);
    MenuItem item;
    item.kind = MenuItemKind::kCommand;
    item.id = static_cast<uint32_t>(MenuIdOfCommandRow(row));
    item.text = CutText(source.text);
    item.enabled = source.enabled;
    item.checked = source.checked;
    model_.InsertItem(menu, -1, item);
    if (menu == build_.menu) {
      ++build_.inserted;
      // Only the first item with the preferred record is taken; passed_ shuts out later
      // duplicates.
      const bool preferred = !passed_ && record == build_.preferredRecord;
      if (preferred) build_.preferredId = item.id;
      Count(metrics_.item, preferred);
    }
    return item.id;
  }

  // The Colour popup as a submenu of its own: its swatches and its
  // commands, enabled or greyed together.
  void CopyColorPopup(const MenuItem& popupItem) {
    // The popup's own submenu handle serves as the group source, so the colour entry gets a
    // separator before it and another before a following item from a different menu.
    if (build_.inserted > 0 && popupItem.submenu != lastSource_) AddSeparator(build_.menu);
    MenuHandle sub = model_.CreateMenu();
    for (int32_t i = 0; i < model_.ItemCount(popupItem.submenu); ++i) {
      MenuItem item = *model_.Item(popupItem.submenu, i);
      if (item.kind == MenuItemKind::kColorSwatch) {
        item.enabled = colors_.enabled;
        model_.InsertItem(sub, -1, item);
      } else if (item.kind == MenuItemKind::kCommand && IsCommandId(item.id)) {
        const int32_t row = CommandRowFromMenuId(static_cast<int32_t>(item.id));
        const int32_t record = GetCommandRowRecord(row);
        if (record < 0) continue;
        // The selection test is not applied to these commands; the colour state alone decides
        // whether they are enabled. Just the other-colour command can carry a check mark.
        item.enabled = colors_.enabled;
        item.checked = record == kOtherColorRecord && colors_.otherChecked;
        AddCommand(sub, record, item);
      } else if (item.kind == MenuItemKind::kSeparator) {
        AddSeparator(sub);
      }
    }
    MenuItem holder;
    holder.kind = MenuItemKind::kPopup;
    holder.submenu = sub;
    holder.text = popupItem.text;
    holder.enabled = colors_.enabled;
    model_.InsertItem(build_.menu, -1, holder);
    ++build_.inserted;
    // The submenu takes up one item's height in the main menu, whatever it contains.
    Count(metrics_.item, false);
    lastSource_ = popupItem.submenu;
  }

  MenuModel& model_;
  bool onObject_;
  ContextMenuMetrics metrics_;
  ContextColorState colors_;
  ContextMenuBuild& build_;
  // The menu the last copied item came from; kNoMenu makes the next item start a new group.
  MenuHandle lastSource_ = kNoMenu;
  // Set once the preferred item has been counted, which freezes the running height.
  bool passed_ = false;
};

}  // namespace

ContextMenuBuild BuildSketchContextMenu(MenuModel& model, MenuHandle bar, MenuHandle contextOnly,
                                        bool onObject, const ContextMenuMetrics& metrics,
                                        const ContextColorState& colors) {
  ContextMenuBuild build;
  build.menu = model.CreateMenu();
  // Starting half an item below zero makes the sum end at the middle of the preferred item instead
  // of its lower edge.
  build.runningHeight = -metrics.item / 2;
  std::vector<MenuHandle> popups;
  for (int32_t i = 0; i < model.ItemCount(bar); ++i) {
    const MenuItem* item = model.Item(bar, i);
    if (item->kind == MenuItemKind::kPopup && model.IsMenu(item->submenu)) {
      popups.push_back(item->submenu);
    }
  }
  if (model.IsMenu(contextOnly)) popups.push_back(contextOnly);
  // Enough free rows for every item the menu may take.
  int32_t wanted = 0;
  // Counts commands at any depth without testing them, so the result is an upper bound on the rows
  // needed. It is a std::function because the lambda has to call itself by name.
  const std::function<void(MenuHandle)> count = [&](MenuHandle menu) {
    for (int32_t i = 0; i < model.ItemCount(menu); ++i) {
      const MenuItem* item = model.Item(menu, i);
      if (item->kind == MenuItemKind::kPopup) {
        count(item->submenu);
      } else if (item->kind == MenuItemKind::kCommand) {
        ++wanted;
      }
    }
  };
  for (MenuHandle popup : popups) count(popup);
  ReserveCommandRows(wanted);
  Builder builder(model, onObject, metrics, colors, &build);
  for (MenuHandle popup : popups) builder.FindPreferred(popup);
  for (MenuHandle popup : popups) builder.Copy(popup);
  if (build.inserted == 0) ReleaseSketchContextMenu(model, &build);
  return build;
}

// Clears the rows and the handle as it goes, so a second call on the same build finds nothing to
// do. The builder relies on this for an empty menu, which it releases before returning.
void ReleaseSketchContextMenu(MenuModel& model, ContextMenuBuild* build) {
  for (auto it = build->rows.rbegin(); it != build->rows.rend(); ++it) RemoveCommandRow(*it);
  build->rows.clear();
  if (build->menu != kNoMenu) model.DestroyMenu(build->menu);
  build->menu = kNoMenu;
}

// Normally the top lies runningHeight above the cursor: a cursor at 300 and a running height of 58
// give 242. If there is no such room above, the menu opens at 0 and moves right. If it would pass
// the bottom margin it is pushed up and moves right too: with a total of 400 and a work bottom of
// 600, 642 exceeds 595, so the top becomes 195.
ContextMenuPlace PlaceSketchContextMenu(int32_t cursorY, int32_t runningHeight, int32_t totalHeight,
                                        int32_t workBottom) {
  constexpr int32_t kRightShift = 21;
  constexpr int32_t kBottomMargin = 5;
  ContextMenuPlace place;
  if (runningHeight >= cursorY) {
    place.shiftRight = kRightShift;
    return place;
  }
  place.top = cursorY - runningHeight;
  if (place.top + totalHeight > workBottom - kBottomMargin) {
    place.top = workBottom - totalHeight - kBottomMargin;
    place.shiftRight = kRightShift;
  }
  return place;
}

}  // namespace vel
