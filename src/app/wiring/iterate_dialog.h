#pragma once
// The Iterate command's dialog: window-modal, sketch-interactive (clicks in
// the sketch choose images), with the painted map grid, the depth, the
// status line and the structure and display menus.
#include <cstdint>

namespace vel {

struct IterateGrid;
struct Sketch;

// Runs the dialog over the grid: 1 Iterate, 2 Cancel. Its 结构 and 显示
// menus and its keys (Backspace/Delete, arrows, "+", "-", Ctrl+A) run the
// grid's commands.
int32_t RunIterateDialog(Sketch& sketch, IterateGrid* grid);

}  // namespace vel
