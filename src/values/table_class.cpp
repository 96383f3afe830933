/*
 * Connects tables to the engine's class and constraint tables, and creates, frees, remeasures and
 * copies them. A copy travels in two stages: TransferClassData turns a table or its stored bytes
 * into a TableRecord, and Init then takes the cell grid out of that record. Without a record, Init
 * allocates a grid whose size depends on whether the table lists values or follows an iteration.
 * The cells belong to exactly one holder at a time, so each hand-over clears the record's pointer.
 */
#include "values/table_class.h"

#include <algorithm>
#include <vector>

#include "engine/objects/placement.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_hooks.h"
#include "values/table.h"
#include "values/table_entries.h"
#include "values/table_grid.h"
#include "values/table_iteration_rows.h"
#include "values/table_record.h"

namespace vel {
namespace table {
namespace {

// The creation context of the sketch the transfer works in.
int32_t CreationContextOf(const TransferContext& context) {
  const Sketch* sketch = TransferSketch(context);
  return sketch == nullptr ? kCreateOrdinary : sketch->creationContext;
}

// Rows the table of an iteration needs for its rule's images.
int32_t IterationGridRows(int64_t images) {
  // The test comes before the narrowing, so the cast stays in range. 5 images give 8 rows, 20 give
  // 23, and anything from 21 up stays at 23.
  return images >= kIterationTableRowCap - 2 ? kIterationTableRowCap
                                             : static_cast<int32_t>(images + 3);
}

}  // namespace

// A null object means that the creation did not go through: only the record is released, and that
// counts as success. A record whose column count does not match the parents is released too, but
// then Init fails.
int32_t Init(Sketch& sketch, GObj* obj, void* data) {
  auto* record = static_cast<TableRecord*>(data);
  if (obj == nullptr) {
    FreeTableRecord(record);
    return 1;
  }
  Table* table = AsTable(obj);
  // Column 0 belongs to no parent, so three parents give four columns and parent i stands in
  // column i + 1. In a TableTrace table parent 0 is the iteration itself, and its column shows the
  // step number n.
  const int32_t columns = ParentCount(sketch, obj) + 1;
  if (record != nullptr) {
    if (record->columns != columns || record->cells == nullptr) {
      FreeTableRecord(record);
      return 0;
    }
    table->cells = record->cells;
    // The table now owns the grid; a pointer left in the record would let a later release of the
    // record free cells still in use.
    record->cells = nullptr;
    table->columns = record->columns;
    table->allocatedRows = record->rows;
    table->shownRows = record->rows;
    const int32_t context = sketch.creationContext;
    // The recorded headers name the source's parents. Cleared here, they are built again for the
    // new parents by TableFillHeaders, which fills just the empty header cells. The row test keeps
    // row 1 within the grid.
    if (record->rows >= 2 && (context == kCreateTool || context == kCreatePasting)) {
      for (int32_t c = 1; c < columns; ++c) TableSetCell(table, 1, c, nullptr);
    }
    // A table made by a tool gets a fresh position, while a pasted or read one keeps the recorded
    // corner. The choice goes through the record so that both cases share the assignments below.
    if (context == kCreateTool) {
      const ScreenPoint at = ChooseNewObjectPosition(sketch, ObjectClass::Table);
      record->left = static_cast<int16_t>(at.x);
      record->top = static_cast<int16_t>(at.y);
    }
    table->screenRect.left = record->left;
    table->screenRect.top = record->top;
    table->followsValues = record->followsValues;
  } else {
    const ScreenPoint at = ChooseNewObjectPosition(sketch, ObjectClass::Table);
    table->screenRect.left = static_cast<int16_t>(at.x);
    table->screenRect.top = static_cast<int16_t>(at.y);
    if (RowOf(*obj) == ConstraintRow::TableTrace) {
      // Total images saturate in 64 bits; the grid is capped anyway.
      const int64_t images =
          std::max<int64_t>(0, IterationRowsSvc(sketch).TotalImages(ParentAt(sketch, obj, 0)));
      // Clamped before the 1 is added, so the sum is at most INT32_MAX; an iteration without
      // images gives 1.
      table->iterationRows = static_cast<int32_t>(std::min<int64_t>(images, INT32_MAX - 1) + 1);
      if (!TableResize(table, IterationGridRows(images), columns)) return 0;
      table->shownRows = table->allocatedRows;
    } else {
      if (!TableResize(table, kTableNewRows, columns)) return 0;
      // Just the two header rows are shown although ten are allocated. TableEvaluate takes fewer
      // than three shown rows as the sign to append the first live row.
      table->shownRows = 2;
      table->iterationRows = 0;
      table->followsValues = 1;
    }
  }
  // Pending automatic entries are not taken over from a record: a table made either way starts
  // with none and with the default interval.
  table->pendingEntries = 0;
  table->entryInterval = kTableEntryInterval;
  TableRecomputeMeasures(table);
  TableUpdateLayout(table);
  return 1;
}

void Destroy(Sketch&, GObj* obj) {
  if (IsTable(obj)) TableFreeCells(AsTable(obj));
}

void ResetLayout(Sketch&, GObj* obj) {
  if (!IsTable(obj)) return;
  Table* table = AsTable(obj);
  // Multiplied in size_t, so a large grid cannot overflow 32 bits; a table without cells skips the
  // loop and is still laid out.
  const size_t count = table->cells == nullptr ? 0
                                               : static_cast<size_t>(table->allocatedRows) *
                                                     static_cast<size_t>(table->columns);
  for (size_t i = 0; i < count; ++i) {
    // Every text is marked before anything is measured, since the new measures must not rest on
    // layouts made with the old metrics.
    if (table->cells[i].text != nullptr) TextNodeSvc().MarkTextNodeDirty(table->cells[i].text);
  }
  TableRecomputeMeasures(table);
  TableUpdateLayout(table);
}

namespace {

// Steps the endpoints past the bytes just used, when the context asks for it. Objects and creation
// records are not byte streams and stay put. A negative size means no known limit and is left
// negative; otherwise 100 bytes less a 40-byte record leave 60, never below 0.
void Advance(TransferContext* context, int32_t srcUsed, int32_t dstUsed) {
  if (!context->advance) return;
  for (auto [e, n] :
       {std::pair{&context->source, srcUsed}, std::pair{&context->destination, dstUsed}}) {
    if (e->kind == kEndpointObject || e->kind == kEndpointCreation || e->position == nullptr)
      continue;
    e->position += n;
    if (e->size >= 0) e->size = std::max(0, e->size - n);
  }
}

}  // namespace

// Handles a table object as the source first, then a stored record. For either source a size
// request changes nothing but dst.size, and an actual transfer checks the room before it copies
// bytes.
Status TransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  if (context->op == kTransferSwap) return kStatusNoSwap;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  const TableCellCodec& codec = CurrentTableCellCodec(context->sketch->modules);
  const int32_t charWidth = codec.charWidth;
  // A custom tool's copy keeps the header and no entries.
  const int32_t maxRows = CreationContextOf(*context) == kCreateToolCopy ? 2 : INT32_MAX;

