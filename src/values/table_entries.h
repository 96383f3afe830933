#pragma once
// Filling a table: headers, the live row that follows the parent values,
// entries added by hand or on a timer (only when a value changed), and the
// evaluators of rows Table and TableTrace.
#include <cstdint>

#include "engine/sketch/undo_hooks.h"
#include "values/table.h"

namespace vel {

// The text a parent shows in a cell: a copy of its value or label text
// (the caller owns it); null when it has none.
TextNode* TableValueText(GObj* parent);
// The header text of a column (the caller owns it); null when none. Naming
// the column's object may give it its label in the sketch.
TextNode* TableColumnHeader(Sketch& sketch, Table* table, int32_t column);
// Every empty header cell gets its header; true when a measure changed.
bool TableFillHeaders(Sketch& sketch, Table* table);
// Clears the headers and recomputes the table, which rebuilds them.
void TableRefreshHeaders(Sketch& sketch, GObj* obj);

// The fewest rows of a table with an entry to remove: the two header rows,
// an entry and the live row (or the last entry) under it.
inline constexpr int32_t kTableRowsForRemoval = 4;
// Whether the table has an entry to remove (Remove Table Data is offered).
inline bool TableHasRemovableEntry(const Table* table) {
  return table != nullptr && table->shownRows >= kTableRowsForRemoval;
}

// One more row whose cells the recompute fills with the current values; the
// row above is frozen. False (nothing changed) when memory is short. The
// command states refresh when the table comes to have an entry to remove.
bool TableAppendRow(Sketch& sketch, Table* table);
// Asks for `count` automatic entries, one each `intervalMs` milliseconds,
// each taken at the first evaluation after its time that finds a changed
// value.
// Whether the table keeps a last row that follows the changing values; a
// table that is a tool's given is only flagged, others are drawn and
// filled again. No undo step. False when the flag was already so.
bool TableSetTraceLastRow(Sketch& sketch, Table* table, bool follows, bool toolGiven);

void TableRequestEntries(Table* table, int32_t count, int32_t intervalMs);
// Stops the automatic entries still pending.
void TableCancelEntries(Table* table);

// Constraint evaluators of rows Table and TableTrace.
void TableEvaluate(Sketch& sketch, GObj* obj, GObj** parents);
void TableEvaluateTrace(Sketch& sketch, GObj* obj, GObj** parents);

// Whether entries may be recorded now (the value-text requests
// kValueTextRequestEntry and kValueTextRequestRestore): not for a custom
// tool's given, nor while a document is read or a tool copied.
bool TableMayRecord(const Sketch& sketch, const GObj* obj, int32_t request);

}  // namespace vel
