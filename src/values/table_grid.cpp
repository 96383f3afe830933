/*
 * Stores a table's cells as one flat block, row after row, and derives the table's screen size
 * from measures cached in that block. A new text enters through TableSetCell, which rescans the
 * column and row it touches when their maximum may have moved. TableUpdateLayout then sums the
 * cached measures, so it has to run after a change is reported. allocatedRows bounds the memory
 * while shownRows bounds what is measured and laid out, so rows can be hidden without
 * reallocating.
 */
#include "values/table_grid.h"

#include <algorithm>
#include <cstring>

#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/text_node_services.h"

namespace vel {

bool IsTable(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Table;
}

bool IsIterationTable(const GObj* obj) {
  return IsTable(obj) && RowOf(*obj) == ConstraintRow::TableTrace;
}

bool TableGridSizeAcceptable(int64_t rows, int64_t columns) {
  if (rows < 0 || columns < 0) return false;
  // Zero has to be settled before the division below. Dividing also avoids a product that could
  // overflow: with 3 columns the limit is 4194304 / 3 = 1398101 rows.
  if (rows == 0 || columns == 0) return true;
  return rows <= kTableMaxCells / columns;
}

// Builds the new grid before touching the old one, so a failed allocation leaves the table as it
// was. A new column count moves cells to other offsets: cell (2, 1) sits at index 7 with 3 columns
// and at index 11 with 5.
bool TableResize(Table* table, int32_t rows, int32_t columns) {
  if (table == nullptr || !TableGridSizeAcceptable(rows, columns)) return false;
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  TableCell* grid = nullptr;
  if (count != 0) {
    grid = static_cast<TableCell*>(AllocWithReserve(count * sizeof(TableCell), kAllocZero));
    if (grid == nullptr) return false;
  }
  if (table->cells != nullptr) {
    for (int32_t r = 0; r < table->allocatedRows; ++r) {
      for (int32_t c = 0; c < table->columns; ++c) {
        TableCell& old = *TableCellAt(table, r, c);
        // The plain copy hands the text pointer to the new grid, so a kept text must not be freed
        // here.
        if (r < rows && c < columns) {
          grid[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] =
              old;
        } else if (old.text != nullptr) {
          TextNodeSvc().FreeTextNode(old.text);
        }
      }
    }
    FreeMemory(table->cells);
  }
  table->cells = grid;
  // Without cells both dimensions become 0, even if one argument was not: 5 rows by 0 columns is
  // stored as 0 by 0.
  table->allocatedRows = count == 0 ? 0 : rows;
  table->columns = count == 0 ? 0 : columns;
  table->shownRows = std::min(table->shownRows, table->allocatedRows);
  return true;
}

void TableFreeCells(Table* table) {
  if (table == nullptr || table->cells == nullptr) return;
  const size_t count =
      static_cast<size_t>(table->allocatedRows) * static_cast<size_t>(table->columns);
  for (size_t i = 0; i < count; ++i) {
    if (table->cells[i].text != nullptr) TextNodeSvc().FreeTextNode(table->cells[i].text);
  }
  FreeMemory(table->cells);
  table->cells = nullptr;
  table->allocatedRows = 0;
  table->shownRows = 0;
}

void TableMeasureText(const Table* table, TextNode* text, int32_t* width, int32_t* height) {
  int32_t w = 0;
  int32_t h = 0;
  // A text that fails to lay out counts as empty, whatever the call left in w and h.
  if (text != nullptr && !TextNodeSvc().LayoutTextNode(text, table->textStyle, &w, &h)) {
    w = 0;
    h = 0;
  }
  const TableMetrics& m = CurrentTableMetrics();
  *width = w + 2 * m.cellMarginX;
  *height = h + 2 * m.cellMarginY;
}

bool TableRecomputeColumnWidth(Table* table, int32_t column) {
  TableCell* head = TableCellAt(table, 0, column);
  if (head == nullptr) return false;
  int32_t widest = 0;
  // Hidden rows do not count. With no shown row below row 0 the width falls to 0, not to the
  // margins.
  const int32_t last = std::min(table->shownRows, table->allocatedRows);
  for (int32_t r = 1; r < last; ++r) {
    int32_t w = 0;
    int32_t h = 0;
    TableMeasureText(table, TableCellAt(table, r, column)->text, &w, &h);
    widest = std::max(widest, w);
  }
  const bool changed = head->measure != widest;
  head->measure = widest;
  return changed;
}

bool TableRecomputeRowHeight(Table* table, int32_t row) {
  TableCell* head = TableCellAt(table, row, 0);
  if (head == nullptr) return false;
  int32_t tallest = 0;
  for (int32_t c = 1; c < table->columns; ++c) {
    int32_t w = 0;
    int32_t h = 0;
    TableMeasureText(table, TableCellAt(table, row, c)->text, &w, &h);
    tallest = std::max(tallest, h);
  }
  const bool changed = head->measure != tallest;
  head->measure = tallest;
  return changed;
}

void TableRecomputeMeasures(Table* table) {
  if (table == nullptr || table->cells == nullptr) return;
  for (int32_t r = 1; r < table->allocatedRows; ++r) {
    if (r < table->shownRows) {
      TableRecomputeRowHeight(table, r);
    } else {
      // A row hidden now must not bring back an old height when it is shown again.
      TableCellAt(table, r, 0)->measure = 0;
    }
  }
  for (int32_t c = 1; c < table->columns; ++c) TableRecomputeColumnWidth(table, c);
}

bool TableSetCell(Table* table, int32_t row, int32_t column, TextNode* text) {
  TableCell* cell = TableCellAt(table, row, column);
  // Row 0 and column 0 keep measures, not texts.
  if (cell == nullptr || row == 0 || column == 0) {
    if (text != nullptr) TextNodeSvc().FreeTextNode(text);
    return false;
  }
  int32_t oldWidth = 0;
  int32_t oldHeight = 0;
  // The old text has to be measured before it is freed, since its size helps decide whether a
  // rescan is needed.
  TableMeasureText(table, cell->text, &oldWidth, &oldHeight);
  // Storing the text the cell already holds must not free it.
  if (cell->text != nullptr && cell->text != text) TextNodeSvc().FreeTextNode(cell->text);
  cell->text = text;
  int32_t newWidth = 0;
  int32_t newHeight = 0;
  TableMeasureText(table, text, &newWidth, &newHeight);

  bool changed = false;
  TableCell* columnHead = TableCellAt(table, 0, column);
  // A rescan is due when the new text may set the maximum or the old one did. In a column 40 wide,
  // replacing a text of 30 by one of 35 skips the scan; replacing the one of 40 by one of 25
  // forces it, because another cell may now be the widest.
  if (newWidth >= columnHead->measure || oldWidth == columnHead->measure) {
    changed |= TableRecomputeColumnWidth(table, column);
  }
  TableCell* rowHead = TableCellAt(table, row, 0);
  if (newHeight >= rowHead->measure || oldHeight == rowHead->measure) {
    changed |= TableRecomputeRowHeight(table, row);
  }
  return changed;
}

void TableRemoveLastRow(Table* table) {
  if (table == nullptr || table->shownRows <= 0) return;
  const int32_t row = table->shownRows - 1;
  // Lowered before the loop so that the column rescans leave out the departing row: with 5 shown
  // rows, row 4 goes and rows 1 to 3 are scanned.
  table->shownRows = row;
  TableCell* head = TableCellAt(table, row, 0);
  if (head == nullptr) return;
  head->measure = 0;
  for (int32_t c = 1; c < table->columns; ++c) {
    TableCell* cell = TableCellAt(table, row, c);
    if (cell->text == nullptr) continue;
    int32_t w = 0;
    int32_t h = 0;
    TableMeasureText(table, cell->text, &w, &h);
    TextNodeSvc().FreeTextNode(cell->text);
    cell->text = nullptr;
    if (w == TableCellAt(table, 0, c)->measure) TableRecomputeColumnWidth(table, c);
  }
}

void TableUpdateLayout(Table* table) {
  if (table == nullptr) return;
  const int32_t m = CurrentTableMetrics().spacing;
  const int64_t left = table->screenRect.left;
  const int64_t top = table->screenRect.top;
  // Starts with three spacings, then each column adds one more plus its width. With spacing 2 and
  // widths 30 and 40, right is left + 6 + 32 + 42 = left + 80.
  int64_t right = left + 3 * m;
  int64_t bottom = top + 3 * m;
  if (table->cells != nullptr) {
    for (int32_t c = 1; c < table->columns; ++c) right += m + TableCellAt(table, 0, c)->measure;
    const int32_t last = std::min(table->shownRows, table->allocatedRows);
    for (int32_t r = 1; r < last; ++r) bottom += m + TableCellAt(table, r, 0)->measure;
  }
  right = std::min<int64_t>(right, kTableMaxBottom);
  bottom = std::min<int64_t>(bottom, kTableMaxBottom);
  table->screenRect.right = static_cast<int16_t>(right);
  table->screenRect.bottom = static_cast<int16_t>(bottom);
  // Taken from the clamped edges, so width and height agree with the rectangle.
  table->width = static_cast<int32_t>(right - left);
  table->height = static_cast<int32_t>(bottom - top);
}

}  // namespace vel
