/*
 * Converts a table's grid to its document record and back. Writing appends to the caller's vector
 * and fills the header last, when the length is known; reading checks the header against the bytes
 * at hand before it allocates, then parses cell after cell. Cached measures are not part of the
 * record, so a grid that was read starts with measures of 0. Cell texts pass through the codec,
 * whose functions may be null: writing then emits empty marks, while reading refuses a cell that
 * is not empty.
 */
#include "values/table_record.h"

#include <algorithm>
#include <cstring>

#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "values/table_grid.h"

namespace vel {
namespace {

int32_t RowsWritten(const Table* table, int32_t maxRows) {
  return std::max(0, std::min({table->shownRows, table->allocatedRows, maxRows}));
}

int32_t EmptyCellBytes(int32_t charWidth) {
  return charWidth == 2 ? 2 : 1;
}

bool IsEmptyCellMark(const uint8_t* at, int32_t available, int32_t charWidth) {
  if (available < EmptyCellBytes(charWidth)) return false;
  if (charWidth == 2) return at[0] == '0' && at[1] == 0;
  return at[0] == '0';
}

// The cell texts of the record, unpadded; -1 when a cell cannot be written.
int64_t CellTextBytes(const TableCellCodec& codec, const Table* table, int32_t rows,
                      int32_t charWidth, bool* warning) {
  int64_t bytes = 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < table->columns; ++c) {
      // Row 0 and column 0 are walked like the rest, so they take up cells in the record too.
      TextNode* text = TableCellAt(table, r, c)->text;
      if (text == nullptr || codec.write == nullptr) {
        bytes += EmptyCellBytes(charWidth);
        continue;
      }
      const int32_t n = codec.write(text, charWidth, nullptr, 0, warning);
      // Must count just what WriteTableRecord appends, where a result of 0 or less adds no bytes.
      bytes += std::max(n, 0);
    }
  }
  return bytes;
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
int64_t Padded(int64_t n) {
  return (n + 3) & ~int64_t{3};
}

}  // namespace

const TableCellCodec& CurrentTableCellCodec(Modules& modules) {
  return modules.Hooks<TableCellCodec>().Get();
}

// rows and columns must still describe the allocated block, since they bound the walk. Clearing
// cells makes a second call do nothing.
void FreeTableRecord(TableRecord* record) {
  if (record == nullptr || record->cells == nullptr) return;
  const size_t count = static_cast<size_t>(record->rows) * static_cast<size_t>(record->columns);
  for (size_t i = 0; i < count; ++i) {
    if (record->cells[i].text != nullptr) TextNodeSvc().FreeTextNode(record->cells[i].text);
  }
  FreeMemory(record->cells);
  record->cells = nullptr;
}

int32_t TableRecordSize(const TableCellCodec& codec, const Table* table, int32_t maxRows,
                        int32_t charWidth) {
  bool warning = false;
  const int64_t text =
      CellTextBytes(codec, table, RowsWritten(table, maxRows), charWidth, &warning);
  // The header is itself a multiple of 4, so padding the text alone pads the whole record. The cap
  // is the largest multiple of 4 an int32_t holds.
  return static_cast<int32_t>(
      std::min<int64_t>(kTableRecordHeaderBytes + Padded(text), INT32_MAX & ~3));
}

Status WriteTableRecord(const TableCellCodec& codec, const Table* table, int32_t maxRows,
                        int32_t charWidth, std::vector<uint8_t>* out) {
  const int32_t rows = RowsWritten(table, maxRows);
  const int32_t columns = table->cells == nullptr ? 0 : table->columns;
  bool warning = false;
  const size_t start = out->size();
  // Reserves a zeroed header; the bytes that are not filled in below stay 0.
  out->resize(start + kTableRecordHeaderBytes, 0);
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      TextNode* text = TableCellAt(table, r, c)->text;
      if (text == nullptr || codec.write == nullptr) {
        out->push_back('0');
        if (charWidth == 2) out->push_back(0);
        continue;
      }
      // The first call counts, and the second one below writes into room of exactly that size.
      const int32_t n = codec.write(text, charWidth, nullptr, 0, &warning);
      if (n <= 0) continue;
      const size_t at = out->size();
      out->resize(at + static_cast<size_t>(n));
      codec.write(text, charWidth, out->data() + at, n, &warning);
    }
  }
  // Padding is relative to the record's start, not to the vector's. Six empty cells of width 1
  // give 28 + 6 = 34 bytes, padded to 36.
  out->resize(start + static_cast<size_t>(Padded(static_cast<int64_t>(out->size() - start))), 0);
  // Taken after the last resize, which may have moved the storage.
  uint8_t* h = out->data() + start;
  le::Put32(h, kTableRecordTag);
  le::Put32(h + 4, static_cast<uint32_t>(out->size() - start));
  // Header length counted from offset 12, so the text starts at 12 + 16 = 28.
  le::Put32(h + 8, 16);
  le::Put16(h + 12, static_cast<uint16_t>(table->screenRect.left));
  le::Put16(h + 14, static_cast<uint16_t>(table->screenRect.top));
  le::Put16(h + 16, static_cast<uint16_t>(rows));
  le::Put16(h + 18, static_cast<uint16_t>(columns));
  le::Put16(h + 20, table->followsValues != 0 ? 1 : 0);
  return warning ? kStatusTemplateWarning : kStatusOk;
}

