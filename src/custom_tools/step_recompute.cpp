/*
 * Brings one object made by stepping up to date. An ordinary object is simply recomputed; an
 * iterated image goes through its parent 1 and a table trace through its parent 0, the carrier of
 * the data they read.
 */
#include "custom_tools/step_recompute.h"

#include "engine/memory/sketch_heap.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

bool ReadsIterationData(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::IteratedImage || RowOf(*obj) == ConstraintRow::TableTrace;
}

// The parent whose data the images and tables of an iteration read.
GObj* DataCarrier(const Sketch& sketch, const GObj* obj) {
  if (ClassOf(obj) == ObjectClass::IteratedImage) return ParentAt(sketch, obj, 1);
  if (RowOf(*obj) == ConstraintRow::TableTrace) return ParentAt(sketch, obj, 0);
  return nullptr;
}

}  // namespace

void RecomputeSteppedObject(Sketch& sketch, GObj* obj) {
  if (obj == nullptr || ClassOf(obj) == ObjectClass::IterationRule) return;
  GObj* carrier = DataCarrier(sketch, obj);
  if (carrier == nullptr) {
    GObj::RecomputeAndInvalidate(sketch, obj);
    return;
  }
  // The carrier comes first because its dependents read its data. The stepped object is itself one
  // of those dependents, so the loop covers it without a call of its own.
  GObj::RecomputeAndInvalidate(sketch, carrier);
  const int32_t count = sketch.heap.GetBlockInfo(carrier->dependents).count;
  for (int32_t i = 0; i < count; ++i) {
    GObj* dependent =
        sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(carrier->dependents, i)));
    if (dependent != nullptr && ReadsIterationData(dependent))
      GObj::RecomputeAndInvalidate(sketch, dependent);
  }
}

}  // namespace vel
