// The displayed sketch: which sketch the active window of the workspace in
// force shows.
#include "engine/sketch/engine_context.h"

#include "engine/base/catalogue.h"
#include "engine/base/refresh_class.h"
#include "engine/runtime/timers.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/services/motion_services.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"

namespace vel {

// Reads the workspace in force on each call, so the answer changes when another workspace takes
// over. It is null after ActivateSketch(nullptr).
Sketch* DisplayedSketch() {
  return CurrentWorkspace().Display().displayed;
}
bool IsDisplayedSketch(const Sketch* sketch) {
  return sketch != nullptr && sketch == CurrentWorkspace().Display().displayed;
}
PageRecord* DisplayedPage() {
  return CurrentWorkspace().Display().page;
}
uint32_t ActivationCount() {
  return CurrentWorkspace().Display().activations;
}

// Counts each call, including one with null or with the sketch already displayed.
void ActivateSketch(Sketch* sketch) {
  DisplayState& display = CurrentWorkspace().Display();
  ++display.activations;
  ShellSvc().FlushPendingStatusText();
  // Activating the sketch already on screen skips this, so a tracking session in progress
  // survives.
  if (display.displayed != nullptr && display.displayed != sketch) {
    PointerSvc().EndTrackingSession();
  }
  MotionSvc().SyncMotionActivity(sketch);
  // The activities still belong to the sketch that was displayed.
  StopActivities(kActivityMotions | kActivityPaused);
  // Sketch and page change together, and both become null when no sketch is given.
  // IsDisplayedSketch answers for the new sketch only from here on.
  display.displayed = sketch;
  display.page = sketch ? sketch->page : nullptr;
  // Re-arms only a timer that is already running; SketchStartFrameTimer would return early for it.
  // An idle sketch stays idle.
  if (sketch != nullptr && sketch->frameTimer.active) {
    ArmTimer(&sketch->frameTimer, 0, kFramePeriodMs);
  }
  // Classes numbered below Selection are not marked.
  for (int32_t c = ToIndex(RefreshClass::Selection); c < kRefreshClassCount; ++c)
    CommandSvc().MarkCommandClassDirty(static_cast<RefreshClass>(c));
  if (auto cancel = ProgramModules().Hooks<LocusStateTimerCanceller>().Get().cancel) cancel();
}

}  // namespace vel
