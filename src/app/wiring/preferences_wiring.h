#pragma once
// The Preferences command (action OpenPreferences; argument 1: the
// advanced sheet): the sheet runs over a working copy of the preference
// record, and OK applies the copy to the current sketch, to new sketches or
// to both, with what the changed settings need (repaint, relabelling,
// recompute, fading, tool-folder rescan, drawing back end).
#include "document/preferences.h"

namespace vel {

class Modules;
struct Sketch;

// Runs the ordinary or the advanced sheet with the sketch (null: none) as
// the current one.
void RunPreferences(Sketch* sketch, bool advanced);

// Applies a working copy's per-sketch block to the sketch: changed colours
// repaint, changed italics relabel every object, the sketch recomputes,
// fading switched on starts the frame timers, the document is modified.
void ApplyPreferencesToSketch(Sketch* sketch, const DocumentPreferences& preferences);

void InstallPreferencesCommand(Modules& modules);

}  // namespace vel
