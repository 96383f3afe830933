#pragma once
// The Object page ("对象": the description, "父对象"/"子对象" menus that
// move the sheet to the chosen object, "隐藏(&H)", "可以被选中(&A)") and the Label page
// ("标签": the text "标签(&L)", "显示标签(&S)" and the box that lets custom
// tools use the label) of the Properties sheet. Typing in the label field
// turns symbol names in braces into their characters at once and previews
// the text through the sheet.
#include "dialogs/sheets/object_properties_sheet.h"

namespace vel {

inline constexpr uint16_t kObjectPageHiddenId = 1066;
inline constexpr uint16_t kObjectPageSelectableId = 1159;
inline constexpr uint16_t kObjectPageParentsId = 1015;
inline constexpr uint16_t kObjectPageChildrenId = 1016;
inline constexpr uint16_t kObjectPageDescriptionId = 1071;
// The menus' items are numbered from here, in list order.
inline constexpr int32_t kObjectPageFirstItemId = 4096;
// The most characters of a menu item, before its "&"s are doubled.
inline constexpr int kObjectMenuItemRoom = 40;
inline constexpr uint16_t kLabelPageTextId = 1064;
inline constexpr uint16_t kLabelPageShownId = 1065;
inline constexpr uint16_t kLabelPageUseLabelId = 1100;

// A parent's or child's menu item: its genus and label, cut to the room,
// with "&" doubled so that it shows as written.
QString ObjectMenuItemText(Sketch& sketch, GObj* obj);

PropertyPage* MakeObjectPage(PropertiesRun& run, int32_t kind, DialogField* block);
PropertyPage* MakeLabelPage(PropertiesRun& run, int32_t kind, DialogField* block);

}  // namespace vel
