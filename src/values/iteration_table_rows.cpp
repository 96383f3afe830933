// The iteration and the table of its values meet here: the table asks how
// many images a rule makes, and the rule's evaluation sizes the table and
// writes one row per step through the table's routines.
#include "engine/services/modules.h"
#include "values/iteration.h"
#include "values/table.h"
#include "values/table_iteration_rows.h"
#include "values/value_object.h"

namespace vel {
namespace {

class RuleImageCounts : public IterationRowsSource {
 public:
  int64_t TotalImages(const GObj* rule) override {
    if (!IsIterationRule(rule)) return 0;
    const IterationRule* r = AsIterationRule(rule);
    return IterationImageCount(r->mapCount, r->depth);
  }
};

bool ResizeTable(GObj* table, int32_t rows) {
  return TableSetIterationDepth(table, rows);
}

void RecordTableRow(Sketch& sketch, GObj* table, int32_t step, int32_t level) {
  TableSetIterationRow(sketch, table, step, level);
}

bool TableShows(const GObj* value) {
  return IsValueObject(value);
}

}  // namespace

IterationRowsSource* IterationRowCounts() {
  static RuleImageCounts counts;
  return &counts;
}

void InstallIterationTableRows(Modules& modules) {
  IterationTableHooks hooks;
  hooks.resize = &ResizeTable;
  hooks.recordRow = &RecordTableRow;
  hooks.canShow = &TableShows;
  modules.Hooks<IterationTableHooks>().Install(hooks);
}

}  // namespace vel
