/*
 * Fills an iteration table one step at a time while the parents hold that step's values.
 * TableSetIterationDepth has to run first: it sizes the grid and records the depth by which
 * TableSetIterationRow recognises the last step. Step a goes to row a + 2, and a depth beyond the
 * cap ends in an ellipsis row followed by the last step.
 */
#include "values/table_iteration_rows.h"

#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"
#include "values/table.h"
#include "values/table_entries.h"
#include "values/table_grid.h"

namespace vel {
namespace {

// Row 21 of a full table: one ellipsis per shown column.
inline constexpr int32_t kEllipsisRow = kIterationTableRowCap - 2;

// With a cap of 23 rows, 5 steps need 7 rows and 21 steps need 23; from 22 steps on the answer
// stays 23.
int32_t RowsForSteps(int64_t steps) {
  return steps >= kIterationTableRowCap - 1 ? kIterationTableRowCap
                                            : static_cast<int32_t>(steps + 2);
}

}  // namespace

IterationRowsSource& IterationRowsSvc(const Sketch& sketch) {
  return sketch.modules.Service<IterationRowsSource>().Get();
}

bool TableSetIterationDepth(GObj* obj, int32_t steps) {
  if (!IsIterationTable(obj) || steps < 0) return false;
  Table* table = AsTable(obj);
  const int32_t rows = RowsForSteps(steps);
  // Grows the grid before any row is cleared, so a failure loses no texts. A smaller depth keeps
  // the larger allocation.
  if (rows > table->allocatedRows && !TableResize(table, rows, table->columns)) return false;
  while (table->shownRows >= 3) TableRemoveLastRow(table);
  // The loop above stopped at two rows, so the step rows shown from here on start without texts.
  table->shownRows = rows;
  table->iterationRows = steps;
  return true;
}

void TableSetIterationRow(Sketch& sketch, GObj* obj, int32_t stepIndex, int32_t stepNumber) {
  if (!IsIterationTable(obj) || stepIndex < 0) return;
  Table* table = AsTable(obj);
  if (table->allocatedRows < 3) return;
  bool changed = false;
  int64_t row = int64_t{stepIndex} + 2;
  if (row >= table->allocatedRows) {
    // The first step past the grid writes the dots, once per pass. With 23 rows and 30 steps, step
    // 21 would need row 23 and puts dots over step 19 in row 21; steps 22 to 28 are dropped, and
    // step 29 replaces step 20 in row 22.
    if (row == table->allocatedRows) {
      for (int32_t c = 1; c < table->columns; ++c) {
        TextNode* dots = TextNodeSvc().CreateTextNode(TextNodeKind::Run, nullptr, 0);
        if (dots != nullptr) TextNodeSvc().SetRunText(dots, u"\u2026", 1);
        changed |= TableSetCell(table, kEllipsisRow, c, dots);
      }
    }
    if (stepIndex != table->iterationRows - 1) {
      if (changed) TableUpdateLayout(table);
      return;
    }
    row = kIterationTableRowCap - 1;
  }
  const int32_t r = static_cast<int32_t>(row);
  char16_t number[16];
  int32_t length = 0;
  {
    // "%i" of the step number.
    const int64_t k = stepNumber;
    uint64_t magnitude = k < 0 ? static_cast<uint64_t>(-k) : static_cast<uint64_t>(k);
    char16_t digits[16];
    int32_t n = 0;
    // Digits come out lowest first and are reversed below: 120 yields 0, 2, 1. Running the body at
    // least once gives "0" for zero.
    do {
      digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (k < 0) number[length++] = u'-';
    while (n > 0) number[length++] = digits[--n];
  }
  TextNode* step = TextNodeSvc().CreateTextNode(TextNodeKind::Run, nullptr, 0);
  if (step != nullptr) TextNodeSvc().SetRunText(step, number, length);
  changed |= TableSetCell(table, r, 1, step);
  for (int32_t c = 2; c < table->columns; ++c) {
    // Column 2 shows parent 1, column 3 parent 2, and so on; parent 0 has no column.
    changed |= TableSetCell(table, r, c, TableValueText(ParentAt(sketch, obj, c - 1)));
  }
  InvalidateObject(sketch, obj);
  if (changed) TableUpdateLayout(table);
}

}  // namespace vel
