#pragma once
// The Object page's row: the object itself, the object to switch to,
// whether it is hidden (and was when the sheet opened) and whether it can
// be selected. Outside a tool sketch a hidden object shows while its sheet
// is open.
#include "properties/page_rows.h"

namespace vel {

// Fields of the Object page's block.
inline constexpr int32_t kObjectFieldSelf = 0;
inline constexpr int32_t kObjectFieldSwitchTo = 1;
inline constexpr int32_t kObjectFieldHidden = 2;
inline constexpr int32_t kObjectFieldHiddenAtOpen = 3;
inline constexpr int32_t kObjectFieldSelectable = 6;

PropertyPageRow ObjectPageRow();

}  // namespace vel
