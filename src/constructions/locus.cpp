// The small questions every library asks of a class-6 object.
#include "constructions/locus.h"

namespace vel {

bool IsLocus(const GObj* obj) {
  return obj != nullptr && obj->classIndex == kClassLocus && obj->allocatedSize >= sizeof(Locus);
}

bool IsFunctionPlotRow(int32_t row) {
  return row == ToIndex(ConstraintRow::FunctionPlot) ||
         row == ToIndex(ConstraintRow::ParametricPlot) ||
         row == ToIndex(ConstraintRow::PolarParametricPlot);
}

}  // namespace vel
