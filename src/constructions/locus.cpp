// The small questions every library asks of a class-6 object.
#include "constructions/locus.h"

#include "engine/objects/object_class.h"

namespace vel {

bool IsLocus(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Locus &&
         obj->allocatedSize >= sizeof(Locus);
}

bool IsFunctionPlotRow(int32_t row) {
  return row == kRowFunctionPlot || row == kRowParametricPlot || row == kRowPolarParametricPlot;
}

}  // namespace vel
