// The point at a numbered crossing of two paths.
#include "constructions/path_samplers.h"
#include "constructions/point.h"
#include "engine/geometry/general_intersection.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"

namespace vel {

// The first parameter word is the number of the crossing. On success the new position is stored
// before the screen copy is refreshed from it.
void EvaluateGeneralIntersection(Sketch& sketch, GObj* obj, GObj** parents) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->params, &count);
  PointD p{};
  // The order of these tests matters: the parent count and the parameter block must be known good
  // before parents[1] and items[0] are read. A failure keeps the old coordinates.
  if (ParentCount(sketch, obj) < 2 || items == nullptr || count < 1 ||
      !SolveGeneralIntersection(sketch, parents[0], parents[1], static_cast<int32_t>(items[0]),
                                &p)) {
    obj->defined = 0;
    return;
  }
  AsPoint(obj)->x = p.x;
  AsPoint(obj)->y = p.y;
  Point::UpdateScreenPosition(obj);
}

void InstallGeneralIntersection(Modules& modules) {
  MutableConstraint(ConstraintRow::IntersectGeneral)->Evaluate = &EvaluateGeneralIntersection;
  InstallGeneralIntersectionCache(modules);
}

}  // namespace vel
