#pragma once
// The tick-mark shape commands (records 140 to 145 of the command table,
// offered by the sketch's context menu): line, arrow, hollow and solid
// shapes and the two directions, checked as the selected marks have them.
#include <cstdint>

#include "commands/command_table.h"

namespace vel {

class Modules;

// State handler 20; the record's parameter is the shape (0-3) or the
// direction (4 along the path, 5 against it).
int32_t MarkerStyleCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);

// Fills StateHandler::MarkerStyle and action SetMarkerStyle (the shape change of the selected
// tick marks).
void InstallMarkerStyleCommands(Modules& modules);

}  // namespace vel
