/*
 * Keeps the table of command rows, refreshes what the menus show for them and runs their actions.
 * AddCommandRow moves a row from the free list to its class chain and marks the class dirty;
 * RefreshDirtyCommandClasses later has the state handlers compute each row of one dirty class, and
 * StoreRowState passes differences to the host before storing them. RunCommandRow then uses the
 * stored action and argument. ReserveCommandRows has to come before adding, since adding does not
 * grow the table. Handlers, host calls and actions may rebuild the table, so a row pointer must be
 * fetched again by index after them.
 */
#include "commands/command_rows.h"

#include <cstring>

#include "commands/command_host.h"
#include "commands/menu_item_text.h"
#include "engine/base/catalogue.h"
#include "engine/base/refresh_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_capture.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

// A row is in one list at a time, the free list or the chain of its class, because both use the
// same next field. Links are index + 1: link 3 means rows[2], and 0 ends a list.
struct RowTable {
  CommandRow* rows = nullptr;
  uint16_t capacity = 0;
  uint16_t freeHead = 0;  // index + 1
  std::array<uint16_t, kRefreshClassCount> classHeads{};
};

// The rows of the program in the workspace in force, with the row cache per
// command record and the alternate (Shift) mode the rows were computed in.
struct CommandRowState {
  CommandRowState() = default;
  // The destructor frees the rows, so a copy would free the same block twice.
  CommandRowState(const CommandRowState&) = delete;
  CommandRowState& operator=(const CommandRowState&) = delete;
  ~CommandRowState() { FreeMemory(table.rows); }

  RowTable table;
  // Zero-filled at the start, which is kRowCacheNone for each record.
  std::array<int32_t, kCommandRecordCount> rowCache{};
  int32_t alternateMode = 0;
};

// Looked up in the current workspace at each call, so the rows follow a change of workspace.
CommandRowState& Rows() {
  return CurrentWorkspace().Part<CommandRowState>();
}
RowTable& Table() {
  return Rows().table;
}

// The classes whose rows read the selection summary.
constexpr uint32_t kSummaryClasses = RefreshClassBit(RefreshClass::Selection) |
                                     RefreshClassBit(RefreshClass::SelectionDetail) |
                                     RefreshClassBit(RefreshClass::Motion);

// With no table the capacity is 0, so every index answers null before rows is touched.
CommandRow* RowAt(int32_t row) {
  if (row < 0 || row >= Table().capacity) return nullptr;
  return &Table().rows[row];
}

CommandRow* UsedRow(int32_t row) {
  CommandRow* r = RowAt(row);
  return r != nullptr && r->record >= 0 ? r : nullptr;
}

// Zeroing alone would leave record 0, which UsedRow takes for a row in use, so -1 has to be
// written after it.
void InitFreeRow(CommandRow* row, uint16_t next) {
  std::memset(static_cast<void*>(row), 0, sizeof(CommandRow));
  row->record = -1;
  row->next = next;
}

// The count is bounded by the capacity, so even a list that loops back on itself ends the walk.
int32_t CountFreeRows() {
  int32_t count = 0;
  for (uint16_t link = Table().freeHead; link != 0 && count <= Table().capacity;
       link = Table().rows[link - 1].next)
    ++count;
  return count;
}

// The record is not checked here: pass only a row that UsedRow has returned.
const CommandRecord& RecordOf(const CommandRow& row) {
  return kCommandRecords[static_cast<size_t>(row.record)];
}

