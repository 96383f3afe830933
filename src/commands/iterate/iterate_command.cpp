// The Iterate command and the depth steps of selected iterations.
#include "commands/iterate/iterate_command.h"

#include "commands/command_ports.h"
#include "commands/command_table.h"
#include "commands/iterate/iterate_grid.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "values/iteration.h"

namespace vel {
namespace {

constexpr int32_t kMessageOnlyPointsSelection = 145;
constexpr int32_t kMessageDependentsDropped = 148;
// The mode bit that asks for a depth value; CmdIterate tests this bit and ignores the others.
constexpr int32_t kDepthValueVariant = 0x100;

}  // namespace

void CmdIterate(Sketch* sketch, int32_t mode) {
  IterateGrid grid;
  bool dropped = false;
  int32_t message = sketch == nullptr
                        ? kMessageOnlyPointsSelection
                        : grid.Init(*sketch, (mode & kDepthValueVariant) != 0, &dropped);
  // Runs only once Init has accepted the selection, because it walks down from the pre-images
  // stored there.
  if (message == 0) message = grid.MarkCandidates();
  if (message != 0) {
    ShowEngineMessage(message, 0);
    if (dropped) ShowEngineMessage(kMessageDependentsDropped, 0);
    grid.Free();
    return;
  }
  if (dropped) ShowEngineMessage(kMessageDependentsDropped, 0);
  // Must be set before the dialog runs, since PickTest refuses picks while it is false. The
  // preview comes before SyncControls, which enables controls by what the preview produced.
  grid.dialogOpen = true;
  grid.RebuildPreview(false);
  grid.SyncControls();
  const int32_t result = CommandPorts(sketch->modules).Dialogs().Iterate(*sketch, &grid);
  grid.dialogOpen = false;
  // An answer other than 1 cancels, and Finish then removes the preview and reselects the
  // pre-images.
  grid.Finish(result == 1);
}

void StepIterationsCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  // Only 0 steps up; other arguments step down.
  AdjustSelectedIterations(sketch, argument == 0 ? 1 : -1, kIterationOptionDepth);
}

void InstallIterateCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::Iterate, &CmdIterate);
  InstallCommandAction(modules, CommandAction::StepIterations, &StepIterationsCommand);
}

}  // namespace vel
