#pragma once
// The record of a table object (ObjectClass::Table): a grid of formatted-text cells
// with cached measures. The values library fills and lays it out; the text
// library paints it. The record is raw object memory: the grid is a plain
// pointer the class's Destroy frees.
#include <cstdint>

#include "engine/runtime/clock.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct TextNode;

// A cell: its text (owned) and one measure word. Row 0 keeps column widths,
// column 0 row heights, row 1 the recompute counters of the values shown.
struct TableCell {
  TextNode* text;
  int32_t measure;
};

struct Table : GObj {
  int32_t shownRows;      // counts the bookkeeping row 0 and the header row 1
  int32_t allocatedRows;  // rows of `cells`
  int32_t columns;        // counts the bookkeeping column 0
  int32_t followsValues;  // the last row follows the current values
  TableCell* cells;       // allocatedRows x columns, row-major; owned
  int32_t width;
  int32_t height;
  TimeValue nextEntryTime;
  int32_t pendingEntries;
  int32_t entryInterval;  // milliseconds between automatic entries
  int32_t iterationRows;  // row TableTrace: steps shown (total images + 1)
};
static_assert(IsObjectRecord<Table>());

inline Table* AsTable(GObj* obj) {
  return static_cast<Table*>(obj);
}
inline const Table* AsTable(const GObj* obj) {
  return static_cast<const Table*>(obj);
}
// Spacing between cells and the margins inside a cell, pixels, at the
// current output scale.
struct TableMetrics {
  int32_t spacing = 1;
  int32_t cellMarginX = 6;
  int32_t cellMarginY = 2;
};
// The metrics every table measures and draws with (screen scale unless a
// scaled output has set others for the moment).
TableMetrics& CurrentTableMetrics();
// The screen metrics multiplied by the scale, each rounded half up.
TableMetrics ScaledTableMetrics(double scale);

// The cell at (row, column); null outside the grid.
TableCell* TableCellAt(Table* table, int32_t row, int32_t column);
const TableCell* TableCellAt(const Table* table, int32_t row, int32_t column);

}  // namespace vel
