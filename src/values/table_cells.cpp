/*
 * Reads cells back out of a table, either one cell as a double or the whole grid as UTF-8 text for
 * export. Both paths take a cell's plain text under the same length limit, turn the dash shown for
 * a minus back into "-", and cut the text to its leading number so that a unit after it is
 * dropped.
 */
#include "values/table_cells.h"

#include <algorithm>
#include <vector>

#include "engine/services/text_node_services.h"
#include "engine/strings/utf8.h"
#include "values/number_format.h"

namespace vel {
namespace {

constexpr char16_t kTableCellDash = 0x2013;

bool IsNumberCharacter(char16_t c) {
  return kTableNumberCharacters.find(c) != std::u16string_view::npos;
}

// The cell's plain text; false for an empty cell or one of `limit`
// characters or more.
bool CellPlainText(const Table* table, int32_t row, int32_t column, int32_t limit,
                   std::u16string* out) {
  const TableCell* cell = TableCellAt(table, row, column);
  if (cell == nullptr || cell->text == nullptr) return false;
  // Holds `limit` characters and a terminator; a negative length counts as failure just as a too
  // long text does.
  std::vector<char16_t> buffer(static_cast<size_t>(limit) + 1);
  const int32_t n = TextNodeSvc().WritePlainText(cell->text, buffer.data(), limit + 1);
  if (n < 0 || n >= limit) return false;
  out->assign(buffer.data(), static_cast<size_t>(n));
  // Value texts show a minus as a dash; read back, it is a minus again.
  std::replace(out->begin(), out->end(), kTableCellDash, u'-');
  return true;
}

}  // namespace

// "3.50 cm" gives "3.50", while "cm" comes back whole. The result is a view into the argument and
// must not outlive it.
std::u16string_view TableNumericPrefix(std::u16string_view text) {
  if (text.empty() || !IsNumberCharacter(text.front())) return text;
  size_t end = 0;
  while (end < text.size() && IsNumberCharacter(text[end])) ++end;
  return text.substr(0, end);
}

int32_t TableCellValue(double* value, const Table* table, int32_t row, int32_t column) {
  std::u16string text;
  if (value == nullptr || !CellPlainText(table, row, column, kTableCellTextLimit, &text)) {
    return 0;
  }
  // CellPlainText succeeds for a text of length zero, so emptiness is tested before front() is
  // read.
  if (text.empty() || !IsNumberCharacter(text.front())) return 0;
  // The prefix is a view without a terminator, and the parser needs a terminated string.
  const std::u16string number(TableNumericPrefix(text));
  return ParseNumberText(number.c_str(), value, nullptr);
}

// A null table gives just the final NUL, which counts in the returned string's size.
std::string TableExportText(const Table* table, std::u16string_view separator) {
  std::string out;
  const int32_t rows = table == nullptr ? 0 : std::min(table->shownRows, table->allocatedRows);
  for (int32_t r = 1; r < rows; ++r) {
    for (int32_t c = 1; c < table->columns; ++c) {
      // Written before the empty-cell test, so an empty cell still holds its column's place.
      if (c > 1) AppendUtf8(separator, &out);
      const TableCell* cell = TableCellAt(table, r, c);
      if (cell == nullptr || cell->text == nullptr) continue;
      std::u16string text;
      const bool fits = CellPlainText(table, r, c, kTableCellTextLimit, &text);
      std::string utf8;
      if (fits) AppendUtf8(text, &utf8);
      // The second limit is in bytes: 200 characters of three bytes each pass the first test but
      // make 600 bytes here.
      if (!fits || utf8.size() >= static_cast<size_t>(kTableCellTextLimit)) {
        out += "\xE2\x80\xA6";  // too long to copy
        continue;
      }
      AppendUtf8(TableNumericPrefix(text), &out);
    }
    out += "\r\n";
  }
  out.push_back('\0');
  return out;
}

}  // namespace vel
