// The current-sketch context. Switching is a handful of stores so that
// every handler can afford to bracket its work with it.
#include "engine/engine_context.h"

#include "engine/activities.h"
#include "engine/frame_timer.h"
#include "engine/modules.h"
#include "engine/services/command_services.h"
#include "engine/services/motion_services.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"
#include "engine/timers.h"

namespace vel {
namespace {

Sketch* g_current = nullptr;
PageRecord* g_currentPage = nullptr;
Sketch* g_displayed = nullptr;
PageRecord* g_displayedPage = nullptr;
int32_t g_displayedFlag = 0;
uint32_t g_activations = 0;

}  // namespace

Sketch* CurrentSketch() {
  return g_current;
}
Sketch& CurrentSketchOrEmpty() {
  // One instance shared by all callers, so anything written to it would still be there for the
  // next one.
  static Sketch empty;
  return g_current != nullptr ? *g_current : empty;
}
PageRecord* CurrentPage() {
  return g_currentPage;
}
Sketch* DisplayedSketch() {
  return g_displayed;
}
PageRecord* DisplayedPage() {
  return g_displayedPage;
}
int32_t IsCurrentDisplayed() {
  return g_displayedFlag;
}
uint32_t ActivationCount() {
  return g_activations;
}

void SetCurrentSketch(Sketch* sketch, Sketch** previous) {
  Sketch* prior = g_current;
  // Reported even when nothing changes, so that a caller's switch back is right in nested brackets
  // too.
  if (previous) *previous = prior;
  if (sketch != prior) {
    g_current = sketch;
    g_currentPage = sketch ? sketch->page : nullptr;
    g_displayedFlag = (sketch != nullptr && sketch == g_displayed) ? 1 : 0;
    // The heap follows the sketch, because handles are resolved against the current heap.
    SetCurrentHeap(sketch ? &sketch->heap : nullptr);
  } else if (sketch == nullptr) {
    g_displayedFlag = 0;
  }
}

void ActivateSketch(Sketch* sketch) {
  ++g_activations;
  ShellSvc().FlushPendingStatusText();
  // The old sketch is made current while its tracking ends, so that the work runs on its own page
  // and heap. This has to come before the displayed sketch is replaced below.
  if (g_displayed != nullptr && g_displayed != sketch) {
    SetCurrentSketch(g_displayed, nullptr);
    PointerSvc().EndTrackingSession();
  }
  SetCurrentSketch(sketch, nullptr);
  MotionSvc().SyncMotionActivity(sketch);
  StopActivities(kActivityMotions | kActivityPaused);
  g_displayed = sketch;
  g_displayedPage = sketch ? sketch->page : nullptr;
  // A frame timer marked active is armed again for the sketch now shown.
  if (sketch != nullptr && sketch->frameTimer.active) {
    ArmTimer(&sketch->frameTimer, 0, kFramePeriodMs);
  }
  // The switch above compared the sketch with the previously displayed one, so its flag may be 0
  // here and is set again now that both are the same.
  g_displayedFlag = sketch != nullptr ? 1 : 0;
  // Command classes count from 1, and the last number is included.
  for (int32_t c = 1; c <= kCommandClassCount; ++c) CommandSvc().MarkCommandClassDirty(c);
  // The hook may be empty when no module has supplied a canceller.
  if (auto cancel = ProgramModules().Hooks<LocusStateTimerCanceller>().Get().cancel) cancel();
}

void ClearEngineContext() {
  g_current = nullptr;
  g_currentPage = nullptr;
  g_displayedFlag = 0;
  SetCurrentHeap(nullptr);
}

}  // namespace vel
