#pragma once
// The Number menu's table items: entries added to the selected table, now
// or one per period while its values change (action AddTableData, through the add
// dialog), and its last or all entries removed (action RemoveTableData, through the
// remove dialog). Each change of the rows is one step of the history.
// Tabulate itself is a construction recipe (row Table on the selected values).
#include <cstdint>

#include "engine/base/table_dialog_records.h"

namespace vel {

struct Sketch;
class Modules;

struct Table;

// The most entries the add dialog asks for at once.
inline constexpr int32_t kTableMaxEntries = 25;

// One entry with the current values, as a step of the history; shows the
// memory message and answers false when the row cannot be made.
bool AddTableEntry(Sketch& sketch, Table* table);
// Removes up to `count` entries from the end, as one step of the history;
// a table that follows its values keeps its live row. The rows removed.
int32_t RemoveTableEntries(Sketch& sketch, Table* table, int32_t count = 1);

// The add dialog's proposal: the entries still pending (10 when none) and
// the table's period in seconds.
void FillTableAddRecord(const Table* table, TableAddRecord* record);
// Carries out the dialog's choice; false when nothing was done.
bool ApplyTableAddRecord(Sketch& sketch, Table* table, const TableAddRecord& record);
// The next automatic entry is due one period from now (at once for a
// period of 0).
void RestartEntryPeriod(Table* table);
// The rows removed.
int32_t ApplyTableRemoveRecord(Sketch& sketch, Table* table, const TableRemoveRecord& record);

void AddTableDataCommand(Sketch* sketch, int32_t argument);
void RemoveTableDataCommand(Sketch* sketch, int32_t argument);
// Registers both actions.
void InstallTableCommands(Modules& modules);

}  // namespace vel
