#pragma once
// Tables (class 17): a grid of formatted-text cells showing other objects'
// values. Row 105 tables list their parent values (a live row that follows
// them and frozen entries above it); row 106 tables are filled step by step
// by an iteration. The record is raw object memory: the grid is a plain
// pointer that Table's Destroy frees.
#include <cstdint>

#include "engine/class_table.h"
#include "engine/clock.h"
#include "engine/gobj.h"

namespace vel {

struct TextNode;

inline constexpr int32_t kRowTable = 105;
inline constexpr int32_t kRowTableTrace = 106;
inline constexpr int32_t kGenusTable = 68;
inline constexpr int32_t kGenusTableTrace = 69;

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
  int32_t iterationRows;  // row 106: steps shown (total images + 1)
};
static_assert(IsObjectRecord<Table>());

inline Table* AsTable(GObj* obj) {
  return static_cast<Table*>(obj);
}
inline const Table* AsTable(const GObj* obj) {
  return static_cast<const Table*>(obj);
}
bool IsTable(const GObj* obj);
// A row-106 table (the table of an iteration).
bool IsIterationTable(const GObj* obj);

inline constexpr int32_t kTableNewRows = 10;   // grid of a new row-105 table
inline constexpr int32_t kTableGrowRows = 10;  // rows added when an entry overflows
inline constexpr int32_t kTableEntryInterval = 1000;
inline constexpr int32_t kTableMaxBottom = 30000;  // a table's bottom edge at most
// Iteration tables keep at most this many rows: header rows, 19 steps, the
// ellipsis row and the last step.
inline constexpr int32_t kIterationTableRowCap = 23;

// The cell at (row, column); null outside the grid.
TableCell* TableCellAt(Table* table, int32_t row, int32_t column);
const TableCell* TableCellAt(const Table* table, int32_t row, int32_t column);

}  // namespace vel
