#pragma once
// The document record of a table's class data (tag 2317): a 28-byte header
// with the position, rows, columns and follows-values flag, then every cell
// of the written rows as a text template ("0" for an empty cell), padded to
// a multiple of 4 bytes.
#include <cstdint>
#include <vector>

#include "engine/base/status.h"
#include "values/table.h"

namespace vel {

class Modules;

inline constexpr uint32_t kTableRecordTag = 2317;
inline constexpr int32_t kTableRecordHeaderBytes = 28;
inline constexpr Status kStatusTemplateWarning = 9;

// How cell texts become template text and back; the formatted-text library
// installs it (Modules::Hooks<TableCellCodec>). charWidth is 1 (8-bit code page) or 2 (UTF-16 LE).
struct TableCellCodec {
  // Character width of the records documents are written with.
  int32_t charWidth = 2;
  // Writes the template of a non-empty cell at out (at most capacity bytes;
  // out null only counts) and answers the bytes it takes; *warning when the
  // text could not be written exactly.
  int32_t (*write)(TextNode* cell, int32_t charWidth, uint8_t* out, int32_t capacity,
                   bool* warning) = nullptr;
  // Reads one template at the start of text (available bytes): 0 ok, 1 read
  // with a warning, 2 out of memory, 3 malformed; *consumed bytes it took.
  int32_t (*parse)(const uint8_t* text, int32_t available, int32_t charWidth, TextNode** out,
                   int32_t* consumed) = nullptr;
};
// The codec the modules answer with.
const TableCellCodec& CurrentTableCellCodec(Modules& modules);

// A record read from a document, handed to the table's Init (which takes the
// grid) or freed.
struct TableRecord {
  int16_t left = 0;
  int16_t top = 0;
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t followsValues = 0;
  TableCell* cells = nullptr;  // rows x columns, owned until taken
};
void FreeTableRecord(TableRecord* record);

// Bytes the record of the table takes when at most maxRows rows are written.
int32_t TableRecordSize(const TableCellCodec& codec, const Table* table, int32_t maxRows,
                        int32_t charWidth);
// Appends the record; 9 when a cell text was written with a warning.
Status WriteTableRecord(const TableCellCodec& codec, const Table* table, int32_t maxRows,
                        int32_t charWidth, std::vector<uint8_t>* out);
// The length a stored record gives itself; -1 when it is not a table record.
int32_t StoredTableRecordLength(const uint8_t* data, int32_t size);
// Reads a record: 39 malformed, 100 out of memory (nothing is kept on either),
// 9 template warnings, 4 bytes left over.
Status ReadTableRecord(const TableCellCodec& codec, const uint8_t* data, int32_t size,
                       int32_t charWidth, TableRecord* out);

}  // namespace vel
