#pragma once
// The Text popup of the Display menu and the text style commands it holds:
// plain, bold, underline, italic, overline, six sizes, larger, smaller, the
// text style dialog, then the fonts (font_menu.h) with the recent ones on
// top. What each command changes in the current text style, and how its
// item shows that style.
#include <cstdint>
#include <string>

#include "commands/menu_model.h"
#include "engine/base/text_style.h"

namespace vel {

inline constexpr uint32_t kTextPlainCommand = 32881;
inline constexpr uint32_t kTextBoldCommand = 32882;
inline constexpr uint32_t kTextUnderlineCommand = 32883;
inline constexpr uint32_t kTextItalicCommand = 32884;
inline constexpr uint32_t kTextOverlineCommand = 32885;
inline constexpr uint32_t kFirstTextSizeCommand = 32886;
inline constexpr uint32_t kLastTextSizeCommand = 32891;
inline constexpr uint32_t kTextLargerCommand = 32892;
inline constexpr uint32_t kTextSmallerCommand = 32893;
inline constexpr uint32_t kTextStyleDialogCommand = 32894;
// Stops the motions of every open document (Ctrl+\).
inline constexpr uint32_t kStopAllMotionsCommand = 32847;

// The sizes of 32886..32891, in points.
inline constexpr int16_t kTextMenuSizes[] = {9, 10, 12, 14, 18, 24};

// 32881..32893, the commands that change the current text style.
bool IsTextStyleCommand(uint32_t id);

// The change the command makes to the current style: only the attributes
// it sets are non-zero in *change; *sizeStep is +1 (larger), -1 (smaller)
// or 0. A switch (bold, italic, underline, the overline's decoration)
// toggles: on turns off, off or mixed turns on. False for other ids.
bool TextStyleCommandChange(uint32_t id, const TextStyle& current, TextStyle* change,
                            int32_t* sizeStep);

struct TextItemState {
  bool enabled = false;
  bool checked = false;
};
// How a text style command's item shows the current style (null: there
// is none, and every item is greyed).
TextItemState TextStyleItemState(uint32_t id, const TextStyle* current);

// Fills the Text popup: the style commands with their shortcut labels, the
// text style dialog's item, and the font list.
void FillTextMenu(MenuModel& model, MenuHandle menu);

// The status text of the Text popup's items (and of the stop-all-motions
// key); empty for other ids.
std::u16string TextMenuPrompt(uint32_t id);

}  // namespace vel
