#pragma once
// A real free point (the constructions library's point class) at a
// position, with its screen position up to date, for tests that hit-test,
// draw or drag it. Needs the constructions library.
#include "constructions/point.h"
#include "engine/base/object_class.h"
#include "free_objects.h"

namespace vel::fakes {

inline constexpr int32_t kPointGenus = 4;

inline GObj* CreatePlacedPoint(Sketch& sketch, double x, double y) {
  GObj* obj = CreateFreeObject(sketch, ToIndex(ObjectClass::Point), kPointGenus);
  if (obj == nullptr) return nullptr;
  vel::AsPoint(obj)->x = x;
  vel::AsPoint(obj)->y = y;
  Point::UpdateScreenPosition(obj);
  return obj;
}

}  // namespace vel::fakes
