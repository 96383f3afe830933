#include "app/wiring/graph_menu_wiring.h"

#include "commands/graph/graph_commands.h"
#include "commands/graph/plot_table_data.h"
#include "commands/graph/plotted_points.h"
#include "dialogs/graph/plot_dialogs.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

int32_t RunPlotPoints(Sketch& sketch, PlotPointRecord* record) {
  PlotPointDialogHooks hooks;
  hooks.fieldsChanged = &PlotPointFieldsChanged;
  hooks.pickTest = &PlotPointPickTest;
  hooks.pickAccept = &PlotPointPickAccept;
  return RunPlotPointDialog(sketch, record, hooks);
}

int32_t RunPlotValue(Sketch& sketch, PlotValueRecord* record) {
  PlotValueDialogHooks hooks;
  hooks.fieldsChanged = &PlotValueFieldsChanged;
  hooks.pickTest = &PlotValuePickTest;
  hooks.pickAccept = &PlotValuePickAccept;
  return RunPlotValueDialog(sketch, record, hooks);
}

}  // namespace

void InstallGraphMenu(Modules& modules) {
  InstallGraphCommands(modules);
  modules.Hooks<PlotDialogRunnerHooks>().Install({&RunPlotPoints, &RunPlotValue});
  modules.Hooks<PlotCurveDialogRunnerHook>().Install({&RunPlotCurveDialog});
}

void InstallPlotTableData(Modules& modules) {
  InstallPlotTableDataCommand(modules);
  modules.Hooks<PlotDataDialogRunnerHook>().Install({&RunPlotDataDialog});
}

}  // namespace vel
