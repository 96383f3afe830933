#pragma once
// The state handlers of commands whose state depends only on the engine,
// the alternate mode and the host's windows: static items, undo and redo,
// show all hidden, the toolbox and text palette toggles, save, save as,
// close, preferences and select all. The other handlers belong to the libraries of the
// commands they serve and are registered by them.
#include <array>
#include <cstdint>

#include "commands/command_table.h"

namespace vel {

int32_t StaticCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
int32_t SketchCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
int32_t UndoRedoCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
int32_t ToolboxCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
int32_t ShowHiddenCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
int32_t TextPaletteCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
int32_t SaveCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
int32_t SaveAsCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
int32_t CloseCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
int32_t PreferencesCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
// Select All: the genus it selects and its text follow the current tool.
int32_t SelectAllCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);

// Puts the handlers above into their slots.
void InstallOwnCommandStateHandlers(std::array<CommandStateHandler, kStateHandlerCount>& slots);

}  // namespace vel
