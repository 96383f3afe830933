#pragma once
// Tables (ObjectClass::Table): a grid of formatted-text cells showing other objects'
// values. Table rows list their parent values (a live row that follows
// them and frozen entries above it); TableTrace rows are filled step by step
// by an iteration.
#include <cstdint>

#include "engine/objects/table_object.h"

namespace vel {

bool IsTable(const GObj* obj);
// A TableTrace table (the table of an iteration).
bool IsIterationTable(const GObj* obj);

inline constexpr int32_t kTableNewRows = 10;   // grid of a new table of values
inline constexpr int32_t kTableGrowRows = 10;  // rows added when an entry overflows
inline constexpr int32_t kTableEntryInterval = 1000;
inline constexpr int32_t kTableMaxBottom = 30000;  // a table's bottom edge at most
// Iteration tables keep at most this many rows: header rows, 19 steps, the
// ellipsis row and the last step.
inline constexpr int32_t kIterationTableRowCap = 23;

}  // namespace vel
