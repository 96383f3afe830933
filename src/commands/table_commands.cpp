#include "commands/table_commands.h"

#include "commands/command_table.h"
#include "engine/dirty_rect.h"
#include "engine/engine_context.h"
#include "engine/selection.h"
#include "engine/sketch.h"
#include "values/table.h"
#include "values/table_entries.h"
#include "values/table_grid.h"

namespace vel {
namespace {

// The one selected row-105 table; null for any other selection.
Table* SelectedTable() {
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr) return nullptr;
  GObj* obj = ObjectAt(sketch->selectionHead);
  if (obj == nullptr || ObjectAt(obj->nextSelected) != nullptr) return nullptr;
  if (!IsTable(obj) || obj->row != kRowTable) return nullptr;
  return AsTable(obj);
}

}  // namespace

void AddTableDataCommand(int32_t /*argument*/) {
  Table* table = SelectedTable();
  if (table == nullptr || !TableMayRecord(table, 1)) return;
  TableAppendRow(table);
}

void RemoveTableDataCommand(int32_t /*argument*/) {
  Table* table = SelectedTable();
  // The header and the live row stay.
  if (table == nullptr || table->shownRows <= 3) return;
  InvalidateObject(table);
  TableRemoveLastRow(table);
  TableUpdateLayout(table);
  InvalidateObject(table);
}

void InstallTableCommands() {
  SetCommandAction(kAddTableDataAction, &AddTableDataCommand);
  SetCommandAction(kRemoveTableDataAction, &RemoveTableDataCommand);
}

}  // namespace vel
