/*
 * Installs the Graph menu's commands and Plot Table Data by passing the modules on to the commands
 * library's own installers.
 */
#include "app/wiring/graph_menu_wiring.h"

#include "commands/graph/graph_commands.h"
#include "commands/graph/plot_table_data.h"
#include "commands/graph/plotted_points.h"
#include "dialogs/graph/plot_dialogs.h"
#include "engine/services/modules.h"

namespace vel {
void InstallGraphMenu(Modules& modules) {
  InstallGraphCommands(modules);
}

void InstallPlotTableData(Modules& modules) {
  InstallPlotTableDataCommand(modules);
}

}  // namespace vel