  if (src.kind == kEndpointObject) {
    GObj* obj = EndpointObject(*context, src);
    if (!IsTable(obj)) return kStatusMalformed;
    const Table* table = AsTable(obj);
    // A copy of the table (the clipboard's, a custom tool's) is made from
    // its stored record, read back as the creation record.
    const bool toCreation = dst.kind == kEndpointCreation;
    if (context->op == kTransferSize) {
      // A creation record has a fixed size, so it replaces the count. Stored bytes are added to
      // what is already counted: 100 and a 60-byte record give 160, and a negative start counts as
      // 0.
      dst.size = toCreation
                     ? static_cast<int32_t>(sizeof(TableRecord))
                     : std::max(dst.size, 0) + TableRecordSize(codec, table, maxRows, charWidth);
      return kStatusOk;
    }
    if (!toCreation && dst.kind != kEndpointMemory && dst.kind != kEndpointFile) {
      return kStatusNotInVersion;
    }
    // Written to a buffer of its own first, because the length must be known before the
    // destination's room can be checked.
    std::vector<uint8_t> bytes;
    const Status status = WriteTableRecord(codec, table, maxRows, charWidth, &bytes);
    const int32_t n = static_cast<int32_t>(bytes.size());
    if (toCreation) {
      if (IsFailure(status)) return status;
      if (dst.position == nullptr ||
          (dst.size >= 0 && dst.size < static_cast<int32_t>(sizeof(TableRecord)))) {
        return kStatusShortRecord;
      }
      // Reading back the bytes just written gives the new record cells of its own instead of
      // sharing the source table's grid. It also applies the row limit, which works in the writer.
      return ReadTableRecord(codec, bytes.data(), n, charWidth,
                             reinterpret_cast<TableRecord*>(dst.position));
    }
    if (dst.position == nullptr || (dst.size >= 0 && dst.size < n)) return kStatusShortRecord;
    std::copy(bytes.begin(), bytes.end(), dst.position);
    Advance(context, 0, n);
    return status;
  }

