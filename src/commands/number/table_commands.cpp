#include "commands/number/table_commands.h"

#include <algorithm>
#include <new>
#include <vector>

#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "engine/base/refresh_class.h"
#include "engine/runtime/clock.h"
#include "engine/services/dialog_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_callback.h"
#include "engine/strings/messages.h"
#include "values/table.h"
#include "values/table_entries.h"
#include "values/table_grid.h"

namespace vel {
namespace {

// "改变" of the undo names.
constexpr int32_t kEntryStepName = 28;
// The command class of the table commands' states.
// "内存": not enough memory for the entry.
constexpr int32_t kOutOfMemoryMessage = 100;

// The one selected Table-row table; null for any other selection.
Table* SelectedTable(const Sketch& sketch) {
  GObj* obj = sketch.At(sketch.selectionHead);
  if (obj == nullptr || sketch.At(obj->nextSelected) != nullptr) return nullptr;
  if (!IsTable(obj) || RowOf(*obj) != ConstraintRow::Table) return nullptr;
  return AsTable(obj);
}

// The texts of the rows a removal takes (and of the frozen entry above
// them, which goes live when the table follows values), columns 1 on; null
// where empty.
struct RowTexts {
  int32_t columns = 0;
  int32_t firstRow = 0;
  int32_t rows = 0;
  std::vector<TextNode*> texts;

