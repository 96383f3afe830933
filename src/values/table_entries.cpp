/*
 * Fills a table's cells from its parents: headers in row 1, value texts below. An evaluation
 * brings the last shown row up to date or, when a timed entry is due, appends a row. Appending
 * recomputes the table, which enters TableEvaluate again to fill the new row, so the callers set
 * pendingEntries to 0 around that recompute and put it back afterwards. Rows above the last are
 * never written again by the evaluator, which is what freezes them. Changes are noticed by
 * comparing each parent's recomputeCount with the count kept in its header cell.
 */
#include "values/table_entries.h"

#include <algorithm>

#include "engine/services/command_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"
#include "values/table_grid.h"
#include "values/value_object.h"

namespace vel {
namespace {

bool InReadingOrToolCopy(const Sketch& sketch) {
  return IsReadingContext(sketch.creationContext) || sketch.creationContext == kCreateToolCopy;
}

TextNode* RunText(const char16_t* text, int32_t length) {
  TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, nullptr, 0);
  if (run != nullptr) TextNodeSvc().SetRunText(run, text, length);
  return run;
}

// The object a column's header names: a function shown through its one
// value or analytic text, an analytic text through its first parent.
GObj* HeaderObject(const Sketch& sketch, GObj* parent) {
  if (parent == nullptr) return nullptr;
  const int32_t genus = GObj::GetEffectiveGenus(sketch, parent);
  if (genus == ToIndex(Genus::ReferenceCaption)) {
    GObj* only = nullptr;
    int32_t found = 0;
    for (int32_t i = 0; i < ParentCount(sketch, parent); ++i) {
      GObj* p = ParentAt(sketch, parent, i);
      if (p != nullptr && (IsValueObject(p) ||
                           GObj::GetEffectiveGenus(sketch, p) == ToIndex(Genus::AnalyticText))) {
        only = p;
        ++found;
      }
    }
    // Only a single candidate is unambiguous. A caption with none, or with two values, is named by
    // itself through the return at the end.
    if (found == 1) return only;
  } else if (genus == ToIndex(Genus::AnalyticText)) {
    return ParentAt(sketch, parent, 0);
  }
  return parent;
}

// A value's cell holds its number (and unit), not its whole label with the
// name in front: the cells are read back as numbers when a table is plotted
// or copied. Null when the label has no number yet.
TextNode* ValueNumberText(GObj* parent) {
  // Null here is no error: TableValueText then falls back to the label text, as it does for
  // functions.
  if (!IsValueObject(parent) || IsFunctionObject(parent)) return nullptr;
  // The number's run and its choice of layouts, without the frame an
  // editable parameter's number has in its own label.
  TextNode* number = ValueObject::LabelPart(parent, kLabelPartNumber);
  if (number == nullptr) return nullptr;
  TextNode* parts[3] = {
      number, ValueObject::LabelPart(parent, kLabelPartNumber + kNumberChoiceSlot), nullptr};
  // The unit is added only while the label shows it, so the cell matches what the value itself
  // displays.
  TextNode* unit = ValueObject::LabelPart(parent, kLabelPartUnit);
  if (unit != nullptr && TextNodeSvc().TextNodeShown(unit)) parts[2] = unit;
  TextNode* cell = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (cell == nullptr) return nullptr;
  for (TextNode* part : parts) {
    if (part == nullptr) continue;
    // The label keeps its own nodes; the cell's row gets copies, which stay unchanged when the
    // label is rebuilt later. That is what lets a frozen entry keep its old value.
    TextNode* copy = TextNodeSvc().CloneTextNode(part);
    if (copy == nullptr) {
      // Half a number is never returned: if one copy fails the row is dropped, and the caller
      // tries the whole label instead.
      TextNodeSvc().FreeTextNode(cell);
      return nullptr;
    }
    TextNodeSvc().AppendTextNode(cell, copy);
  }
  return cell;
}

}  // namespace

// Tries the number with its unit first, then a value object's own label node, then the general
// label. Whichever is used, the caller gets a copy.
TextNode* TableValueText(GObj* parent) {
  if (parent == nullptr) return nullptr;
  if (TextNode* number = ValueNumberText(parent)) return number;
  TextNode* shown = parent->label.node;
  if (IsValueObject(parent) && AsValueObject(parent)->labelNode != nullptr) {
    shown = AsValueObject(parent)->labelNode;
  }
  return shown == nullptr ? nullptr : TextNodeSvc().CloneTextNode(shown);
}