  // From a stored record.
  if (src.position == nullptr) return kStatusMalformed;
  const int32_t available = src.size;
  if (available >= 0 && available < 16) return kStatusMalformed;
  // The length is taken from the start of the record, so at least 16 bytes must be there. With an
  // unknown size 16 is passed, and the length found then serves as the bound for reading the
  // record.
  const int32_t length = StoredTableRecordLength(src.position, available < 0 ? 16 : available);
  if (length < 0) return kStatusMalformed;
  if (context->op == kTransferSize) {
    dst.size = dst.kind == kEndpointCreation ? static_cast<int32_t>(sizeof(TableRecord))
                                             : std::max(dst.size, 0) + length;
    return kStatusOk;
  }
  if (dst.kind == kEndpointCreation) {
    auto* record = reinterpret_cast<TableRecord*>(dst.position);
    const Status status =
        ReadTableRecord(codec, src.position, available < 0 ? length : available, charWidth, record);
    // Only the source moves on, and only after a successful read, so a failed one leaves the
    // position at the start of the record.
    if (!IsFailure(status)) Advance(context, length, 0);
    return status;
  }
  if (dst.position == nullptr || (dst.size >= 0 && dst.size < length)) return kStatusShortRecord;
  // From stored to stored the bytes are copied as they are, without decoding the cells; the row
  // limit for tool copies does not apply here.
  std::copy(src.position, src.position + length, dst.position);
  Advance(context, length, length);
  return kStatusOk;
}

}  // namespace table

// Both constraint rows share these class slots and differ only in their evaluator. The class and
// constraint tables must exist before this runs, as their entries are changed in place.
void InstallTableClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::Table);
  cls->instanceSize = InstanceSizeOf<Table>();
  cls->ResetLayout = &table::ResetLayout;
  cls->HitTest = &HitTestScreenRect;
  cls->HitTestRect = &HitTestRectOverlap;
  cls->Init = &table::Init;
  cls->Destroy = &table::Destroy;
  cls->TransferState = &TransferPositionState;
  cls->ApplyPointMap = &ApplyPointMapToRect;
  cls->TransferClassData = &table::TransferClassData;
  cls->NeedsLabelUpdate = &ClassSlotFalse;
  cls->DefaultOpacity = &DefaultOpacityOne;
  cls->GetAnchorPoint = &GetRectAnchorPoint;
  cls->GetStyleAttributes = [](const Sketch&, GObj*) -> uint32_t { return 2; };
  cls->GetDefaultColorSlot = [](const Sketch&, GObj*) -> int32_t { return 9; };
  MutableConstraint(ConstraintRow::Table)->Evaluate = &TableEvaluate;
  MutableConstraint(ConstraintRow::TableTrace)->Evaluate = &TableEvaluateTrace;
  modules.Hooks<TextLayoutRoutines>().Set(&TextLayoutRoutines::table, &table::ResetLayout);
}

}  // namespace vel
