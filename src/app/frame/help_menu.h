#pragma once
// The Help menu's own items: a table of caption and target pairs (string
// StringList::HelpTable) fills the top of the Help popup, so links change without the
// menu code. A caption's first character gives its level.
#include <cstdint>
#include <string>

#include "commands/menu_model.h"

namespace vel {

inline constexpr uint32_t kFirstHelpItemId = 0xB000;
inline constexpr int32_t kMaxHelpItems = 64;
inline constexpr uint32_t kLastHelpItemId = kFirstHelpItemId + kMaxHelpItems - 1;

// The popup of the bar titled like entry 0 of StringList::HelpTitle; kNoMenu when the bar
// has none (the control edition).
MenuHandle FindHelpSubmenu(const MenuModel& model, MenuHandle bar);
// Inserts the table's items (separators included) at the top of the popup,
// item k at position k with id kFirstHelpItemId + k; the number inserted.
int32_t FillHelpMenu(MenuModel* model, MenuHandle popup);
// The link of a Help item; empty for an id outside the table.
std::u16string HelpItemTarget(uint32_t id);
// The link of a help topic (StringList::HelpTopic).
std::u16string HelpTopicLink(int32_t topic);

}  // namespace vel
