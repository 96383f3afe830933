/*
 * Connects the reader of older documents to the text and button code through three functions
 * placed in one hook slot.
 */
#include "app/documents/legacy_reader_wiring.h"

#include "document/legacy_hooks.h"
#include "engine/services/modules.h"
#include "interaction/action_button.h"
#include "text/caption_records.h"

namespace vel {
namespace {

Status ReadTable(const uint8_t* data, int32_t size, bool bigEndian, LegacyTableCells* out) {
  LegacyTable table;
  int32_t consumed = 0;
  // The table's fields are copied out whatever the status, so a caller must check it before
  // relying on them.
  const Status status = ReadLegacyTableRecord(data, size, bigEndian, &table, &consumed);
  out->columns = table.columns;
  out->rows = table.rows;
  out->cellsRead = table.cellsRead;
  out->cells = std::move(table.cells);
  return status;
}

void* NewButtonRecord(int32_t type, int32_t left, int32_t top) {
  auto* record = new ButtonCreation;
  record->type = type;
  record->left = left;
  record->top = top;
  return record;
}

// Releases what NewButtonRecord made. The record must not be null, and its text must be null or
// come from new[].
void FreeButtonRecord(void* record) {
  auto* button = static_cast<ButtonCreation*>(record);
  delete[] button->text;
  delete button;
}

}  // namespace

void InstallLegacyReaderWiring(Modules& modules) {
  modules.Hooks<LegacyReaderHooks>().Install({&ReadTable, &NewButtonRecord, &FreeButtonRecord});
}

}  // namespace vel
