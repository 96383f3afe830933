#include "render/primitive_pen.h"

namespace vel {

PrimitivePen& CurrentPrimitivePen() {
  static PrimitivePen pen;
  return pen;
}

}  // namespace vel
