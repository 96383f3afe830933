#pragma once
// Fixed maps from the neutral codes that documents store to table rows.
#include <cstdint>

namespace vel {

// Row for a constraint file code; ConstraintRow::Invalid for unknown codes.
int32_t RowFromFileCode(int32_t code);
// Genus for a genus file code; 91 (no genus) for unknown codes.
int32_t GenusFromFileCode(int32_t code);
// Class for a class file code; 21 (invalid) for 20 and above.
int32_t ClassFromFileCode(int32_t code);
// Inverse maps (table columns): -1 outside the table.
int32_t FileCodeFromRow(int32_t row);
int32_t FileCodeFromGenus(int32_t genus);

}  // namespace vel