TextNode* TableColumnHeader(Sketch& sketch, Table* table, int32_t column) {
  const bool trace = RowOf(*table) == ConstraintRow::TableTrace;
  // Column 1 of a trace table stands for the iteration, parent 0, and counts its steps; column 2
  // is headed by parent 1, and so on.
  if (trace && column == 1) return TextNodeSvc().ItalicizeIfPreferred(&sketch, RunText(u"n", 1));
  GObj* parent = ParentAt(sketch, table, trace ? column - 1 : column - 1);
  GObj* named = HeaderObject(sketch, parent);
  if (named == nullptr) return nullptr;
  TextNode* name = TextNodeSvc().BuildNameText(sketch, named, nullptr, 0, 0);
  if (!trace || name == nullptr) return name;
  // An iteration of a plain 0 or 1 starts its column at n or n+1.
  char16_t plain[4] = {};
  // A length of exactly 1 is required, so a name "0" becomes n and "1" becomes n+1, while "10" or
  // "x1" stays as it is.
  if (TextNodeSvc().WritePlainText(name, plain, 4) != 1) return name;
  if (plain[0] != u'0' && plain[0] != u'1') return name;
  const bool plusOne = plain[0] == u'1';
  // The name is owned here and about to be replaced, so it is freed before the new group is made.
  TextNodeSvc().FreeTextNode(name);
  TextNode* group = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (group == nullptr) return nullptr;
  TextNode* n = TextNodeSvc().ItalicizeIfPreferred(&sketch, RunText(u"n", 1));
  if (n != nullptr) TextNodeSvc().AppendTextNode(group, n);
  if (plusOne) {
    if (TextNode* one = RunText(u"+1", 2)) TextNodeSvc().AppendTextNode(group, one);
  }
  return group;
}

// Existing headers are kept, so a renamed parent shows up only after TableRefreshHeaders has
// cleared the row. A header that could not be built leaves its cell empty and is tried again at
// the next evaluation.
bool TableFillHeaders(Sketch& sketch, Table* table) {
  if (table->allocatedRows < 2) return false;
  bool changed = false;
  for (int32_t c = 1; c < table->columns; ++c) {
    if (TableCellAt(table, 1, c)->text != nullptr) continue;
    // The |= does not short-circuit, so every empty header is set even after the first change.
    changed |= TableSetCell(table, 1, c, TableColumnHeader(sketch, table, c));
  }
  return changed;
}

bool TableMayRecord(const Sketch& sketch, const GObj* obj, int32_t request) {
  if (obj == nullptr || obj->givenIndex != -1 || InReadingOrToolCopy(sketch)) return false;
  return request == kValueTextRequestEntry || request == kValueTextRequestRestore;
}

void TableRefreshHeaders(Sketch& sketch, GObj* obj) {
  if (!IsTable(obj) || obj->givenIndex != -1 || InReadingOrToolCopy(sketch)) return;
  Table* table = AsTable(obj);
  if (table->allocatedRows < 2) return;
  for (int32_t c = 1; c < table->columns; ++c) TableSetCell(table, 1, c, nullptr);
  // Without this a due entry could be recorded by the recompute, although only the headers were to
  // be rebuilt. The count is put back unchanged.
  const int32_t pending = table->pendingEntries;
  table->pendingEntries = 0;
  GObj::RecomputeAndInvalidate(sketch, obj);
  table->pendingEntries = pending;
}

bool TableAppendRow(Sketch& sketch, Table* table) {
  const int32_t wanted = table->shownRows + 1;
  if (wanted > table->allocatedRows) {
    // Added in 64 bits so that the limit can be tested. With 10 rows allocated and all shown, the
    // 11th makes the grid grow to 20.
    const int64_t rows = static_cast<int64_t>(table->allocatedRows) + kTableGrowRows;
    if (rows > INT32_MAX || !TableResize(table, static_cast<int32_t>(rows), table->columns)) {
      return false;
    }
  }
  // Must come before the recompute, which fills row shownRows - 1. Going from 4 to 5 shown rows
  // moves the live row from 3 to 4, and row 3 keeps its texts.
  table->shownRows = wanted;
  // Entries also come on their own (when values change); Remove Table Data
  // must not wait for the selection to change before it is offered.
  if (wanted == kTableRowsForRemoval) CommandSvc().MarkCommandClassDirty(RefreshClass::Selection);
  // The evaluator skips the values of a table that does not follow them, which would leave the new
  // row empty. The flag is set for this one recompute and then restored.
  const int32_t follows = table->followsValues;
  table->followsValues = 1;
  GObj::RecomputeAndInvalidate(sketch, table);
  table->followsValues = follows;
  return true;
}

bool TableSetTraceLastRow(Sketch& sketch, Table* table, bool follows, bool toolGiven) {
  const int32_t flag = follows ? 1 : 0;
  // An unchanged flag ends here, so repeating a setting causes neither a recompute nor a redraw.
  if (table == nullptr || table->followsValues == flag) return false;
  table->followsValues = flag;
  if (!toolGiven) {
    InvalidateObject(sketch, table);
    GObj::RecomputeAndInvalidate(sketch, table);
  }
  return true;
}

