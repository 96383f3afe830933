/*
 * Handles double clicks on tables through a subscriber that adds or removes entries and leaves
 * other objects to the remaining handlers.
 */
#include "app/wiring/table_double_click.h"

#include <QApplication>

#include "commands/number/table_commands.h"
#include "engine/services/modules.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_state.h"
#include "values/table.h"
#include "values/table_entries.h"

namespace vel {
namespace {

class TableDoubleClick : public ObjectDoubleClickHandler {
 public:
  bool DoubleClickObject(Sketch& sketch, GObj* obj, int32_t /*tool*/, int32_t flags) override {
    if (obj == nullptr || !IsTable(obj) || RowOf(*obj) != ConstraintRow::Table) return false;
    Table* table = AsTable(obj);
    // A table that may not record still counts as handled: returning true ends the matter without
    // a change.
    if (!TableMayRecord(sketch, table, kValueTextRequestEntry)) return true;
    if ((flags & kPointerConstrain) == 0) {
      // The census counts shownRows - 2 entries including the live row, so with 3 rows only the
      // live one is there and nothing can be removed.
      AddTableEntry(sketch, table);
    } else if (table->shownRows < 4 || RemoveTableEntries(sketch, table) == 0) {
      QApplication::beep();
    }
    return true;
  }
};

TableDoubleClick g_tableDoubleClick;

}  // namespace

void InstallTableDoubleClick(Modules& modules) {
  modules.Subscribers<ObjectDoubleClickHandler>().Add(&g_tableDoubleClick);
}

}  // namespace vel
