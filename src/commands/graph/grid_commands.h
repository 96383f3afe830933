#pragma once
// The grid items of the Graph menu: the grid forms and trig axes (state
// handler 7, action SetGridForm), grid points (action ToggleGridPoints) and snapping points to the
// grid (StateHandler::SnapPoints, action ToggleSnapPoints). They act on the marked coordinate
// system, or on the one the finder reveals or makes.
#include <cstdint>

#include "commands/command_table.h"

namespace vel {

struct Sketch;
class Modules;

// Records 65 to 67 (polar, square, rectangular grid), 68 (trig axes) and
// 148 (grid points).
int32_t GridFormCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);
// Record 60 (snap points).
int32_t SnapPointsCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);

// Action SetGridForm: 0 polar, 1 square, 2 rectangular grid, 3 toggles trig axes.
void SetGridFormCommand(Sketch* sketch, int32_t argument);
// Action ToggleGridPoints: the new grid-points flag, one step of the history.
void ToggleGridPointsCommand(Sketch* sketch, int32_t argument);
// Action ToggleSnapPoints.
void ToggleSnapPointsCommand(Sketch* sketch, int32_t argument);

// Fills StateHandler::GridForm and StateHandler::SnapPoints and actions ToggleSnapPoints,
// SetGridForm and ToggleGridPoints.
void InstallGridCommands(Modules& modules);

}  // namespace vel
