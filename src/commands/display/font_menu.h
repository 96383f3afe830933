#pragma once
// The font menu: every face of the font table as an item (command 32899 +
// entry index), and above them, under their heading, the recently used
// fonts.
#include <cstdint>

#include "commands/menu_model.h"

namespace vel {

// FontTable::AppendFontMenu: remembers where the recent fonts go (the
// menu's current end), the parent menu and the font menu's place in it,
// then appends the faces (at most 1000).
void AppendFontMenu(MenuModel* model, MenuHandle fontMenu, MenuHandle parent,
                    int32_t positionInParent);
// FontTable::InsertRecentFontsMenu: with recent fonts, the first time a
// disabled heading and a separator; then one item per recent font above
// the separator, labelled in the order of GetRecentFontEntry.
void InsertRecentFontsMenu(MenuModel* model);
// The parent menu and the font menu's position in it (the item the text
// format commands enable); false before AppendFontMenu.
bool FontMenuParent(MenuHandle* parent, int32_t* position);
// The font-table entry a command of the font menu names; -1 for others.
int32_t FontEntryOfCommand(uint32_t id);
// Forgets the menu (when it is destroyed).
void ForgetFontMenu();

}  // namespace vel
