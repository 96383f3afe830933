#pragma once
// The Graph menu's commands on coordinate systems and plotted objects:
// defining a coordinate system from the selection (action DefineCoordinateSystem), showing and
// hiding the grid or the whole system (StateHandler::Grid, action ToggleGrid), plotting
// points (actions PlotPoints and PlotPointAtValue, plotted_points.h) and parametric curves (action
// 79). The grid forms, grid points and snapping are grid_commands.h.
#include <cstdint>

#include "commands/command_table.h"
#include "engine/base/plot_dialog_records.h"

namespace vel {

struct Sketch;
class Modules;

// Record 59 (Show/Hide Grid): "显示网格" / "隐藏网格" by whether the marked
// system's grid shows, or the whole system's texts in alternate mode.
int32_t GridCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out);

// Action DefineCoordinateSystem: the selection form the state program chose (0 nothing usable,
// 1 origin, 2 unit length, 3 origin and unit length, 6 two unit lengths,
// 7 origin and two unit lengths, 8 unit circle). Offers to show an existing
// system instead.
void DefineCoordinateSystemCommand(Sketch* sketch, int32_t argument);
// Action ToggleGrid: bit 0 the marked system's grid shows now (so it hides), bit 1
// the whole system rather than its grid.
void ToggleGridCommand(Sketch* sketch, int32_t argument);
// Action PlotParametricCurve: a parametric curve of two functions over a domain chosen in
// the dialog (the last one used is offered again).
void PlotParametricCurveCommand(Sketch* sketch, int32_t argument);

// The domain the curve command offers next; starts as [0, 1].
void RememberedCurveDomain(double* low, double* high);

// Fills StateHandler::Grid, actions DefineCoordinateSystem, ToggleGrid, PlotPoints,
// PlotPointAtValue and PlotParametricCurve, and lets the coordinate-system finder create systems.
void InstallGraphCommands(Modules& modules);

}  // namespace vel
