// The frame timer drives motions, trace fading and per-frame UI work of a
// sketch. Late frames raise a shared delay that slows background sketches.
#include "engine/sketch/frame_timer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/runtime/timers.h"
#include "engine/services/document_services.h"
#include "engine/services/notices.h"
#include "engine/services/shell_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

int32_t g_adaptiveDelay = 0;
bool g_lateFrame = false;
uint32_t g_ticks = 0;
bool g_reportFrameTimes = false;
double g_frameStepMs = 0.0;
double g_framePaintMs = 0.0;

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int32_t AdaptiveDelay() {
  return g_adaptiveDelay;
}
void SetAdaptiveDelay(int32_t ms) {
  g_adaptiveDelay = ms;
}
bool LateFrameFlag() {
  return g_lateFrame;
}
void SetLateFrameFlag(bool late) {
  g_lateFrame = late;
}
uint32_t FrameTickCount() {
  return g_ticks;
}
void SetFrameTimeReport(bool on) {
  g_reportFrameTimes = on;
}
bool FrameTimeReportOn() {
  return g_reportFrameTimes;
}
void AddFramePaintTime(double ms) {
  if (g_reportFrameTimes) g_framePaintMs += ms;
}
void ReportPressPaintTime(double ms) {
  if (!g_reportFrameTimes) return;
  std::printf("press paint %.3f\n", ms);
  std::fflush(stdout);
}
void ReportRestPaintTime(double ms) {
  if (!g_reportFrameTimes) return;
  std::printf("rest paint %.3f\n", ms);
  std::fflush(stdout);
}

void AdaptFrameDelay(bool late) {
  if (late) {
    if (g_adaptiveDelay < 250) g_adaptiveDelay += 30;
  } else if (g_adaptiveDelay != 0) {
    g_adaptiveDelay = std::max(0, g_adaptiveDelay - 15);
  }
}

int32_t SketchOnFrameTick(TimerTask* task, int32_t /*finishing*/) {
  auto* sketch = static_cast<Sketch*>(task->data);
  if (g_reportFrameTimes && g_ticks > 0) {
    std::printf("frame %u recompute %.3f paint %.3f\n", g_ticks, g_frameStepMs, g_framePaintMs);
    std::fflush(stdout);
  }
  g_framePaintMs = 0.0;
  ++g_ticks;

  if (TimeReached(sketch->lateMark)) g_lateFrame = true;

  int32_t period = kFramePeriodMs;
  if (DocumentSvc().Preferences().adaptiveRate && !IsDisplayedSketch(sketch)) {
    period += g_adaptiveDelay;
  }
  task->period = period;
  TimeValue now = TimeNow();
  task->due = now;
  TimeAddMilliseconds(&task->due, period);
  sketch->lateMark = now;
  TimeAddMilliseconds(&sketch->lateMark, kLateMarkMs);

  // The modules' per-frame work (motions, buttons, popups, the caret, the
  // drop target) runs first, in registration order; then the traces fade.
  const auto started = std::chrono::steady_clock::now();
  int32_t busy = RunFrameTickSubscribers(sketch);
  if (g_reportFrameTimes) g_frameStepMs = MsSince(started);

  const int32_t fade = sketch->defaults.traceFade;
  if (fade > 0 && !sketch->pendingRedraw.IsEmpty()) {
    busy = 1;
    if (sketch->traceFadeCountdown-- <= 0) {
      ShellSvc().ReleaseViewOverlays(sketch->document);
      sketch->traceFadeCountdown = std::max(1, ((17 - fade) * 2) / 4);
    }
  }

  // Only views that show the sketch repaint: after a subscriber put another
  // page on screen, the update finds none of them.
  ViewSvc().RequestViewUpdate(sketch, IsDisplayedSketch(sketch) ? 0 : 1);

  return busy;
}

void SketchStartFrameTimer(Sketch* sketch) {
  if (sketch->frameTimer.active) return;
  sketch->frameTimer.data = sketch;
  StartTimedTask(&sketch->frameTimer, &SketchOnFrameTick, 0, kFramePeriodMs);
  sketch->lateMark = TimeNow();
  TimeAddMilliseconds(&sketch->lateMark, kLateMarkMs);
}

bool RunTimersAdaptive() {
  g_lateFrame = false;
  bool remaining = RunDueTimers();
  AdaptFrameDelay(g_lateFrame);
  return remaining;
}

}  // namespace vel
