#include "commands/table_commands.h"

#include <new>
#include <vector>

#include "commands/command_table.h"
#include "engine/dirty_rect.h"
#include "engine/engine_context.h"
#include "engine/selection.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch.h"
#include "engine/undo_callback.h"
#include "values/table.h"
#include "values/table_entries.h"
#include "values/table_grid.h"

namespace vel {
namespace {

// "改变" of the undo names.
constexpr int32_t kEntryStepName = 28;

// The one selected row-105 table; null for any other selection.
Table* SelectedTable() {
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr) return nullptr;
  GObj* obj = ObjectAt(sketch->selectionHead);
  if (obj == nullptr || ObjectAt(obj->nextSelected) != nullptr) return nullptr;
  if (!IsTable(obj) || obj->row != kRowTable) return nullptr;
  return AsTable(obj);
}

// The texts of a table's last two shown rows (the frozen entry a removal
// lets go live, and the live row), columns 1 on; null where empty.
struct RowTexts {
  int32_t columns = 0;
  std::vector<TextNode*> texts;

  void Free() {
    for (TextNode* text : texts) {
      if (text != nullptr) TextNodeSvc().FreeTextNode(text);
    }
    texts.clear();
  }
};

bool CopyLastRows(Table* table, RowTexts* out) {
  out->columns = table->columns;
  for (int32_t row = table->shownRows - 2; row < table->shownRows; ++row) {
    for (int32_t c = 1; c < table->columns; ++c) {
      const TableCell* cell = TableCellAt(table, row, c);
      TextNode* copy = nullptr;
      if (cell != nullptr && cell->text != nullptr) {
        copy = TextNodeSvc().CloneTextNode(cell->text);
        if (copy == nullptr) {
          out->Free();
          return false;
        }
      }
      out->texts.push_back(copy);
    }
  }
  return true;
}

void RemoveEntry(Table* table) {
  InvalidateObject(table);
  TableRemoveLastRow(table);
  TableUpdateLayout(table);
  InvalidateObject(table);
}

// Puts the removed row back with both rows' texts as they were.
bool RestoreEntry(Table* table, const RowTexts& saved) {
  if (saved.columns != table->columns) return false;
  const int32_t wanted = table->shownRows + 1;
  if (wanted > table->allocatedRows && !TableResize(table, wanted, table->columns)) return false;
  InvalidateObject(table);
  table->shownRows = wanted;
  size_t i = 0;
  for (int32_t row = wanted - 2; row < wanted; ++row) {
    for (int32_t c = 1; c < table->columns; ++c, ++i) {
      TextNode* text = saved.texts[i];
      TableSetCell(table, row, c, text != nullptr ? TextNodeSvc().CloneTextNode(text) : nullptr);
    }
  }
  TableUpdateLayout(table);
  InvalidateObject(table);
  return true;
}

// One entry added to or removed from a table by the commands, as a step of
// the history.
struct EntryStep {
  ObjRef table = kNoObject;
  bool removal = false;
  RowTexts saved;  // removal: the last two rows before it
};

int32_t RunEntryStep(void* data, int32_t message, void* out) {
  auto* step = static_cast<EntryStep*>(data);
  if (message == kUndoMessageDiscardRedo || message == kUndoMessageDiscardUndo) {
    step->saved.Free();
    delete step;
    return 0;
  }
  if (message == kUndoMessageDescribe) {
    if (out != nullptr) static_cast<UndoStepName*>(out)->item = kEntryStepName;
    return 0;
  }
  GObj* obj = ObjectAt(step->table);
  if (obj == nullptr || !IsTable(obj)) return 0;
  Table* table = AsTable(obj);
  const bool add = (message == kUndoMessageRedo) != step->removal;
  if (add) {
    if (step->removal) {
      RestoreEntry(table, step->saved);
    } else {
      TableAppendRow(table);
    }
  } else if (table->shownRows > 2) {
    RemoveEntry(table);
  }
  return 0;
}

void RecordEntryStep(Table* table, bool removal, RowTexts saved) {
  auto* step = new (std::nothrow) EntryStep;
  if (step == nullptr) {
    saved.Free();
    return;
  }
  step->table = table->self;
  step->removal = removal;
  step->saved = std::move(saved);
  // A failed push frees the step through its discard message.
  RecordCallbackUndo(&RunEntryStep, false, step);
}

}  // namespace

void AddTableDataCommand(int32_t /*argument*/) {
  Table* table = SelectedTable();
  if (table == nullptr || !TableMayRecord(table, 1)) return;
  if (TableAppendRow(table)) RecordEntryStep(table, false, RowTexts{});
}

void RemoveTableDataCommand(int32_t /*argument*/) {
  Table* table = SelectedTable();
  // The header and the live row stay.
  if (table == nullptr || table->shownRows <= 3) return;
  RowTexts saved;
  const bool undoable = CopyLastRows(table, &saved);
  RemoveEntry(table);
  if (undoable) RecordEntryStep(table, true, std::move(saved));
}

void InstallTableCommands() {
  SetCommandAction(kAddTableDataAction, &AddTableDataCommand);
  SetCommandAction(kRemoveTableDataAction, &RemoveTableDataCommand);
}

}  // namespace vel
