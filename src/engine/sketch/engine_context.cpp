// The displayed sketch: which sketch the active window shows.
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

namespace vel {
namespace {

Sketch* g_displayed = nullptr;
PageRecord* g_displayedPage = nullptr;
uint32_t g_activations = 0;

}  // namespace

Sketch* DisplayedSketch() {
  return g_displayed;
}
PageRecord* DisplayedPage() {
  return g_displayedPage;
}
uint32_t ActivationCount() {
  return g_activations;
}

void ActivateSketch(Sketch* sketch) {
  ++g_activations;
  ShellSvc().FlushPendingStatusText();
  if (g_displayed != nullptr && g_displayed != sketch) PointerSvc().EndTrackingSession();
  MotionSvc().SyncMotionActivity(sketch);
  // The activities still belong to the sketch that was displayed.
  StopActivities(kActivityMotions | kActivityPaused);
  g_displayed = sketch;
  g_displayedPage = sketch ? sketch->page : nullptr;
  if (sketch != nullptr && sketch->frameTimer.active) {
    ArmTimer(&sketch->frameTimer, 0, kFramePeriodMs);
  }
  for (int32_t c = ToIndex(RefreshClass::Selection); c < kRefreshClassCount; ++c)
    CommandSvc().MarkCommandClassDirty(static_cast<RefreshClass>(c));
  if (auto cancel = ProgramModules().Hooks<LocusStateTimerCanceller>().Get().cancel) cancel();
}

}  // namespace vel
