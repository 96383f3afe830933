#include "commands/command_rows.h"

#include <cstring>

#include "commands/command_host.h"
#include "engine/base/catalogue.h"
#include "engine/base/refresh_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_capture.h"

namespace vel {
namespace {

struct RowTable {
  CommandRow* rows = nullptr;
  uint16_t capacity = 0;
  uint16_t freeHead = 0;  // index + 1
  std::array<uint16_t, kRefreshClassCount> classHeads{};
};

RowTable g_table;
std::array<int32_t, kCommandRecordCount> g_rowCache{};
int32_t g_alternateMode = 0;

// The classes whose rows read the selection summary.
constexpr uint32_t kSummaryClasses = RefreshClassBit(RefreshClass::Selection) |
                                     RefreshClassBit(RefreshClass::SelectionDetail) |
                                     RefreshClassBit(RefreshClass::Motion);
constexpr uint16_t kTransformSectionKind = 15;

CommandRow* RowAt(int32_t row) {
  if (row < 0 || row >= g_table.capacity) return nullptr;
  return &g_table.rows[row];
}

CommandRow* UsedRow(int32_t row) {
  CommandRow* r = RowAt(row);
  return r != nullptr && r->record >= 0 ? r : nullptr;
}

void InitFreeRow(CommandRow* row, uint16_t next) {
  std::memset(static_cast<void*>(row), 0, sizeof(CommandRow));
  row->record = -1;
  row->next = next;
}

int32_t CountFreeRows() {
  int32_t count = 0;
  for (uint16_t link = g_table.freeHead; link != 0 && count <= g_table.capacity;
       link = g_table.rows[link - 1].next)
    ++count;
  return count;
}

const CommandRecord& RecordOf(const CommandRow& row) {
  return kCommandRecords[static_cast<size_t>(row.record)];
}

void ApplyCommandRowChange(Sketch* sketch, int32_t rowIndex, const CommandRow& row, int32_t kind,
                           int32_t enabled, int32_t text, CommandAction action, bool textChanged) {
  CommandHost& host = CommandHostSvc();
  if (kind == kTransformSectionKind) {
    host.UpdateTransformSection(enabled);
  } else if (row.ownerKind == kRowOwnerTextFormatBar) {
    host.UpdateTextFormatBar(enabled);
  } else {
    CommandRowChange change;
    change.sketch = sketch;
    change.row = rowIndex;
    change.kind = kind;
    change.enabled = enabled;
    change.text = text;
    change.action = action;
    change.oldKind = row.kind;
    change.textChanged = textChanged;
    host.ComposeCommandText(change);
  }
}

// Applies a newly computed state to the menus when it differs from the
// stored one, then stores it.
void StoreRowState(Sketch* sketch, int32_t rowIndex, int32_t enabled, const CommandState& state) {
  CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr) return;
  if (state.kind != 0 || row->kind != 0 || state.text != row->text) {
    ApplyCommandRowChange(sketch, rowIndex, *row, state.kind, enabled, state.text, state.action,
                          true);
  } else if ((enabled != 0) != (row->enabled != 0) || state.action != row->action) {
    ApplyCommandRowChange(sketch, rowIndex, *row, state.kind, enabled, state.text, state.action,
                          false);
  }
  // A change handler may have rebuilt the table; store only into a live row.
  row = UsedRow(rowIndex);
  if (row == nullptr) return;
  row->text = state.text;
  row->enabled = enabled;
  row->kind = state.kind;
  row->action = state.action;
  row->argument = state.argument;
}

// The lowest class of the set; false for an empty set.
bool LowestClass(uint32_t mask, RefreshClass* out) {
  for (int32_t c = 0; c < kRefreshClassCount; ++c) {
    if (mask & (1u << c)) {
      *out = static_cast<RefreshClass>(c);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReserveCommandRows(int32_t count) {
  if (count <= 0) return true;
  const int32_t free = g_table.rows != nullptr ? CountFreeRows() : 0;
  if (free >= count) return true;
  const int32_t missing = count - free;
  const int32_t newCapacity = g_table.capacity + missing;
  if (newCapacity > kMaxCommandRows) return false;
  const size_t bytes = sizeof(CommandRow) * static_cast<size_t>(newCapacity);
  if (g_table.rows == nullptr) {
    auto* rows = static_cast<CommandRow*>(AllocWithReserve(bytes, 0));
    if (rows == nullptr) return false;
    g_table.rows = rows;
    g_table.capacity = 0;
    g_table.freeHead = 0;
    g_table.classHeads.fill(0);
  } else {
    void* block = g_table.rows;
    if (ReallocWithReserve(true, bytes, &block) == 0) return false;
    g_table.rows = static_cast<CommandRow*>(block);
  }
  // The new rows go in front of the free list, lowest index first.
  const int32_t first = g_table.capacity;
  for (int32_t i = newCapacity - 1; i >= first; --i) {
    InitFreeRow(&g_table.rows[i], g_table.freeHead);
    g_table.freeHead = static_cast<uint16_t>(i + 1);
  }
  g_table.capacity = static_cast<uint16_t>(newCapacity);
  return true;
}

void FreeCommandRows() {
  FreeMemory(g_table.rows);
  g_table = RowTable{};
  g_rowCache.fill(kRowCacheNone);
}

int32_t CommandRowCapacity() {
  return g_table.capacity;
}

int32_t AddCommandRow(const CommandRowOwner& owner, int32_t record) {
  const CommandRecord* rec = GetCommandRecord(record);
  if (rec == nullptr || g_table.freeHead == 0) return -1;
  const int32_t index = g_table.freeHead - 1;
  CommandRow& row = g_table.rows[index];
  g_table.freeHead = row.next;
  row.ownerKind = owner.kind;
  row.menu = owner.menu;
  row.position = owner.position;
  row.argument = 0;
  row.record = record;
  row.action = CommandAction::ConstructByRecipe;
  row.kind = kRowKindUnset;
  row.text = 0;
  row.enabled = 0;
  uint16_t& head = g_table.classHeads[rec->refreshClass];
  row.next = head;
  head = static_cast<uint16_t>(index + 1);
  int32_t& cache = g_rowCache[static_cast<size_t>(record)];
  if (cache == kRowCacheNone) cache = index + 2;
  MarkCommandClassDirty(RefreshClassOf(*rec));
  return index;
}

void RemoveCommandRow(int32_t rowIndex) {
  CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr) return;
  const CommandRecord& rec = RecordOf(*row);
  // Unlink from the class chain.
  uint16_t* link = &g_table.classHeads[rec.refreshClass];
  while (*link != 0 && *link != rowIndex + 1) link = &g_table.rows[*link - 1].next;
  if (*link != 0) *link = row->next;
  int32_t& cache = g_rowCache[static_cast<size_t>(row->record)];
  if (cache == rowIndex + 2) cache = kRowCacheUnresolved;
  InitFreeRow(row, g_table.freeHead);
  g_table.freeHead = static_cast<uint16_t>(rowIndex + 1);
}

int32_t FindCommandRow(int32_t record) {
  const CommandRecord* rec = GetCommandRecord(record);
  if (rec == nullptr || g_table.rows == nullptr) return -1;
  int32_t guard = 0;
  for (uint16_t link = g_table.classHeads[rec->refreshClass];
       link != 0 && guard <= g_table.capacity; link = g_table.rows[link - 1].next, ++guard) {
    if (g_table.rows[link - 1].record == record) return link - 1;
  }
  return -1;
}

int32_t GetCommandRow(int32_t record) {
  if (GetCommandRecord(record) == nullptr) return -1;
  int32_t& cache = g_rowCache[static_cast<size_t>(record)];
  if (cache == kRowCacheNone) return -1;
  if (cache == kRowCacheUnresolved) {
    const int32_t found = FindCommandRow(record);
    cache = found >= 0 ? found + 2 : kRowCacheNone;
    return found;
  }
  return cache - 2;
}

int32_t GetCommandRowRecord(int32_t row) {
  const CommandRow* r = UsedRow(row);
  return r != nullptr ? r->record : -1;
}

const CommandRow* GetCommandRowState(int32_t row) {
  return UsedRow(row);
}

int32_t CommandRowCache(int32_t record) {
  if (GetCommandRecord(record) == nullptr) return kRowCacheNone;
  return g_rowCache[static_cast<size_t>(record)];
}

int32_t CommandRowFromMenuId(int32_t id) {
  if (id < kFirstCommandRowId || id > kLastCommandRowId) return -1;
  const int32_t row = id - kFirstCommandRowId;
  return row < g_table.capacity ? row : -1;
}

int32_t MenuIdOfCommandRow(int32_t row) {
  if (row < 0 || row >= kMaxCommandRows) return -1;
  return kFirstCommandRowId + row;
}

int32_t CommandClassChainHead(RefreshClass refreshClass) {
  if (ToIndex(refreshClass) >= kRefreshClassCount) return -1;
  return g_table.classHeads[ToIndex(refreshClass)] - 1;
}

void UpdateCommandRow(Sketch* sketch, int32_t rowIndex) {
  const CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr) return;
  const CommandRecord& rec = RecordOf(*row);
  CommandState state;
  int32_t enabled = 0;
  if (CommandStateHandler handler = GetCommandStateHandler(StateHandlerOf(rec))) {
    enabled = handler(sketch, rowIndex, rec.parameter, &state);
    if (enabled != 0 && !CommandActionAvailable(state.action)) enabled = 0;
  } else {
    // No library has registered the handler yet: show the disabled text.
    state.text = rec.fallbackText;
    state.action = FirstRecordAction(rec);
  }
  StoreRowState(sketch, rowIndex, enabled, state);
}

void UpdateCommandRowNow(int32_t rowIndex) {
  const CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr) return;
  Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
  RefreshCommandClassPrepare(sketch, RefreshClassOf(RecordOf(*row)));
  UpdateCommandRow(sketch, rowIndex);
}

void SetCommandRowState(Sketch* sketch, int32_t row, int32_t enabled, uint16_t text,
                        CommandAction action, int32_t argument) {
  CommandState state;
  state.text = text;
  state.action = action;
  state.argument = argument;
  StoreRowState(sketch, row, enabled, state);
}

void MarkCommandClassDirty(RefreshClass refreshClass) {
  if (ToIndex(refreshClass) >= kRefreshClassCount) return;
  MarkCommandClassesDirty(RefreshClassBit(refreshClass));
}

void MarkCommandClassesDirty(uint32_t mask) {
  mask &= kAllRefreshClasses;
  if (mask != 0) MarkCommandStateBits(mask);
}

uint32_t DirtyCommandClasses() {
  return CommandStateFlags() & kAllRefreshClasses;
}

int32_t RefreshDirtyCommandClasses() {
  // Bits beyond the classes mean nothing here; never let them keep the
  // timer alive.
  ClearCommandStateFlags(~kAllRefreshClasses);
  RefreshClass c = RefreshClass::Static;
  if (!LowestClass(DirtyCommandClasses(), &c)) return 0;
  ClearCommandStateFlags(RefreshClassBit(c));
  const uint16_t head = g_table.rows != nullptr ? g_table.classHeads[ToIndex(c)] : 0;
  if (head != 0) {
    Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
    RefreshCommandClassPrepare(sketch, c);
    int32_t guard = 0;
    uint16_t link = head;
    while (link != 0 && guard++ <= g_table.capacity) {
      const uint16_t next = g_table.rows[link - 1].next;
      UpdateCommandRow(sketch, link - 1);
      // An update may rebuild the table; stop walking a chain that is gone.
      if (g_table.rows == nullptr || link > g_table.capacity) break;
      link = next;
    }
  }
  return DirtyCommandClasses() != 0 ? 1 : 0;
}

void FlushCommandRefresh() {
  if (DirtyCommandClasses() != 0 && CommandRefreshTimerRunning()) FinishCommandRefreshTimer();
}

void RefreshCommandClassPrepare(Sketch* sketch, RefreshClass refreshClass) {
  void (*const update)(Sketch*) = ProgramModules().Hooks<SelectionSummaryHook>().Get().update;
  if (update == nullptr) return;
  const bool summaryClass =
      ToIndex(refreshClass) < 32 && (kSummaryClasses & RefreshClassBit(refreshClass)) != 0;
  // An open text edit keeps the text class on the editor's own state.
  const bool textClass =
      refreshClass == RefreshClass::TextEdit && (sketch == nullptr || sketch->editor == nullptr);
  if (summaryClass || textClass) update(sketch);
}

void SetCommandAlternateMode(int32_t mode) {
  if (mode == g_alternateMode) return;
  g_alternateMode = mode;
  for (RefreshClass c :
       {RefreshClass::History, RefreshClass::SelectionDetail, RefreshClass::AlternateWording,
        RefreshClass::ShowHide, RefreshClass::Clipboard})
    MarkCommandClassDirty(c);
}

int32_t CommandAlternateMode() {
  return g_alternateMode;
}

bool CanRunCommand(Sketch* sketch, int32_t record) {
  const CommandRecord* rec = GetCommandRecord(record);
  if (rec == nullptr) return false;
  CommandHost& host = CommandHostSvc();
  if (!(rec->flags & kCommandIgnoresReserve) && !host.ReestablishMemoryReserve()) return false;
  if (rec->flags & kCommandAlwaysRuns) return true;
  const PointerStateId pointer = host.PointerState();
  // A hover tracker, or the pointer resting on a drag handle (a parameter's
  // value box), is pending, not a gesture under way.
  if (pointer == PointerStateId::TrackerHover || pointer == PointerStateId::HandleHover) {
    host.CompletePendingPointerAction(sketch);
  } else if (pointer != PointerStateId::Idle) {
    return false;
  }
  return !host.LongOperationBusy();
}

bool RunCommandRow(Sketch* sketch, int32_t rowIndex) {
  const CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr) return false;
  const int32_t record = row->record;
  if (!(RecordOf(*row).flags & kCommandKeepsTextEdit)) {
    if (sketch != nullptr && sketch->editor != nullptr) CommandHostSvc().CloseTextEdit(sketch);
  }
  if (!CanRunCommand(sketch, record)) return false;
  // The checks may have run other code; read the row again.
  row = UsedRow(rowIndex);
  if (row == nullptr || row->record != record) return false;
  CommandActionFn run = GetCommandAction(row->action);
  if (run == nullptr) return false;
  // Whatever the command changes beside its own objects joins its step.
  const UndoStepCapture capture(sketch);
  run(sketch, row->argument);
  return true;
}

bool CommandRowSelectionTest(int32_t rowIndex, bool forSelection, bool forBackground) {
  const CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr || row->enabled == 0) return false;
  const CommandRecord& rec = RecordOf(*row);
  bool selection = false;
  bool background = false;
  if (rec.flags & kCommandMenuChoiceByState) {
    const auto argument = static_cast<uint32_t>(row->argument);
    selection = (argument & kRowArgSelectionMenu) != 0;
    background = (argument & kRowArgBackgroundMenu) != 0;
  } else {
    selection = (rec.flags & kCommandInSelectionMenu) != 0;
    background = (rec.flags & kCommandInBackgroundMenu) != 0;
  }
  return (forSelection && selection) || (forBackground && background);
}

}  // namespace vel