int32_t StoredTableRecordLength(const uint8_t* data, int32_t size) {
  if (data == nullptr || size < 16 || le::Get32(data) != kTableRecordTag) return -1;
  const uint32_t length = le::Get32(data + 4);
  // Compared unsigned, so a length above INT32_MAX is refused instead of turning negative.
  return length > static_cast<uint32_t>(size) ? -1 : static_cast<int32_t>(length);
}

Status ReadTableRecord(const TableCellCodec& codec, const uint8_t* data, int32_t size,
                       int32_t charWidth, TableRecord* out) {
  *out = TableRecord{};
  if (charWidth != 2) charWidth = 1;
  if (data == nullptr || size < 16 || le::Get32(data) != kTableRecordTag) return kStatusMalformed;
  // A record cut short is read as far as its bytes go.
  const int64_t length = std::min<int64_t>(le::Get32(data + 4), size);
  const int64_t headerLength = le::Get32(data + 8);
  // This also covers the fields read up to offset 22: it implies a length of at least 28. A longer
  // header is accepted and its extra bytes are skipped.
  if (headerLength < 16 || 12 + headerLength > length) return kStatusMalformed;
  TableRecord record;
  record.left = le::GetI16(data + 12);
  record.top = le::GetI16(data + 14);
  record.rows = le::Get16(data + 16);
  record.columns = le::Get16(data + 18);
  record.followsValues = le::Get16(data + 20) != 0 ? 1 : 0;
  const uint8_t* text = data + 12 + headerLength;
  const int64_t textBytes = length - 12 - headerLength;

  // Every cell takes at least its empty mark: a grid the text cannot hold is
  // refused before anything is allocated.
  const int64_t cells = int64_t{record.rows} * record.columns;
  if (cells == 0) {
    *out = record;
    out->rows = 0;
    // Up to 3 bytes can be padding; more means content that no cell claims.
    return textBytes > 3 ? kStatusLongRecord : kStatusOk;
  }
  // A grid of 3 x 4 cells at width 2 needs at least 24 bytes of text.
  if (cells * EmptyCellBytes(charWidth) > textBytes ||
      !TableGridSizeAcceptable(record.rows, record.columns)) {
    return kStatusMalformed;
  }
  auto allocate = [&record]() {
    return static_cast<TableCell*>(AllocWithReserve(
        static_cast<size_t>(record.rows) * static_cast<size_t>(record.columns) * sizeof(TableCell),
        kAllocZero));
  };
  record.cells = allocate();
  // When memory is short, tries again with the first two rows. The lambda sees the lowered row
  // count, and so do the parse loop and FreeTableRecord.
  if (record.cells == nullptr && record.rows >= 3) {
    record.rows = 2;
    record.cells = allocate();
  }
  if (record.cells == nullptr) return kStatusOutOfMemory;

  Status status = kStatusOk;
  int64_t at = 0;
  const int32_t count = record.rows * record.columns;
  for (int32_t i = 0; i < count && !IsFailure(status); ++i) {
    const int32_t available = static_cast<int32_t>(textBytes - at);
    if (available <= 0) {
      status = kStatusMalformed;
      break;
    }
    if (IsEmptyCellMark(text + at, available, charWidth)) {
      at += EmptyCellBytes(charWidth);
      continue;
    }
    if (codec.parse == nullptr) {
      status = kStatusMalformed;
      break;
    }
    TextNode* node = nullptr;
    int32_t consumed = 0;
    const int32_t result = codec.parse(text + at, available, charWidth, &node, &consumed);
    // Requiring progress within the available bytes keeps the loop moving and the position inside
    // the text. The node is not in the grid yet, so it has to be freed separately.
    if (result == 2 || result == 3 || consumed <= 0 || consumed > available) {
      if (node != nullptr) TextNodeSvc().FreeTextNode(node);
      status = result == 2 ? kStatusOutOfMemory : kStatusMalformed;
      break;
    }
    if (result == 1) status = WorstStatus(status, kStatusTemplateWarning);
    // From here on FreeTableRecord releases the node if a later cell fails.
    record.cells[i].text = node;
    at += consumed;
  }
  if (!IsFailure(status) && textBytes - at > 3) status = WorstStatus(status, kStatusLongRecord);
  if (IsFailure(status)) {
    // The caller's record was reset at the start and stays empty on failure.
    FreeTableRecord(&record);
    return status;
  }
  *out = record;
  return status;
}

}  // namespace vel
