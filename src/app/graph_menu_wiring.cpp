/*
 * Connects the graph commands to the plot dialogs by registering a runner for each dialog. The
 * point and value runners first fill in hooks, so that field changes and picks made in the dialog
 * reach their handlers; the curve dialog needs none and is registered directly.
 */
#include "app/graph_menu_wiring.h"

#include "commands/graph_commands.h"
#include "commands/plotted_points.h"
#include "dialogs/plot_dialogs.h"

namespace vel {
namespace {

int32_t RunPlotPoints(PlotPointRecord* record) {
  PlotPointDialogHooks hooks;
  hooks.fieldsChanged = &PlotPointFieldsChanged;
  hooks.pickTest = &PlotPointPickTest;
  hooks.pickAccept = &PlotPointPickAccept;
  return RunPlotPointDialog(record, hooks);
}

int32_t RunPlotValue(PlotValueRecord* record) {
  PlotValueDialogHooks hooks;
  hooks.fieldsChanged = &PlotValueFieldsChanged;
  hooks.pickTest = &PlotValuePickTest;
  hooks.pickAccept = &PlotValuePickAccept;
  return RunPlotValueDialog(record, hooks);
}

}  // namespace

void InstallGraphMenu([[maybe_unused]] Modules& modules) {
  InstallGraphCommands();
  SetPlotPointDialogRunner(&RunPlotPoints);
  SetPlotValueDialogRunner(&RunPlotValue);
  SetPlotCurveDialogRunner(&RunPlotCurveDialog);
}

}  // namespace vel
