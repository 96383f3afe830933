/*
 * Owns the menus in a map keyed by their own addresses and looks a handle up there before using
 * it, so a handle that is not in the map gives null, 0, false or -1 and is not dereferenced.
 * Creating, destroying, inserting and removing raise the revision, and so does handing out a
 * mutable item.
 */
#include "commands/menu_model.h"

#include <utility>

namespace vel {

MenuHandle MenuModel::CreateMenu() {
  auto menu = std::make_unique<Menu>();
  Menu* handle = menu.get();
  menus_.emplace(handle, std::move(menu));
  ++revision_;
  return handle;
}

void MenuModel::DestroyMenu(MenuHandle menu) {
  auto it = menus_.find(menu);
  if (it == menus_.end()) return;
  // The items are moved out and the menu is erased before the submenus are destroyed. The
  // recursion erases from the same map, and a menu that holds itself is then no longer found,
  // which ends the recursion.
  std::vector<MenuItem> items = std::move(it->second->items);
  menus_.erase(it);
  ++revision_;
  for (const MenuItem& item : items) {
    if (item.kind == MenuItemKind::kPopup) DestroyMenu(item.submenu);
  }
}

bool MenuModel::IsMenu(MenuHandle menu) const {
  return Find(menu) != nullptr;
}

int32_t MenuModel::ItemCount(MenuHandle menu) const {
  const Menu* m = Find(menu);
  return m == nullptr ? 0 : static_cast<int32_t>(m->items.size());
}

const MenuItem* MenuModel::Item(MenuHandle menu, int32_t position) const {
  const Menu* m = Find(menu);
  if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) {
    return nullptr;
  }
  return &m->items[static_cast<size_t>(position)];
}

MenuItem* MenuModel::MutableItem(MenuHandle menu, int32_t position) {
  const MenuItem* item = std::as_const(*this).Item(menu, position);
  if (item == nullptr) return nullptr;
  // Raised when the pointer is handed out, not when it is written through, so a write made later
  // needs Touch(). The pointer does not outlast an insertion or removal in the same menu.
  ++revision_;
  return const_cast<MenuItem*>(item);
}

int32_t MenuModel::InsertItem(MenuHandle menu, int32_t position, MenuItem item) {
  Menu* m = Find(menu);
  if (m == nullptr) return -1;
  // In a menu of three items the positions 3, 7 and -1 all append at 3.
  size_t at = position < 0 || static_cast<size_t>(position) > m->items.size()
                  ? m->items.size()
                  : static_cast<size_t>(position);
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  ++revision_;
  return static_cast<int32_t>(at);
}

bool MenuModel::RemoveItem(MenuHandle menu, int32_t position) {
  Menu* m = Find(menu);
  if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) {
    return false;
  }
  m->items.erase(m->items.begin() + position);
  ++revision_;
  return true;
}

bool MenuModel::FindCommand(MenuHandle root, uint32_t id, MenuHandle* menu,
                            int32_t* position) const {
  // Id 0 is refused because separators and popups carry it, and a search would stop at the first
  // separator.
  return id != 0 && FindCommandBelow(root, id, 0, menu, position);
}

bool MenuModel::FindCommandBelow(MenuHandle root, uint32_t id, int32_t depth, MenuHandle* menu,
                                 int32_t* position) const {
  // Menus built here are trees; the depth bound keeps a menu that was made
  // to hold itself from looping.
  constexpr int32_t kMaxSearchDepth = 64;
  const Menu* m = Find(root);
  if (m == nullptr || depth > kMaxSearchDepth) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& item = m->items[i];
    // A popup is searched but its own id is not compared. The out parameters are written only on a
    // match.
    if (item.kind == MenuItemKind::kPopup) {
      if (FindCommandBelow(item.submenu, id, depth + 1, menu, position)) return true;
    } else if (item.id == id) {
      if (menu != nullptr) *menu = root;
      if (position != nullptr) *position = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

MenuModel::Menu* MenuModel::Find(MenuHandle menu) {
  return const_cast<Menu*>(std::as_const(*this).Find(menu));
}

const MenuModel::Menu* MenuModel::Find(MenuHandle menu) const {
  auto it = menus_.find(menu);
  return it == menus_.end() ? nullptr : it->second.get();
}

}  // namespace vel
