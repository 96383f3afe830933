#pragma once
// "+" and "-" typed on the sketch step what is selected: parameters by their
// step, plots and loci by their sample count, tables of values by one
// entry, iterations by one level; "!" gives the selected iterations new
// random placements.
namespace vel {

struct Sketch;

// A table of values keeps at least this many entries against "-" (a
// smaller one only beeps).
inline constexpr int kTableMinEntriesForRemoval = 4;

// Whether anything changed.
bool StepSelectionByKey(Sketch& sketch, bool up);
bool StepIterationsByKey(Sketch& sketch);

}  // namespace vel