  void Free() {
    for (TextNode* text : texts) {
      if (text != nullptr) TextNodeSvc().FreeTextNode(text);
    }
    texts.clear();
  }
};

bool CopyLastRows(Table* table, int32_t removed, RowTexts* out) {
  out->columns = table->columns;
  out->firstRow = std::max(2, table->shownRows - removed - 1);
  out->rows = table->shownRows - out->firstRow;
  for (int32_t row = out->firstRow; row < table->shownRows; ++row) {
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

void RemoveRows(Sketch& sketch, Table* table, int32_t count) {
  InvalidateObject(sketch, table);
  for (int32_t i = 0; i < count && table->shownRows > 2; ++i) TableRemoveLastRow(table);
  TableUpdateLayout(table);
  InvalidateObject(sketch, table);
}

// Puts the removed rows back with the saved rows' texts as they were.
bool RestoreRows(Sketch& sketch, Table* table, int32_t count, const RowTexts& saved) {
  const int32_t wanted = table->shownRows + count;
  if (saved.columns != table->columns || saved.firstRow + saved.rows != wanted) return false;
  if (wanted > table->allocatedRows && !TableResize(table, wanted, table->columns)) return false;
  InvalidateObject(sketch, table);
  table->shownRows = wanted;
  size_t i = 0;
  for (int32_t row = saved.firstRow; row < wanted; ++row) {
    for (int32_t c = 1; c < table->columns; ++c, ++i) {
      TextNode* text = saved.texts[i];
      TableSetCell(table, row, c, text != nullptr ? TextNodeSvc().CloneTextNode(text) : nullptr);
    }
  }
  TableUpdateLayout(table);
  InvalidateObject(sketch, table);
  return true;
}

// Entries added to or removed from a table by the commands, as one step of
// the history.
struct EntryStep {
  ObjRef table = kNoObject;
  bool removal = false;
  int32_t count = 1;  // rows removed
  RowTexts saved;     // removal: the rows before it
};

int32_t RunEntryStep(Sketch& sketch, void* data, int32_t message, void* out) {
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
  GObj* obj = sketch.At(step->table);
  if (obj == nullptr || !IsTable(obj)) return 0;
  Table* table = AsTable(obj);
  const bool add = (message == kUndoMessageRedo) != step->removal;
  if (add) {
    if (step->removal) {
      RestoreRows(sketch, table, step->count, step->saved);
    } else {
      TableAppendRow(sketch, table);
    }
  } else {
    RemoveRows(sketch, table, step->removal ? step->count : 1);
  }
  return 0;
}

void RecordEntryStep(Sketch& sketch, Table* table, bool removal, int32_t count, RowTexts saved) {
  auto* step = new (std::nothrow) EntryStep;
  if (step == nullptr) {
    saved.Free();
    return;
  }
  step->table = table->self;
  step->removal = removal;
  step->count = count;
  step->saved = std::move(saved);
  // A failed push frees the step through its discard message.
  RecordCallbackUndo(sketch, &RunEntryStep, false, step);
}

// Whether the remove command may have become available or unavailable.
void NoteEntryCountChange(const Table* table) {
  if (table->shownRows <= 3) MarkCommandClassDirty(RefreshClass::Selection);
}

// Keeps a modal dialog or property sheet that is open out of reach while
// the table dialog runs.
class DisabledDialog {
 public:
  DisabledDialog() : token_(DialogSvc().DisableActiveDialog()) {}
  ~DisabledDialog() { DialogSvc().RestoreActiveDialog(token_); }
  DisabledDialog(const DisabledDialog&) = delete;
  DisabledDialog& operator=(const DisabledDialog&) = delete;

 private:
  void* token_;
};

}  // namespace

bool AddTableEntry(Sketch& sketch, Table* table) {
  NoteEntryCountChange(table);
  if (!TableAppendRow(sketch, table)) {
    ShowEngineMessage(kOutOfMemoryMessage, 0);
    return false;
  }
  RecordEntryStep(sketch, table, false, 1, RowTexts{});
  return true;
}

int32_t RemoveTableEntries(Sketch& sketch, Table* table, int32_t count) {
  // The header and the live row stay; a table that does not follow its
  // values may lose its last entry too.
  const int32_t keep = table->followsValues != 0 ? 3 : 2;
  const int32_t removable = std::max(0, table->shownRows - keep);
  count = std::min(count, removable);
  if (count <= 0) return 0;
  RowTexts saved;
  const bool undoable = CopyLastRows(table, count, &saved);
  const int32_t pending = table->pendingEntries;
  table->pendingEntries = 0;
  RemoveRows(sketch, table, count);
  table->pendingEntries = pending;
  // The automatic entries start their period again from now.
  if (pending > 0) RestartEntryPeriod(table);
  if (undoable) RecordEntryStep(sketch, table, true, count, std::move(saved));
  NoteEntryCountChange(table);
  return count;
}

void FillTableAddRecord(const Table* table, TableAddRecord* record) {
  *record = TableAddRecord{};
  record->count = table->pendingEntries > 0 ? table->pendingEntries : 10;
  record->countMin = std::min(2, record->count);
  record->countMax = kTableMaxEntries;
  record->periodSeconds = table->entryInterval / 1000;
}

bool ApplyTableAddRecord(Sketch& sketch, Table* table, const TableAddRecord& record) {
  if (record.mode == kTableAddOneEntry) return AddTableEntry(sketch, table);
  // The dialog refuses these; a record from elsewhere must not wrap the
  // milliseconds or ask for entries without end.
  if (record.count < 1 || record.count > kTableMaxEntries || record.periodSeconds < 0 ||
      record.periodSeconds > kTableMaxPeriodSeconds) {
    return false;
  }
  table->pendingEntries = record.count;
  table->entryInterval = record.periodSeconds * 1000;
  RestartEntryPeriod(table);
  return true;
}

void RestartEntryPeriod(Table* table) {
  if (table->entryInterval == 0) {
    table->nextEntryTime = 0;
    return;
  }
  GetTimeNow(&table->nextEntryTime);
  TimeAddMilliseconds(&table->nextEntryTime, table->entryInterval);
}

int32_t ApplyTableRemoveRecord(Sketch& sketch, Table* table, const TableRemoveRecord& record) {
  return RemoveTableEntries(sketch, table, record.mode == kTableRemoveAll ? table->shownRows : 1);
}

void AddTableDataCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  Table* table = SelectedTable(*sketch);
  if (table == nullptr || !TableMayRecord(*sketch, table, kValueTextRequestEntry)) return;
  TableAddRecord record;
  FillTableAddRecord(table, &record);
  int32_t answer = 0;
  {
    DisabledDialog disabled;
    answer = DialogSvc().RunTableAddDialog(&record);
  }
  // The dialog may have let the sketch change under it.
  table = SelectedTable(*sketch);
  if (answer == 1 && table != nullptr) ApplyTableAddRecord(*sketch, table, record);
}

void RemoveTableDataCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  Table* table = SelectedTable(*sketch);
  if (table == nullptr) return;
  TableRemoveRecord record;
  int32_t answer = 0;
  {
    DisabledDialog disabled;
    answer = DialogSvc().RunTableRemoveDialog(&record);
  }
  table = SelectedTable(*sketch);
  if (answer == 1 && table != nullptr) ApplyTableRemoveRecord(*sketch, table, record);
}

void InstallTableCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::AddTableData, &AddTableDataCommand);
  InstallCommandAction(modules, CommandAction::RemoveTableData, &RemoveTableDataCommand);
}

}  // namespace vel
