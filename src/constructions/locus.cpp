// The small questions every library asks of a class-6 object.
#include "constructions/locus.h"

#include "engine/base/object_class.h"

namespace vel {

bool IsLocus(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Locus &&
         obj->allocatedSize >= sizeof(Locus);
}

bool IsFunctionPlotRow(ConstraintRow row) {
  return row == ConstraintRow::FunctionPlot || row == ConstraintRow::ParametricPlot ||
         row == ConstraintRow::PolarParametricPlot;
}

}  // namespace vel
