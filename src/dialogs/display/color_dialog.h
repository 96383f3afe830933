#pragma once
// The program's colour dialog. Its 16 custom colours are the program's
// custom colour table (text/text_colors.h), the one the colour menus show:
// what the user adds to the custom colours in any colour dialog of the
// program changes the same swatch of every colour menu, and the
// preference file keeps it.
#include <cstdint>

class QWidget;

namespace vel {

// The help page of the colour dialog (an entry of the help topics).
inline constexpr int32_t kColorDialogHelpTopic = 57;
inline constexpr int32_t kDialogCustomColorCount = 16;

// Runs the dialog, starting from *colour (0x00BBGGRR). On OK the chosen
// colour goes to *colour and the answer is true; on Cancel *colour stays.
// Either way the custom colours the user edited go back to the table, and
// the focus goes back to where it was.
bool ChooseColorWithHook(uint32_t* colour, QWidget* owner);
// The same dialog for a caller that keeps its own copy of the custom
// colours until it is confirmed (kDialogCustomColorCount colours in
// *custom, seeded from and read back into it); the table is not touched.
bool ChooseColorWithOwnCustomColors(uint32_t* colour, uint32_t* custom, QWidget* owner);

// For dialogs that edit a list of custom colours of their own: the colour
// dialog's custom colours before a run (count colours, the rest left as
// they are), and after it (writes kDialogCustomColorCount colours).
void SeedDialogCustomColors(const uint32_t* colours, int32_t count);
void ReadDialogCustomColors(uint32_t* out);

}  // namespace vel
