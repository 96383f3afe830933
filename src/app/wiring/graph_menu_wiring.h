#pragma once
// The Graph menu's commands with their dialogs: the commands library's
// actions and coordinate-system creation, and the plot dialogs run over the
// commands' records with the commands' rules for what they accept.
namespace vel {

class Modules;

void InstallGraphMenu(Modules& modules);
// Plot Table Data (action PlotTableData) and its column dialog.
void InstallPlotTableData(Modules& modules);

}  // namespace vel
