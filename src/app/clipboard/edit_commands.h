#pragma once
// The Edit menu's Cut, Copy, Paste and Clear on the active sketch: with an
// in-place text editor open they work on its text, otherwise on the
// selected objects; the Paste item's state names what a paste would do.
#include <cstdint>
#include <functional>

namespace vel {

struct Sketch;
class Modules;

struct CommandState;
struct SketchDocument;

// Paste arguments: bit 0 replaces the selected picture's image; bit 28 is
// set when Shift was up (pictures keep their own pixel size).
inline constexpr int32_t kPasteReplace = 0x1;
inline constexpr int32_t kPasteKeepSize = 0x10000000;

// The command actions: each works on the sketch it is given (none: nothing
// to do).
void CopySelection(Sketch* sketch, bool cut);
void PasteCommand(Sketch* sketch, int32_t argument);
void ClearCommand(Sketch* sketch);
// The state handler of the Paste row; non-zero when enabled.
int32_t PasteCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
// Every page's paste anchor becomes none; the sketch copied from, when
// given, gets its visible origin plus the copy offset (when set).
void ResetPasteAnchors(Sketch* copiedFrom);

// The beep of a command that could not read what it expected, a seam of
// the modules; null: the platform's beep.
struct EditBeepHook {
  std::function<void()> beep;
};

// Fills the action and state-handler slots of the edit commands.
void InstallEditCommands(Modules& modules);

}  // namespace vel
