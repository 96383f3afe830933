#pragma once
// The menus as plain data: menus addressed by handle, each an ordered list
// of items (commands, separators, popups, colour swatches). The builder
// writes it; the application turns it into its own menus and rebuilds them
// when the revision changes.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vel {

// Opaque, as the command rows hold it; never dereferenced outside the model.
using MenuHandle = void*;
inline constexpr MenuHandle kNoMenu = nullptr;

enum class MenuItemKind : uint8_t { kCommand, kSeparator, kPopup, kColorSwatch };

struct MenuItem {
  MenuItemKind kind = MenuItemKind::kCommand;
  uint32_t id = 0;               // command id; 0 for separators and popups
  MenuHandle submenu = kNoMenu;  // popups
  // As shown: "&" marks the mnemonic, a tab separates the shortcut label.
  // A popup's text is its title.
  std::u16string text;
  // Shown instead of text while Shift is held; empty when the item has no
  // Shift form of its own.
  std::u16string alternateText;
  bool enabled = true;
  bool checked = false;
};

class MenuModel {
 public:
  MenuHandle CreateMenu();
  // Destroys the menu and, through its popup items, every submenu it holds.
  void DestroyMenu(MenuHandle menu);
  bool IsMenu(MenuHandle menu) const;

  int32_t ItemCount(MenuHandle menu) const;
  // Null when the menu or the position does not exist.
  const MenuItem* Item(MenuHandle menu, int32_t position) const;
  MenuItem* MutableItem(MenuHandle menu, int32_t position);
  // Inserts before position; a position past the end (or negative) appends.
  // Returns the position used, -1 when the menu does not exist.
  int32_t InsertItem(MenuHandle menu, int32_t position, MenuItem item);
  // Takes the item out; a popup's submenu stays alive (see DestroyMenu).
  bool RemoveItem(MenuHandle menu, int32_t position);

  // The first item with this command id below root, depth first.
  bool FindCommand(MenuHandle root, uint32_t id, MenuHandle* menu, int32_t* position) const;

  // Changes with every edit, so viewers know when to rebuild.
  uint32_t Revision() const { return revision_; }
  void Touch() { ++revision_; }

 private:
  struct Menu {
    std::vector<MenuItem> items;
  };
  Menu* Find(MenuHandle menu);
  const Menu* Find(MenuHandle menu) const;
  bool FindCommandBelow(MenuHandle root, uint32_t id, int32_t depth, MenuHandle* menu,
                        int32_t* position) const;

  // A handle is the address of its menu; the map both owns the menus and
  // tells a live handle from a stale one.
  std::unordered_map<const void*, std::unique_ptr<Menu>> menus_;
  uint32_t revision_ = 0;
};

}  // namespace vel
