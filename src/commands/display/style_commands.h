#pragma once
// Line and point styles, Bring To Front and Send To Back, stepping values and resolutions, and
// colouring the selection.
#include <cstdint>

#include "commands/command_table.h"

namespace vel {

class Modules;

// The argument of SetLineOrPointStyle: the value in the low 6 bits, the group
// (line pattern, line width or point size) and Shift's alternate bit.
inline constexpr int32_t kStyleGroupLinePattern = 0x80;
inline constexpr int32_t kStyleGroupLineWidth = 0xC0;
inline constexpr int32_t kStyleGroupPointSize = 0x00;
inline constexpr int32_t kStyleKeepDefault = 0x100;

// Display ▸ line and point styles (action 39).
void SetLineOrPointStyle(Sketch* sketch, int32_t argument);
// Bring To Front (0) and Send To Back (1): re-stacks the selected objects of
// layer ring 1, the only ring whose order the user decides (action 69).
void ArrangeCommand(Sketch* sketch, int32_t argument);
// State handler 19; the record's parameter is 0 (front) or 1 (back).
int32_t ArrangeCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
// Increase (0) and Decrease (1) Value: every selected parameter by its increment (action 70).
void StepValueCommand(Sketch* sketch, int32_t argument);
// Increase (0) and Decrease (1) Resolution of the selected loci and plots (action 71).
void StepResolutionCommand(Sketch* sketch, int32_t argument);

// A colour swatch (0x00BBGGRR): every selected object that takes a colour
// gets it, texts in their style too and the picture an object rests on
// with it; unless keepDefaults, and while the sketch's colour-by-class
// option is on, it becomes the default of each object's class. One undo
// step; false when nothing selected takes a colour.
bool ApplyColorToSelection(Sketch* sketch, uint32_t color, bool keepDefaults);
// Whether some selected object takes a colour (what ApplyColorToSelection
// would colour).
bool SelectionTakesColor(const Sketch* sketch);

// Fills actions 39, 69, 70, 71 and state handler 19.
void InstallStyleCommands(Modules& modules);

}  // namespace vel
