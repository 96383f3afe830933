/*
 * Plots two columns of the selected table as fixed points. It picks default columns that hold
 * numbers, lets the dialog change them, copies the usable rows into a list of points, and creates
 * one object for each in a single batch. The largest absolute coordinates are gathered along the
 * way and passed to the system finder, so the points must be collected before the system is found
 * or made. The list has to outlive the batch, whose steps read from it by index.
 */
#include "commands/graph/plot_table_data.h"

#include <algorithm>
#include <cmath>

#include "commands/command_ports.h"
#include "commands/command_table.h"
#include "constructions/coord_system.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/dialog_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "values/table.h"
#include "values/table_cells.h"
#include "values/table_entries.h"

namespace vel {
namespace {

// "绘制表中数据": the columns hold nothing to plot.
constexpr int32_t kMessageNoPlotData = 441;
constexpr double kTableDegreesToRadians = 0.017453292519943334;
// Rows are counted from 1 here and column 0 is not used for values, so the first entry is row 2,
// column 1.
constexpr int32_t kFirstEntryRow = 2;
constexpr int32_t kPointParamWords = 4;

// The end is exclusive. Taking the smaller count keeps reads within the allocated rows and leaves
// out rows that are not shown.
int32_t EntryRowEnd(const Table* table) {
  return std::min(table->shownRows, table->allocatedRows);
}

// Looks only at the head of the selection list; a table selected before some other object is not
// found.
Table* SelectedPlotTable(const Sketch& sketch) {
  GObj* obj = sketch.At(sketch.selectionHead);
  return IsTable(obj) ? AsTable(obj) : nullptr;
}

// Only borrows the point list, which must stay alive and unchanged until the batch has run.
struct TablePointBatch {
  Sketch* sketch;
  int32_t row;
  ObjRef system;
  const std::vector<PointD>* points;
};

// Creates point i with its own parent list and parameter block, as these are handed over to the
// new object. Returning null tells the batch that the step failed.
GObj* TablePointStep(int32_t i, void* data, uint32_t* flags) {
  auto* batch = static_cast<TablePointBatch*>(data);
  Sketch& sketch = *batch->sketch;
  HeapHandle parents = 0;
  HeapHandle params = 0;
  if (sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(batch->system)) != 1 ||
      sketch.heap.AllocCounted(kPointParamWords, &params, kPointParamWords) != 1) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  uint32_t count = 0;
  uint32_t* words = sketch.heap.GetBlockData(params, &count);
  const PointD& at = (*batch->points)[static_cast<size_t>(i)];
  // Each double fills two of the four words: x goes to words 0 and 1, y to words 2 and 3.
  StoreParameterDouble(words, at.x);
  StoreParameterDouble(words + 2, at.y);
  uint16_t status = 0;
  GObj* point = CreateObjectWithDefaults(sketch, batch->row, parents, kShown, nullptr, params, true,
                                         false, &status);
  if (point == nullptr) return nullptr;
  // An equal point that already exists is reported as such and returned early, so only a new point
  // is considered for an automatic label.
  if ((status & kCreateReused) != 0) {
    *flags = (status & kCreateReshown) != 0 ? kShownForList : kExistingObject;
    return point;
  }
  *flags = kCreatedForList;
  if (point->hidden == kShown) LabelSvc().AutoShowPointLabel(&sketch, point);
  return point;
}

// Clears each entry after freeing it, so a second call would find nothing left to free.
void FreeHeaders(PlotDataRecord* record) {
  for (TextNode*& header : record->headers) {
    if (header != nullptr) TextNodeSvc().FreeTextNode(header);
    header = nullptr;
  }
}

bool ValidColumn(const Table* table, int32_t column) {
  return column >= 1 && column < table->columns;
}

}  // namespace

// Takes the first two columns with a numeric entry as x and y. If columns 2 and 4 hold numbers the
// result is x = 2, y = 4; if only column 3 does, both are 3. False means that no column has a
// number.
bool ChoosePlotColumns(const Table* table, PlotDataRecord* record) {
  record->xColumn = 0;
  record->yColumn = 0;
  record->numeric.assign(static_cast<size_t>(std::max(table->columns, 1)), 0);
  const int32_t rows = EntryRowEnd(table);
  for (int32_t column = 1; column < table->columns; ++column) {
    for (int32_t row = kFirstEntryRow; row < rows; ++row) {
      double value = 0.0;
      // One number is enough to make the column usable, so the search of its rows stops there.
      if (TableCellValue(&value, table, row, column) != 0) {
        record->numeric[static_cast<size_t>(column)] = 1;
        break;
      }
    }
    if (record->numeric[static_cast<size_t>(column)] == 0) continue;
    if (record->xColumn == 0) {
      record->xColumn = column;
    } else if (record->yColumn == 0) {
      record->yColumn = column;
    }
  }
  if (record->yColumn == 0) record->yColumn = record->xColumn;
  return record->xColumn != 0;
}

