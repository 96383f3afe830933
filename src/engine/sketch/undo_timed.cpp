#include "engine/sketch/undo_timed.h"

#include "engine/base/status.h"
#include "engine/runtime/waits.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_hooks.h"

namespace vel {
namespace {

// What TimedUndoRedo watches of the user's input.
constexpr int32_t kInterruptKinds = kInterruptEscape;
// Motions and their pause go on through an undo, as through a page change.
constexpr int32_t kKeepMotions = kActivityMotions | kActivityPaused;

}  // namespace

int32_t TimedUndoRedo(Sketch* sketch, int32_t argument) {
  const bool redo = (argument & kUndoArgumentRedo) != 0;
  const bool all = (argument & kUndoArgumentAll) != 0;
  // An open text edit stays: its own one-level undo takes the command.
  StopActivities(kKeepMotions | kActivityTextEdit);
  if (sketch == nullptr) return kStatusMissingBlock;
  if (sketch->editor != nullptr) {
    // The editor's own one-level undo takes the command.
    if (GetUndoHooks(*sketch).swapEditorUndo != nullptr)
      GetUndoHooks(*sketch).swapEditorUndo(sketch->editor, redo);
    return kStatusOk;
  }
  for (;;) {
    TimeValue deadline = TimeNow();
    TimeAddMilliseconds(&deadline, kTimedUndoStepMilliseconds);
    const int32_t result = StepUndoRedo(*sketch, !redo);
    if (!all || result != kStatusOk) return result;
    if ((redo ? sketch->undoRedo : sketch->undoCurrent) == nullptr) return result;
    ClearSelection(*sketch);
    if (!sketch->pendingRedraw.IsEmpty()) ShellSvc().FlushAllViewRedraws(sketch->document);
    EngineWaits().UntilUndoStep(deadline);
    if (ShellSvc().UserInterrupted(kInterruptKinds)) return result;
  }
}

}  // namespace vel
