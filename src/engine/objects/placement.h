#pragma once
// Where new text-like objects, buttons and pictures appear: in a column
// below the last one of their kind, clear of the other non-geometric
// objects, continuing in a new column when the canvas bottom is reached.
#include <cstdint>

#include "engine/sketch/class_table.h"

namespace vel {

struct PlacementRecord {
  int32_t firstX;
  int32_t firstY;
  int32_t gap;
  int32_t width;
  int32_t height;
};

const PlacementRecord& PlacementFor(int32_t placementKind);
// Screen position (top-left) for a new object of the class.
ScreenPoint ChooseNewObjectPosition(Sketch& sketch, ObjectClass objectClass);
// The position of the class's first new object, for a caller without a
// sketch to look at.
ScreenPoint FirstNewObjectPosition(ObjectClass objectClass);

}  // namespace vel
