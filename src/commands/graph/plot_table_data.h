#pragma once
// Plot Table Data (action PlotTableData): the entry rows of the selected
// table plotted as points, one column giving x (or r) and another y (or
// theta). The column dialog is installed by the dialogs library; without
// one the command does nothing.
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/base/plot_dialog_records.h"

namespace vel {

struct Sketch;
struct Table;
class Modules;

// Marks the shown columns that hold a number in an entry row and proposes
// the first such column for x and the second for y (the first for both
// when there is only one). False when no column holds a number.
bool ChoosePlotColumns(const Table* table, PlotDataRecord* record);

// The points of the entry rows whose two cells both read as numbers, the
// second converted from degrees to radians when asked; *largest gets the
// largest magnitude of each coordinate.
std::vector<PointD> CollectTablePoints(const Table* table, int32_t xColumn, int32_t yColumn,
                                       bool degreesToRadians, PointD* largest);

void PlotTableDataCommand(Sketch* sketch, int32_t argument);
void InstallPlotTableDataCommand(Modules& modules);

}  // namespace vel
