#pragma once
// The Number menu's table items: an entry added to the selected table now
// (action 62) and its last entry removed (action 63). Tabulate itself is a
// construction recipe (row 105 on the selected values).
#include <cstdint>

namespace vel {

inline constexpr int32_t kAddTableDataAction = 62;
inline constexpr int32_t kRemoveTableDataAction = 63;

void AddTableDataCommand(int32_t argument);
void RemoveTableDataCommand(int32_t argument);
// Registers both actions.
void InstallTableCommands();

}  // namespace vel
