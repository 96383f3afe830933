#pragma once
// Tables (ObjectClass::Table): a grid of formatted-text cells showing other objects'
// values. Row 105 tables list their parent values (a live row that follows
// them and frozen entries above it); row 106 tables are filled step by step
// by an iteration.
#include <cstdint>

#include "engine/objects/table_object.h"

namespace vel {

inline constexpr int32_t kRowTable = 105;
inline constexpr int32_t kRowTableTrace = 106;

bool IsTable(const GObj* obj);
// A row-106 table (the table of an iteration).
bool IsIterationTable(const GObj* obj);

inline constexpr int32_t kTableNewRows = 10;   // grid of a new row-105 table
inline constexpr int32_t kTableGrowRows = 10;  // rows added when an entry overflows
inline constexpr int32_t kTableEntryInterval = 1000;
inline constexpr int32_t kTableMaxBottom = 30000;  // a table's bottom edge at most
// Iteration tables keep at most this many rows: header rows, 19 steps, the
// ellipsis row and the last step.
inline constexpr int32_t kIterationTableRowCap = 23;

}  // namespace vel