// Here row still holds the old state while the other parameters are the new one, so this must run
// before the new state is stored; oldKind depends on it. The section and the format bar are told
// only whether they are enabled.
void ApplyCommandRowChange(Sketch* sketch, int32_t rowIndex, const CommandRow& row, int32_t kind,
                           int32_t enabled, int32_t text, CommandAction action, bool textChanged) {
  CommandHost& host = CommandHostSvc();
  if (kind == kTextKindTransformSection) {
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
  // A non-zero kind is sent at each refresh, because the text it fills in can change while the
  // numbers stay the same. A new row has kind 0xFFFF and so comes here on its first refresh, even
  // if its state has kind 0 and text 0.
  if (state.kind != 0 || row->kind != 0 || state.text != row->text) {
    ApplyCommandRowChange(sketch, rowIndex, *row, state.kind, enabled, state.text, state.action,
                          true);
  } else if ((enabled != 0) != (row->enabled != 0) || state.action != row->action) {
    // Enabled is compared as yes or no, so going from 1 to 2 sends nothing. A change of the
    // argument alone is stored below without telling the host.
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
    // For the mask 0b1010 the first hit is class 1.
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
  const int32_t free = Table().rows != nullptr ? CountFreeRows() : 0;
  if (free >= count) return true;
  // With 10 rows, 3 of them free, and a count of 5, 2 rows are missing and the new capacity is 12.
  const int32_t missing = count - free;
  const int32_t newCapacity = Table().capacity + missing;
  // The limit is 0x2000 rows, which also keeps index + 1 within the 16-bit links.
  if (newCapacity > kMaxCommandRows) return false;
  const size_t bytes = sizeof(CommandRow) * static_cast<size_t>(newCapacity);
  if (Table().rows == nullptr) {
    auto* rows = static_cast<CommandRow*>(AllocWithReserve(bytes, 0));
    if (rows == nullptr) return false;
    Table().rows = rows;
    Table().capacity = 0;
    Table().freeHead = 0;
    Table().classHeads.fill(0);
  } else {
    void* block = Table().rows;
    // The block is grown through a local pointer, so the table keeps its old one on failure.
    // Growing may move the rows, so pointers taken before this call must not be used after it.
    if (ReallocWithReserve(true, bytes, &block) == 0) return false;
    Table().rows = static_cast<CommandRow*>(block);
  }
  // The new rows go in front of the free list, lowest index first.
  const int32_t first = Table().capacity;
  // Growing from 10 to 12 rows, row 11 links to the old head, row 10 links to row 11 as 12, and
  // the head becomes 11.
  for (int32_t i = newCapacity - 1; i >= first; --i) {
    InitFreeRow(&Table().rows[i], Table().freeHead);
    Table().freeHead = static_cast<uint16_t>(i + 1);
  }
  Table().capacity = static_cast<uint16_t>(newCapacity);
  return true;
}

// The block must be freed before the table is reset, since the reset drops the only pointer to it.
// The row cache is cleared too, or GetCommandRow would go on answering rows that are gone. Dirty
// bits and the alternate mode stay.
void FreeCommandRows() {
  FreeMemory(Table().rows);
  Table() = RowTable{};
  Rows().rowCache.fill(kRowCacheNone);
}

int32_t CommandRowCapacity() {
  return Table().capacity;
}

// The new row stays disabled with text 0 until a refresh computes its state; marking its class
// dirty asks for that.
int32_t AddCommandRow(const CommandRowOwner& owner, int32_t record) {
  const CommandRecord* rec = GetCommandRecord(record);
  if (rec == nullptr || Table().freeHead == 0) return -1;
  const int32_t index = Table().freeHead - 1;
  CommandRow& row = Table().rows[index];
  // The free list has to move on before row.next is reused for the class chain below.
  Table().freeHead = row.next;
  row.ownerKind = owner.kind;
  row.menu = owner.menu;
  row.position = owner.position;
  row.argument = 0;
  row.record = record;
  row.action = CommandAction::ConstructByRecipe;
  row.kind = kRowKindUnset;
  row.text = 0;
  row.enabled = 0;
  uint16_t& head = Table().classHeads[rec->refreshClass];
  row.next = head;
  head = static_cast<uint16_t>(index + 1);
  int32_t& cache = Rows().rowCache[static_cast<size_t>(record)];
  // The first row of a record keeps the cache; later rows of the same record leave it alone. Row 4
  // is cached as 6, since 0 and 1 are taken by the two special values. An unresolved entry stays
  // so, and the next lookup searches.
  if (cache == kRowCacheNone) cache = index + 2;
  MarkCommandClassDirty(RefreshClassOf(*rec));
  return index;
}

void RemoveCommandRow(int32_t rowIndex) {
  CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr) return;
  const CommandRecord& rec = RecordOf(*row);
  // Unlink from the class chain.
  uint16_t* link = &Table().classHeads[rec.refreshClass];
  while (*link != 0 && *link != rowIndex + 1) link = &Table().rows[*link - 1].next;
  // The link is either the chain's head or the next field of the row before, so one assignment
  // unlinks the row in both cases.
  if (*link != 0) *link = row->next;
  int32_t& cache = Rows().rowCache[static_cast<size_t>(row->record)];
  // Another row may still show the same record, so the entry becomes unresolved rather than none,
  // and GetCommandRow searches the chain when next asked.
  if (cache == rowIndex + 2) cache = kRowCacheUnresolved;
  // This wipes next and record, so it must follow the unlinking and the cache update, which read
  // them.
  InitFreeRow(row, Table().freeHead);
  Table().freeHead = static_cast<uint16_t>(rowIndex + 1);
}

// Searches only the chain of the record's class and neither reads nor writes the cache. New rows
// go to the front, so with several rows of one record the newest is found.
int32_t FindCommandRow(int32_t record) {
  const CommandRecord* rec = GetCommandRecord(record);
  if (rec == nullptr || Table().rows == nullptr) return -1;
  int32_t guard = 0;
  for (uint16_t link = Table().classHeads[rec->refreshClass];
       link != 0 && guard <= Table().capacity; link = Table().rows[link - 1].next, ++guard) {
    if (Table().rows[link - 1].record == record) return link - 1;
  }
  return -1;
}

int32_t GetCommandRow(int32_t record) {
  if (GetCommandRecord(record) == nullptr) return -1;
  int32_t& cache = Rows().rowCache[static_cast<size_t>(record)];
  if (cache == kRowCacheNone) return -1;
  if (cache == kRowCacheUnresolved) {
    const int32_t found = FindCommandRow(record);
    // A failed search is remembered as none, so it is not repeated; AddCommandRow fills the entry
    // again when a row appears.
    cache = found >= 0 ? found + 2 : kRowCacheNone;
    return found;
  }
  return cache - 2;
}

int32_t GetCommandRowRecord(int32_t row) {
  const CommandRow* r = UsedRow(row);
  return r != nullptr ? r->record : -1;
}

// The pointer holds only until the table grows or is freed, and it shows the state of the last
// refresh.
const CommandRow* GetCommandRowState(int32_t row) {
  return UsedRow(row);
}

// Answers the raw cache value and does not resolve an unresolved entry.
int32_t CommandRowCache(int32_t record) {
  if (GetCommandRecord(record) == nullptr) return kRowCacheNone;
  return Rows().rowCache[static_cast<size_t>(record)];
}

// Id 0x9005 is row 5. The answer may be a free row, as only the range and the capacity are tested.
int32_t CommandRowFromMenuId(int32_t id) {
  if (id < kFirstCommandRowId || id > kLastCommandRowId) return -1;
  const int32_t row = id - kFirstCommandRowId;
  return row < Table().capacity ? row : -1;
}

// Pure arithmetic: the row need not exist yet, so the limit is kMaxCommandRows and not the
// capacity.
int32_t MenuIdOfCommandRow(int32_t row) {
  if (row < 0 || row >= kMaxCommandRows) return -1;
  return kFirstCommandRowId + row;
}

int32_t CommandClassChainHead(RefreshClass refreshClass) {
  if (ToIndex(refreshClass) >= kRefreshClassCount) return -1;
  // An empty chain has head 0 and so answers -1, the same as a class out of range.
  return Table().classHeads[ToIndex(refreshClass)] - 1;
}

void UpdateCommandRow(Sketch* sketch, int32_t rowIndex) {
  const CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr) return;
  const CommandRecord& rec = RecordOf(*row);
  CommandState state;
  int32_t enabled = 0;
  if (CommandStateHandler handler = GetCommandStateHandler(StateHandlerOf(rec))) {
    enabled = handler(sketch, rowIndex, rec.parameter, &state);
    // A command whose action is not available is disabled whatever its handler said, but keeps the
    // handler's text.
    if (enabled != 0 && !CommandActionAvailable(state.action)) enabled = 0;
  } else {
    // No library has registered the handler yet: show the disabled text.
    state.text = rec.fallbackText;
    state.action = FirstRecordAction(rec);
  }
  // The row is passed by index, not by the pointer above, because the handler may have changed the
  // table.
  StoreRowState(sketch, rowIndex, enabled, state);
}