// Gives an empty list for a column out of range. The largest values are absolute, so the points
// (-3, 1) and (2, -4) give 3 and 4.
std::vector<PointD> CollectTablePoints(const Table* table, int32_t xColumn, int32_t yColumn,
                                       bool degreesToRadians, PointD* largest) {
  std::vector<PointD> points;
  *largest = PointD{0.0, 0.0};
  if (table == nullptr || !ValidColumn(table, xColumn) || !ValidColumn(table, yColumn)) {
    return points;
  }
  const int32_t rows = EntryRowEnd(table);
  for (int32_t row = kFirstEntryRow; row < rows; ++row) {
    PointD at{};
    // A row counts only if both cells give finite numbers, so a gap in either column drops the
    // whole row and never pairs values from different rows.
    if (TableCellValue(&at.x, table, row, xColumn) == 0 ||
        TableCellValue(&at.y, table, row, yColumn) == 0 || !std::isfinite(at.x) ||
        !std::isfinite(at.y)) {
      continue;
    }
    // Converted before the largest value is taken, so that the extent is in the same unit as the
    // stored points: 180 is measured as about 3.14.
    if (degreesToRadians) at.y *= kTableDegreesToRadians;
    largest->x = std::max(largest->x, std::fabs(at.x));
    largest->y = std::max(largest->y, std::fabs(at.y));
    points.push_back(at);
  }
  return points;
}

void PlotTableDataCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  Table* table = SelectedPlotTable(*sketch);
  if (table == nullptr) return;
  PlotDataRecord record;
  // Only looks for a system, to choose the dialog's initial polar setting; nothing is created
  // before the user has agreed.
  GObj* current =
      FindDefaultCoordSystem(*sketch, kGridSquare, 0, 0, false, nullptr, false, nullptr, nullptr);
  record.polar = IsCoordSystem(current) && AsCoordSystem(current)->gridForm == kGridPolar ? 1 : 0;
  if (!ChoosePlotColumns(table, &record)) {
    ShowEngineMessage(kMessageNoPlotData, 0);
    return;
  }
  // Indexed by column number like the numeric flags, so entry 0 stays null.
  record.headers.assign(static_cast<size_t>(table->columns), nullptr);
  for (int32_t column = 1; column < table->columns; ++column) {
    record.headers[static_cast<size_t>(column)] = TableColumnHeader(*sketch, table, column);
  }
  void* token = DialogSvc().DisableActiveDialog();
  const int32_t answer = CommandPorts(sketch->modules).Dialogs().PlotData(*sketch, &record);
  DialogSvc().RestoreActiveDialog(token);
  // Freed before the answer is tested, so that cancelling releases the headers too.
  FreeHeaders(&record);
  // The dialog may have let the sketch change under it.
  if (answer != 1 || SelectedPlotTable(*sketch) != table) return;
  // With an end of 2 or less there is no entry row; an end of 3 leaves just row 2.
  if (EntryRowEnd(table) < kFirstEntryRow + 1) {
    ShowEngineMessage(kMessageNoPlotData, 0);
    return;
  }
  const bool polar = record.polar != 0;
  PointD largest{};
  // Only the y column of a polar plot is converted, and only when the sketch's angle unit is not
  // 0, the value for radians.
  const std::vector<PointD> points = CollectTablePoints(
      table, record.xColumn, record.yColumn, polar && sketch->defaults.angleUnit != 0, &largest);
  if (points.empty()) {
    ShowEngineMessage(kMessageNoPlotData, 0);
    return;
  }
  // The extents go along so that a system made here can have its units fitted to the data.
  GObj* system = FindDefaultCoordSystem(*sketch, polar ? kGridPolar : kGridSquare, 0, 0, true,
                                        nullptr, false, &largest.x, &largest.y);
  if (system == nullptr) return;
  TablePointBatch batch{sketch,
                        ToIndex(polar ? ConstraintRow::PlotFixedPolar : ConstraintRow::PlotFixedXY),
                        system->self, &points};
  // Cleared only now because the table was found through the selection; its values have been
  // copied by this point.
  ClearSelection(*sketch);
  CreateObjectBatch(*sketch, true, false, static_cast<int32_t>(points.size()), &TablePointStep,
                    &CreationRollback, &batch,
                    UndoTextCode(Genus::PlottedPoint, points.size() > 1));
}

void InstallPlotTableDataCommand(Modules& modules) {
  InstallCommandAction(modules, CommandAction::PlotTableData, &PlotTableDataCommand);
}

}  // namespace vel
