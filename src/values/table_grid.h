#pragma once
// The table's cell grid: allocation, cell texts with their cached measures
// (column widths in row 0, row heights in column 0) and the layout of the
// whole table from them.
#include <cstdint>

#include "values/table.h"

namespace vel {

// Largest grid a table accepts: rows x columns cells, checked in 64 bits
// before anything is allocated.
inline constexpr int64_t kTableMaxCells = int64_t{1} << 22;
bool TableGridSizeAcceptable(int64_t rows, int64_t columns);

// Reallocates the grid to rows x columns, keeping the cells both grids have
// and freeing the texts of the ones that go; new cells are empty. A grid of
// 0 cells becomes none. False (nothing changed) when memory is short or the
// size is not acceptable.
bool TableResize(Table* table, int32_t rows, int32_t columns);
// Frees every cell text and the grid.
void TableFreeCells(Table* table);

// The extent of a cell text: its laid-out size plus the cell margins on both
// sides (an empty cell measures the margins alone).
void TableMeasureText(const Table* table, TextNode* text, int32_t* width, int32_t* height);
// Stores a cell text (the table owns it then), freeing the old one, and keeps
// the column width and row height current. True when a measure changed.
bool TableSetCell(Table* table, int32_t row, int32_t column, TextNode* text);
// Column widths over rows 1 .. shownRows - 1, row heights over columns
// 1 .. columns - 1. True when the measure changed.
bool TableRecomputeColumnWidth(Table* table, int32_t column);
bool TableRecomputeRowHeight(Table* table, int32_t row);
// Every row height and column width measured again.
void TableRecomputeMeasures(Table* table);
// Drops the last shown row and its texts.
void TableRemoveLastRow(Table* table);

// The screen rectangle and size from the measures and the position.
void TableUpdateLayout(Table* table);

}  // namespace vel
