#pragma once
// The Iterate command's dialog: window-modal, sketch-interactive (clicks in
// the sketch choose images), with the painted map grid, the depth, the
// status line and the option menu.
#include <cstdint>

namespace vel {

struct IterateGrid;
struct Sketch;

// Runs the dialog over the grid: 1 Iterate, 2 Cancel.
int32_t RunIterateDialog(Sketch& sketch, IterateGrid* grid);

}  // namespace vel
