#pragma once
// The per-sketch frame timer (33 ms while anything moves) and the adaptive
// delay that slows background sketches when frames run late.
#include <cstdint>

namespace vel {

struct Sketch;
struct TimerTask;

inline constexpr int32_t kFramePeriodMs = 33;
inline constexpr int32_t kLateMarkMs = 100;

int32_t SketchOnFrameTick(TimerTask* task, int32_t finishing);
void SketchStartFrameTimer(Sketch* sketch);
// Runs one timer pass and adapts the frame delay; the timer service's result.
bool RunTimersAdaptive();

int32_t AdaptiveDelay();
void SetAdaptiveDelay(int32_t ms);
bool LateFrameFlag();
void SetLateFrameFlag(bool late);
// +30 ms (while below 250) after a late frame, else -15 ms down to 0.
void AdaptFrameDelay(bool late);
uint32_t FrameTickCount();

// With the report on, every frame tick writes one line on standard output
// when the next one begins, "frame <tick> recompute <ms> paint <ms>": the
// time of its per-frame work (a drag's or motion's step with its
// recompute) and of the views' repaints until the next tick. For timing
// frames in the running program from outside.
inline constexpr char kFrameTimesVariable[] = "VEL5_FRAME_TIMES";
void SetFrameTimeReport(bool on);
bool FrameTimeReportOn();
// A view's repaint, counted to the current frame while the report is on.
void AddFramePaintTime(double ms);
// Work a press does ahead of the frames (a view's still bands), reported
// on a line of its own, "press paint <ms>".
void ReportPressPaintTime(double ms);
// The same work done while the pointer rests before a press (idle time),
// "rest paint <ms>".
void ReportRestPaintTime(double ms);

}  // namespace vel
