#pragma once
// The Iterate command's dialog: window-modal, sketch-interactive (clicks in
// the sketch choose images), with the painted map grid, the depth, the
// status line and the structure and display menus.
#include <array>
#include <cstdint>
#include <string>

#include "engine/base/iterate_dialog_records.h"

namespace vel {

struct GObj;
struct Sketch;

// The command's map grid as the dialog sees it: its layout and cells, its
// state, and the grid's rules for commands and picks. The program answers
// it with the commands' grid.
class IterateMapGrid {
 public:
  virtual ~IterateMapGrid() = default;

  virtual int32_t Rows() const = 0;
  virtual int32_t PreImageCount() const = 0;
  // Lays the grid out with the measurer; its total height and width.
  virtual void Measure(GridMeasurer& measurer, const std::array<int32_t, 3>& styleParams,
                       int32_t* height, int32_t* width) = 0;
  // A cell's rectangle from the grid's top-left.
  virtual void CellRect(int32_t row, int32_t column, int32_t* left, int32_t* top, int32_t* width,
                        int32_t* height) const = 0;
  virtual GridCellContent CellContent(int32_t row, int32_t column) const = 0;
  virtual const GridCell& Cell(int32_t row, int32_t column) const = 0;
  // Whether (x, y) is on an image cell that is not current; with select it
  // becomes current.
  virtual bool HitTestCell(int32_t x, int32_t y, bool select) = 0;

  // Brings the controls' record up to date and answers it.
  virtual const IterateDialogRecord& SyncControls() = 0;
  virtual const std::u16string& Status() const = 0;
  // Whether the maps make an iteration (its preview exists).
  virtual bool Complete() const = 0;
  virtual void OnCommand(int32_t command) = 0;

  // The pick: the status for the object under the pointer (null: none),
  // whether it may be chosen, and choosing it.
  virtual void PickHighlight(const GObj* object) = 0;
  virtual bool PickTest(const GObj* object) const = 0;
  virtual void PickAccept(GObj* object) = 0;
};

// Runs the dialog over the grid: 1 Iterate, 2 Cancel. Its 结构 and 显示
// menus and its keys (Backspace/Delete, arrows, "+", "-", Ctrl+A) run the
// grid's commands.
int32_t RunIterateDialog(Sketch& sketch, IterateMapGrid& grid);

}  // namespace vel
