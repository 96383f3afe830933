#pragma once
// Kept for code that still includes it; the types live in geometry_types.h.
#include "engine/base/geometry_types.h"

namespace vel {

// The former name of the point type.
using ShortPoint = ScreenPoint;

}  // namespace vel
