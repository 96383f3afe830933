#pragma once
// The pen shared by the primitive drawing routines: colour, opacity, width
// and dash kind (2 = solid). Text drawing sets it so that marks drawn with
// a text follow its colour.
#include <cstdint>

#include "render/colors.h"

namespace vel {

struct PrimitivePen {
  ColorRef colour = 0;
  float opacity = 1.0f;
  float width = 1.0f;
  int32_t dashKind = 2;
};

PrimitivePen& CurrentPrimitivePen();

}  // namespace vel
