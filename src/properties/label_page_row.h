#pragma once
// The Label page's row: the label text (a user label; an automatic one
// loads as empty), whether it shows, and whether custom tools use it.
// Storing records the changes as one step of the object's looks; a
// label named on the page takes the style of its kind of text.
#include "properties/page_rows.h"

namespace vel {

inline constexpr int32_t kLabelFieldText = 0;
inline constexpr int32_t kLabelFieldShown = 1;
inline constexpr int32_t kLabelFieldStyle = 2;
inline constexpr int32_t kLabelFieldUseLabel = 3;
// The entry of the use-label box's caption in the dialog texts.
inline constexpr int32_t kLabelFieldCaption = 4;
// Room of the label text, in characters.
inline constexpr int32_t kLabelPageTextRoom = 256;

PropertyPageRow LabelPageRow();

}  // namespace vel
