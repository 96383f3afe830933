#pragma once
// What the table of an iteration (row TableTrace) and the iteration engine say to
// each other. The engine answers IterationRowsSource (how many images a rule
// makes) and, while it walks the steps, calls the table routines below with
// every parent of the table holding that step's value.
//
// Order of one iteration pass, for every TableTrace table whose first parent is
// the rule:
//   1. TableSetIterationDepth(table, steps) when the depth changed;
//   2. for each step a = 0 .. steps - 1, with the iterated values current:
//      TableSetIterationRow(sketch, table, a, k), k the step number shown in
//      column 1.
// Rows past the cap are dropped, except the last step, which is written under
// an ellipsis row.
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

class IterationRowsSource {
 public:
  virtual ~IterationRowsSource() = default;
  // Total images of the rule, saturated to the int64 range; 0 when the rule
  // is not an iteration or makes none.
  virtual int64_t TotalImages(const GObj* /*rule*/) { return 0; }
};

// The source installed as Modules::Service<IterationRowsSource>().
IterationRowsSource& IterationRowsSvc(const Sketch& sketch);

// Sizes the table for `steps` steps (a + 2 rows, capped); false when memory
// is short (the table is left as it was) or the object is not a TableTrace table.
bool TableSetIterationDepth(GObj* table, int32_t steps);
// Writes step `stepIndex` (0-based) with step number `stepNumber` from the
// parents' current value texts. Steps past the cap are dropped, but for the
// last one. The parents are the table's in the sketch.
void TableSetIterationRow(Sketch& sketch, GObj* table, int32_t stepIndex, int32_t stepNumber);

}  // namespace vel
