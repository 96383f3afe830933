#pragma once
// Free objects made as documents and tools make them: created from the
// free row, linked into their sketch, defined. The one helper every
// test fixture builds its free points with.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel::fakes {

// A free object of the class and genus in the sketch; null when it cannot
// be made.
GObj* CreateFreeObject(Sketch& sketch, int32_t classIndex, int32_t genus);

}  // namespace vel::fakes
