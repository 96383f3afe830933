/*
 * Walks the selection once, stepping loci and tables on the way and only noting whether parameters
 * or iterations occur. Those are stepped after the walk, by calls that take the sketch instead of
 * one object and so run once per key.
 */
#include "interaction/key_stepping.h"

#include <cstdint>

#include "constructions/locus.h"
#include "constructions/locus_setup.h"
#include "engine/objects/table_object.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "interaction/keyboard_host.h"
#include "values/calculation.h"
#include "values/iteration.h"
#include "values/table.h"

namespace vel {
namespace {

// Frozen and live rows of a table of values (the bookkeeping row and the
// header row are not entries).
int32_t TableEntryCount(const GObj* obj) {
  return AsTable(obj)->shownRows - 2;
}

}  // namespace

bool StepSelectionByKey(Sketch& sketch, bool up) {
  bool parameter = false;
  bool iteration = false;
  bool changed = false;
  // Bounds the walk by the number of objects, so a selection chain that loops back still ends.
  size_t guard = sketch.objects.size();
  for (GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr && guard-- > 0;
       obj = sketch.At(obj->nextSelected)) {
    if (GenusIsA(obj->genus, Genus::Parameter)) {
      parameter = true;
    } else if (ClassOf(obj) == ObjectClass::Locus) {
      // The |= form makes the call even when changed is already true, so an earlier change does
      // not skip this locus.
      changed |= LocusScaleSampleCount(sketch, obj, up);
    } else if (ClassOf(obj) == ObjectClass::IteratedImage ||
               RowOf(*obj) == ConstraintRow::TableTrace) {
      iteration = true;
    } else if (RowOf(*obj) == ConstraintRow::Table && ClassOf(obj) == ObjectClass::Table) {
      // With shownRows 5 there are 3 entries and "-" only beeps; with 6 there are 4 and the
      // removal is passed on.
      if (!up && TableEntryCount(obj) < kTableMinEntriesForRemoval) {
        KeyboardHostSvc().Beep();
      } else {
        changed |= KeyboardHostSvc().ChangeTableEntries(sketch, obj, up ? 1 : -1);
      }
    }
  }
  if (parameter) {
    StepSelectedParameters(&sketch, up ? 1 : -1);
    changed = true;
  }
  if (iteration) changed |= AdjustSelectedIterations(&sketch, up ? 1 : -1, kIterationOptionDepth);
  return changed;
}

bool StepIterationsByKey(Sketch& sketch) {
  return AdjustSelectedIterations(&sketch, 0, kIterationOptionRandomSeed);
}

}  // namespace vel
