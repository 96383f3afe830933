#pragma once
// The Locus command (action Locus): a locus, or a family of curves, from the
// selection's driver (a point on a path, or a value), path and traced
// object. Whether the selection holds such a triple is worked out in steps
// on an engine timer, one driver candidate per tick, after the state
// program has shown the Locus item (and the Create Custom Transformation
// item) enabled; the steps correct those items when nothing fits or when
// the traced object is itself a locus or plot. The command finishes the
// steps before it acts.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct Sketch;
struct TimerTask;

// The command record of the Locus item; the other record the state serves
// is Create Custom Transformation.
inline constexpr int32_t kLocusCommandRecord = 21;
// The priority of the stepping timer.
inline constexpr int32_t kLocusStatePriority = 10;
// The plot page of the Properties sheet that mode 2 opens.
inline constexpr int32_t kPlotPropertiesPage = 4;

struct LocusCommand {
  // A command row (the Locus row, or the second row the same state serves)
  // needs its state: joins the running computation of the current selection
  // generation, or starts one. A row of -1 asks without a row.
  static void ScheduleState(Sketch* sketch, int32_t row, bool secondRow);
  // One step (the timer's callback); nonzero while steps remain.
  static int32_t StepState(TimerTask* task, int32_t finishing);
  // Runs the remaining steps now.
  static void FinishState();
  // Mode 1 traces the most recently selected object, driven by the point
  // on a path that it is (or is a value-coloured copy of); modes 0 and 2
  // take what the state found, and 2 then opens the Properties at the plot
  // page. Message 113 when there is nothing to trace.
  static void Run(Sketch& sketch, int32_t mode);
};

// What the computation found, for the command and for inspection.
struct LocusCommandFinding {
  bool computing = false;  // steps remain
  bool found = false;
  bool pointToPoint = false;
  ObjRef driver = kNoObject;
  ObjRef path = kNoObject;
  ObjRef traced = kNoObject;
};
LocusCommandFinding CurrentLocusCommandFinding();

// Stops the computation and forgets it (tests, and a sketch going away).
void ResetLocusCommandState();

// Fills action Locus and follows sketches going away.
void InstallLocusCommand(Modules& modules);

}  // namespace vel