// Replaces an earlier request instead of adding to it, and negative arguments count as 0. The time
// is set to now, so the first entry need not wait for an interval, only for a changed value.
void TableRequestEntries(Table* table, int32_t count, int32_t intervalMs) {
  table->pendingEntries = std::max(0, count);
  table->entryInterval = std::max(0, intervalMs);
  GetTimeNow(&table->nextEntryTime);
}

void TableCancelEntries(Table* table) {
  table->pendingEntries = 0;
}

namespace {

// Records one row and uses up one pending entry. The count is set to 0 meanwhile because the
// append evaluates the table again, and an entry still due there would append another row inside
// this one. Afterwards 5 becomes 4, while 0 stays 0, as when a new table gets its first row.
void AppendEntry(Sketch& sketch, Table* table) {
  const int32_t pending = table->pendingEntries;
  table->pendingEntries = 0;
  TableAppendRow(sketch, table);
  table->pendingEntries = pending > 0 ? pending - 1 : pending;
  if (table->entryInterval != 0) {
    // Counted from now and not from the time the entry was due: at an interval of 1000 ms, an
    // entry taken 400 ms late moves the next one back by 400 ms too.
    GetTimeNow(&table->nextEntryTime);
    TimeAddMilliseconds(&table->nextEntryTime, table->entryInterval);
  } else {
    table->nextEntryTime = 0;
  }
}

// With no measure changed, width and height still hold, and only the right and bottom edges are
// derived again from the corner: left 100 and width 250 give right 350.
void FinishLayout(Table* table, bool changed) {
  if (changed) {
    TableUpdateLayout(table);
  } else {
    table->screenRect.right = static_cast<int16_t>(table->screenRect.left + table->width);
    table->screenRect.bottom = static_cast<int16_t>(table->screenRect.top + table->height);
  }
}

}  // namespace

void TableEvaluate(Sketch& sketch, GObj* obj, GObj** /*parents*/) {
  Table* table = AsTable(obj);
  obj->defined = 1;
  if (table->cells == nullptr) return;
  const bool due = table->pendingEntries > 0 && TimeReached(table->nextEntryTime);
  const int32_t depth = IterationDepth();
  // A hidden table, or one evaluated inside an iteration, is normally left alone. It goes on when
  // automatic entries are pending, or when it is no shadow, at most one level deep, and has a
  // dependent that uses it.
  if (obj->hidden != 0 || depth != 0) {
    bool goOn = table->pendingEntries > 0;
    if (depth <= 1 && obj->isShadow == 0 && GObj::HasUsingDependent(sketch, obj)) goOn = true;
    if (!goOn) return;
  }
  bool changed = TableFillHeaders(sketch, table);
  // There is no live row yet. The append raises the shown rows before it recomputes, so a new
  // table with 2 rows has 3 in the nested evaluation and does not come back here.
  if (table->shownRows < 3) {
    AppendEntry(sketch, table);
    return;  // the append's own recompute filled the row and laid it out
  }
  if (table->followsValues != 0 || due) {
    const int32_t live = table->shownRows - 1;
    for (int32_t c = 1; c < table->columns; ++c) {
      GObj* parent = ParentAt(sketch, obj, c - 1);
      if (parent == nullptr) continue;
      TableCell* head = TableCellAt(table, 1, c);
      // The header cell's measure field holds the parent's recomputeCount from the last fill. A
      // differing count means the parent was recomputed since, even if its text came out the same.
      const bool stale = static_cast<uint32_t>(head->measure) != parent->recomputeCount;
      // An empty live cell is filled although the count is unchanged; after an append this fills
      // the columns whose parents did not change.
      if (!stale && TableCellAt(table, live, c)->text != nullptr) continue;
      // The first changed column is enough. The live row is left with its old texts and becomes
      // the frozen entry, and the nested evaluation fills all columns of the new row, so the loop
      // must not go on.
      if (due) {
        AppendEntry(sketch, table);
        return;
      }
      head->measure = static_cast<int32_t>(parent->recomputeCount);
      changed |= TableSetCell(table, live, c, TableValueText(parent));
    }
  }
  FinishLayout(table, changed);
}

// The trace table counts as defined once it shows a row below the two header rows. Only headers
// and layout are handled here; the step rows are not filled by this evaluator.
void TableEvaluateTrace(Sketch& sketch, GObj* obj, GObj** /*parents*/) {
  Table* table = AsTable(obj);
  obj->defined = table->shownRows > 2 ? 1 : 0;
  if (obj->defined == 0) return;
  FinishLayout(table, TableFillHeaders(sketch, table));
}

}  // namespace vel
