#pragma once
// Whether an object is hit at a screen point.
#include <cstdint>

#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

// GObj::HitTestAt: 1 when a defined, shown object is hit. The pick square
// (pick radius plus paint margin around the point) must meet the object's
// screen rectangle before the class's own test is asked.
int32_t HitTestObjectAt(Sketch& sketch, ScreenPoint point, GObj* obj);

}  // namespace vel
