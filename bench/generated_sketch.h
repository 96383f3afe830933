#pragma once
// The generated sketch the creation and recompute benchmarks share: groups
// of ten compass-and-straightedge objects in the program's default styles.
#include <cstdint>
#include <initializer_list>

#include "bench_modules.h"
#include "constructions/circle.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"

namespace vel::bench {

inline GObj* FreePoint(Sketch& sketch, double x, double y) {
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::Free);
  basics.classIndex = ToIndex(ObjectClass::Point);
  basics.genus = 4;
  GObj* p =
      CreateConstrainedObject(sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  AsPoint(p)->x = x;
  AsPoint(p)->y = y;
  p->defined = 1;
  return p;
}

inline GObj* Make(Sketch& sketch, ConstraintRow row, std::initializer_list<GObj*> parents) {
  HeapHandle block = 0;
  for (GObj* p : parents) sketch.heap.AppendPointer(&block, static_cast<uint32_t>(p->self));
  return CreateObjectWithDefaults(sketch, ToIndex(row), block, 0, nullptr, 0, true, false, nullptr);
}

// Fills the sketch: two free points, a segment, its midpoint, a
// line, a perpendicular, their intersection, a circle and both line-circle
// intersections per group; each group hangs on the previous one's midpoint.
// Answers the number of objects made; *firstFree is the first free point.
inline int64_t FillGeneratedSketch(Sketch& sketch, int64_t target, GObj** firstFree) {
  int64_t objects = 0;
  GObj* anchor = nullptr;
  for (int64_t i = 0; objects < target; ++i) {
    const double x = static_cast<double>(i % 40) * 40;
    const double y = static_cast<double>((i / 40) % 25) * 40;
    GObj* a = anchor ? anchor : FreePoint(sketch, x, y);
    GObj* b = FreePoint(sketch, x + 25, y + 10);
    if (firstFree != nullptr && *firstFree == nullptr) *firstFree = a;
    GObj* seg = Make(sketch, ConstraintRow::Segment, {a, b});
    GObj* mid = Make(sketch, ConstraintRow::Midpoint, {seg});
    GObj* line = Make(sketch, ConstraintRow::Line, {a, b});
    GObj* perp = Make(sketch, ConstraintRow::Perpendicular, {mid, line});
    Make(sketch, ConstraintRow::IntersectStraights, {perp, line});
    GObj* circle = Make(sketch, ConstraintRow::CircleCenterPoint, {mid, b});
    Make(sketch, ConstraintRow::IntersectLineCircle1, {perp, circle});
    Make(sketch, ConstraintRow::IntersectLineCircle2, {perp, circle});
    objects += anchor == a ? 9 : 10;
    anchor = mid;
  }
  return objects;
}

// A sketch on a 1600 x 1000 canvas, destroyed with the value.
struct BenchSketch {
  Sketch* sketch = nullptr;

  BenchSketch() {
    vel::bench::InstallConstructionsOnce();
    sketch = CreateSketch(nullptr, ProgramModules());
    sketch->canvas = ShortRect{0, 0, 1600, 1000};
    sketch->visibleRect = sketch->canvas;
  }
  ~BenchSketch() { DestroySketch(sketch); }
  BenchSketch(const BenchSketch&) = delete;
  BenchSketch& operator=(const BenchSketch&) = delete;
};

}  // namespace vel::bench