void UpdateCommandRowNow(int32_t rowIndex) {
  const CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr) return;
  Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
  // The summary has to be brought up to date first, as the handler may read it. Only this row is
  // computed: the class's dirty bit is left as it is for the other rows.
  RefreshCommandClassPrepare(sketch, RefreshClassOf(RecordOf(*row)));
  UpdateCommandRow(sketch, rowIndex);
}

// The state lasts until the row's next refresh, which computes it anew. Unlike UpdateCommandRow,
// this does not check that the action is available.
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

// Drops bits beyond the classes, so that only class bits reach the shared command-state flags.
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
  // Cleared before the rows are updated, so a mark that an update sets on this same class survives
  // for the next pass. With classes 2 and 5 dirty, this pass handles 2 and returns 1; the next
  // handles 5 and returns 0.
  ClearCommandStateFlags(RefreshClassBit(c));
  const uint16_t head = Table().rows != nullptr ? Table().classHeads[ToIndex(c)] : 0;
  if (head != 0) {
    Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
    RefreshCommandClassPrepare(sketch, c);
    int32_t guard = 0;
    uint16_t link = head;
    while (link != 0 && guard++ <= Table().capacity) {
      // Read before the update, which may unlink the row and change its next field.
      const uint16_t next = Table().rows[link - 1].next;
      UpdateCommandRow(sketch, link - 1);
      // An update may rebuild the table; stop walking a chain that is gone.
      if (Table().rows == nullptr || link > Table().capacity) break;
      link = next;
    }
  }
  // Read after the updates, so classes they have marked count as well.
  return DirtyCommandClasses() != 0 ? 1 : 0;
}

