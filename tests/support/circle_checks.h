#pragma once
// Checks of the compass-and-straightedge scenarios: where two circles of a
// sketch cross, and whether its last circle passes through its three free
// points. Needs the constructions library.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/point.h"
#include "engine/base/object_class.h"
#include "engine/sketch/sketch.h"

namespace vel::fakes {

// The two crossings of circles that cross (the scenarios' circles do).
inline std::array<PointD, 2> CircleCrossings(const GObj* c1, const GObj* c2) {
  const Circle* a = AsCircle(c1);
  const Circle* b = AsCircle(c2);
  const double dx = b->cx - a->cx;
  const double dy = b->cy - a->cy;
  const double d = std::hypot(dx, dy);
  const double along = (d * d + a->radius * a->radius - b->radius * b->radius) / (2 * d);
  const double h = std::sqrt(a->radius * a->radius - along * along);
  const PointD mid{a->cx + along * dx / d, a->cy + along * dy / d};
  return {PointD{mid.x - h * dy / d, mid.y + h * dx / d},
          PointD{mid.x + h * dy / d, mid.y - h * dx / d}};
}

// The sketch holds three free points and five circles, the last of which
// passes through the points; a tool's preview point does not count.
inline void ExpectCircumcircle(Sketch* target) {
  std::vector<GObj*> free;
  std::vector<GObj*> circles;
  for (ObjRef ref = target->firstObject; ref > 0; ref = target->At(ref)->next) {
    GObj* obj = target->At(ref);
    if (IsUnderConstruction(*target, obj)) continue;
    if (obj->classIndex == ToIndex(ObjectClass::Point) && RowOf(*obj) == ConstraintRow::Free)
      free.push_back(obj);
    if (obj->classIndex == ToIndex(ObjectClass::Circle)) circles.push_back(obj);
  }
  ASSERT_EQ(free.size(), 3u);
  ASSERT_EQ(circles.size(), 5u);
  const Circle* circum = AsCircle(circles.back());
  for (GObj* vertex : free) {
    EXPECT_NEAR(std::hypot(AsPoint(vertex)->x - circum->cx, AsPoint(vertex)->y - circum->cy),
                circum->radius, 1e-9);
  }
}

}  // namespace vel::fakes
