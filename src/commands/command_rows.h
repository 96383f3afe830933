#pragma once
// The dynamic command rows: each command item of a built menu is one row
// that ties a command record to the item (menu id 0x9000 + row). Rows are
// linked in chains by refresh class; an event marks a class dirty and the
// engine's priority-20 refresh timer recomputes one dirty class per idle
// pass. The dirty set is the engine's command-state flags (bit c = class c).
#include <cstdint>

#include "commands/command_table.h"
#include "engine/base/refresh_class.h"

namespace vel {

struct Sketch;

inline constexpr int32_t kFirstCommandRowId = 0x9000;
inline constexpr int32_t kLastCommandRowId = 0xAFFF;
// Only these rows can be reached through a menu id.
inline constexpr int32_t kMaxCommandRows = kLastCommandRowId - kFirstCommandRowId + 1;
inline constexpr uint32_t kAllRefreshClasses = (1u << kRefreshClassCount) - 1;

// Owner kinds of a row.
inline constexpr int32_t kRowOwnerMenuItem = 0;
inline constexpr int32_t kRowOwnerTextFormatBar = 1;
inline constexpr int32_t kRowOwnerTextStyleItem = 2;

// A new row's kind, so that its first refresh always rewrites the item.
inline constexpr uint16_t kRowKindUnset = 0xFFFF;
// The row argument bits that say where a flag-0x08 command appears in the
// context menu.
inline constexpr uint32_t kRowArgSelectionMenu = 1u << 30;
inline constexpr uint32_t kRowArgBackgroundMenu = 1u << 31;

// Row cache values per record: no row, unresolved (search the class chain),
// or row n as n + 2.
inline constexpr int32_t kRowCacheNone = 0;
inline constexpr int32_t kRowCacheUnresolved = 1;

using MenuHandle = void*;

struct CommandRowOwner {
  int32_t kind = kRowOwnerMenuItem;
  MenuHandle menu = nullptr;
  int32_t position = 0;
};

struct CommandRow {
  int32_t ownerKind;
  MenuHandle menu;
  int32_t position;  // low 16 bits used
  int32_t argument;  // of the last computed state
  int32_t record;    // -1 while the row is free
  uint16_t next;     // class chain or free list, index + 1; 0 ends
  CommandAction action;
  uint16_t kind;
  uint16_t text;
  int32_t enabled;
};

// Table management. Reserve makes sure `count` rows are free (false when
// memory runs out or the rows could not all be reached by a menu id; the
// old table is then untouched).
bool ReserveCommandRows(int32_t count);
void FreeCommandRows();
int32_t CommandRowCapacity();
// -1 when the record is unknown or no row is free.
int32_t AddCommandRow(const CommandRowOwner& owner, int32_t record);
void RemoveCommandRow(int32_t row);

// Lookups; -1 (or null) for a row or record that is not in use.
int32_t GetCommandRow(int32_t record);
int32_t FindCommandRow(int32_t record);
int32_t GetCommandRowRecord(int32_t row);
const CommandRow* GetCommandRowState(int32_t row);
int32_t CommandRowCache(int32_t record);
// Menu ids: the row of an id of the command range below the capacity, or -1.
int32_t CommandRowFromMenuId(int32_t id);
int32_t MenuIdOfCommandRow(int32_t row);
// The rows of a class chain, newest first (for inspection).
int32_t CommandClassChainHead(RefreshClass refreshClass);

// State updates.
void UpdateCommandRow(Sketch* sketch, int32_t row);
void UpdateCommandRowNow(int32_t row);
// Stores a state computed elsewhere for the sketch (null: none).
void SetCommandRowState(Sketch* sketch, int32_t row, int32_t enabled, uint16_t text,
                        CommandAction action, int32_t argument);

// Dirty classes and the refresh timer.
void MarkCommandClassDirty(RefreshClass refreshClass);
void MarkCommandClassesDirty(uint32_t mask);
uint32_t DirtyCommandClasses();
// The refresh timer's callback: refreshes the lowest dirty class; non-zero
// while other classes are still dirty.
int32_t RefreshDirtyCommandClasses();
void FlushCommandRefresh();
// Refreshes the selection summary of the active document's sketch when the
// class needs it, before the class's rows are updated.
void RefreshCommandClassPrepare(Sketch* sketch, RefreshClass refreshClass);

// Called when the selection summary must be recomputed (the Selection,
// SelectionDetail, Motion and TextEdit classes); answered by the state
// program interpreter.
struct SelectionSummaryHook {
  void (*update)(Sketch* sketch) = nullptr;
};

// Alternate mode (Shift held).
void SetCommandAlternateMode(int32_t mode);
int32_t CommandAlternateMode();

// Running. RunCommandRow runs the row's action on the sketch (null: no
// document) and answers whether the action was called.
// CanRunCommand: whether a command may run on the sketch now; a deferred
// pointer action on it completes first.
bool CanRunCommand(Sketch* sketch, int32_t record);
bool RunCommandRow(Sketch* sketch, int32_t row);
bool CommandRowSelectionTest(int32_t row, bool forSelection, bool forBackground);

}  // namespace vel