// Without a running timer nothing is refreshed here and the classes stay dirty.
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
  // The sketch may be null here, so the installed function has to accept null.
  if (summaryClass || textClass) update(sketch);
}

void SetCommandAlternateMode(int32_t mode) {
  if (mode == Rows().alternateMode) return;
  Rows().alternateMode = mode;
  // These classes are recomputed when the mode changes. A handler that reads the mode needs its
  // records in one of them, or its item keeps the old wording until something else marks its
  // class.
  for (RefreshClass c :
       {RefreshClass::History, RefreshClass::SelectionDetail, RefreshClass::AlternateWording,
        RefreshClass::ShowHide, RefreshClass::Clipboard})
    MarkCommandClassDirty(c);
}

int32_t CommandAlternateMode() {
  return Rows().alternateMode;
}

// Not a pure query: it can show the out-of-memory message and end a pending pointer action. The
// reserve is checked first, even for commands that always run, unless the record ignores it;
// commands that always run then skip the pointer and busy checks.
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
    // The editor is closed before the checks, so it stays closed even when the command is then
    // refused.
    if (sketch != nullptr && sketch->editor != nullptr) CommandHostSvc().CloseTextEdit(sketch);
  }
  if (!CanRunCommand(sketch, record)) return false;
  // The checks may have run other code; read the row again.
  row = UsedRow(rowIndex);
  // The same index may by now hold another command, so the record is compared as well.
  if (row == nullptr || row->record != record) return false;
  CommandActionFn run = GetCommandAction(row->action);
  if (run == nullptr) return false;
  // Whatever the command changes beside its own objects joins its step.
  const UndoStepCapture capture(sketch);
  // The capture must live until the action returns. The row is not used after this call, because
  // the action may rebuild the table.
  run(sketch, row->argument);
  return true;
}

// Disabled rows appear in neither context menu.
bool CommandRowSelectionTest(int32_t rowIndex, bool forSelection, bool forBackground) {
  const CommandRow* row = UsedRow(rowIndex);
  if (row == nullptr || row->enabled == 0) return false;
  const CommandRecord& rec = RecordOf(*row);
  bool selection = false;
  bool background = false;
  if (rec.flags & kCommandMenuChoiceByState) {
    // Unsigned, because the background bit is bit 31, the sign bit of the argument. An argument of
    // 0x40000000 puts the row in the selection menu only.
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
