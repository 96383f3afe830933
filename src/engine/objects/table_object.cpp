/*
 * Finds cells in a table's row-major grid and supplies its spacing metrics, shared or scaled.
 */
#include "engine/objects/table_object.h"

#include <cmath>

namespace vel {

// Bounded by allocatedRows, not shownRows; with 5 columns, row 2, column 3 is index 13.
TableCell* TableCellAt(Table* table, int32_t row, int32_t column) {
  if (table == nullptr || table->cells == nullptr || row < 0 || column < 0 ||
      row >= table->allocatedRows || column >= table->columns) {
    return nullptr;
  }
  return &table->cells[static_cast<size_t>(row) * static_cast<size_t>(table->columns) +
                       static_cast<size_t>(column)];
}

const TableCell* TableCellAt(const Table* table, int32_t row, int32_t column) {
  return TableCellAt(const_cast<Table*>(table), row, column);
}

TableMetrics& CurrentTableMetrics() {
  static TableMetrics metrics;
  return metrics;
}

TableMetrics ScaledTableMetrics(double scale) {
  const TableMetrics screen;
  auto scaled = [scale](int32_t v) {
    return static_cast<int32_t>(std::floor(static_cast<double>(v) * scale + 0.5));
  };
  return TableMetrics{scaled(screen.spacing), scaled(screen.cellMarginX),
                      scaled(screen.cellMarginY)};
}

}  // namespace vel
