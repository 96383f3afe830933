#pragma once
// Reading a table's cells as numbers and as plain text.
#include <cstdint>
#include <string>
#include <string_view>

#include "values/table.h"

namespace vel {

// Characters a number in a cell may be written with.
inline constexpr std::u16string_view kTableNumberCharacters = u"01234567890.-^,*+e";
// Cell texts this long or longer are neither read as numbers nor exported.
inline constexpr int32_t kTableCellTextLimit = 512;

// The text up to the first character that cannot belong to a number; the
// whole text when its very first character cannot.
std::u16string_view TableNumericPrefix(std::u16string_view text);

// The cell's numeric value: 1 with *value when its text reads as a number,
// 0 for an empty, too long or non-numeric cell.
int32_t TableCellValue(double* value, const Table* table, int32_t row, int32_t column);

// The table as plain UTF-8 text: the header and entry rows, columns joined
// by the separator, "\r\n" after each row, and a final NUL.
std::string TableExportText(const Table* table, std::u16string_view separator);

}  // namespace vel
