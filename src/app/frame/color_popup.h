#pragma once
// The colour popup under the text format bar's colour button: the 16
// colours of the program's custom colour table as swatches (the one of
// the current colour checked) and "其它(&O)…", which opens the colour
// dialog. The chosen colour goes to the edited or selected texts.
#include <cstdint>

class QWidget;

namespace vel {

struct Sketch;

// The format bar's colour button command.
inline constexpr uint32_t kColorButtonCommand = 32792;
// What TrackColorPopup answers besides a swatch index 0..15.
inline constexpr int32_t kColorPopupOther = 16;
inline constexpr int32_t kColorPopupCancelled = -1;
// A swatch item's size in the popup.
inline constexpr int kColorPopupItemWidth = 40;
inline constexpr int kColorPopupItemHeight = 16;

// Pops the menu up under the anchor and answers the pick. With hasColor
// the swatch of currentColor (0x00BBGGRR) carries the check mark; greyed
// shows every swatch greyed and nothing can be picked.
int32_t TrackColorPopup(QWidget* anchor, bool hasColor, uint32_t currentColor, bool greyed);

// The whole command on the sketch's edited or selected texts: the popup,
// the colour dialog for "其它", and the colour applied (Shift held: only
// the texts change, not the defaults of new texts). False when nothing
// was applied.
bool RunColorButtonCommand(Sketch* sketch, QWidget* anchor);

}  // namespace vel
