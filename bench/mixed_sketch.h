#pragma once
// A mixed sketch for the recompute benchmark: groups of points, arcs through
// three points and by centre, their sector and arc segment, a point on an
// arc, and the crossings of arcs with a line and a circle.
#include <cstdint>

#include "constructions/arc.h"
#include "engine/sketch/path_class.h"
#include "generated_sketch.h"

namespace vel::bench {

inline GObj* MakeWithParameter(Sketch& sketch, int32_t row, std::initializer_list<GObj*> parents,
                               double u) {
  HeapHandle block = 0;
  for (GObj* p : parents) sketch.heap.AppendPointer(&block, static_cast<uint32_t>(p->self));
  HeapHandle params = 0;
  if (sketch.heap.AllocCounted(2, &params, 2) != 1) return nullptr;
  uint32_t count = 0;
  StoreParameterDouble(sketch.heap.GetBlockData(params, &count), u);
  return CreateObjectWithDefaults(sketch, row, block, 0, nullptr, params, true, false, nullptr);
}

// Fills the sketch with groups of 14 objects until target is
// reached; answers the number made. Each group hangs on a point of the
// previous one, so a drag of the first point moves every group.
inline int64_t FillMixedSketch(Sketch& sketch, int64_t target, GObj** firstFree) {
  int64_t objects = 0;
  GObj* anchor = nullptr;
  for (int64_t i = 0; objects < target; ++i) {
    const double x = static_cast<double>(i % 40) * 40;
    const double y = static_cast<double>((i / 40) % 25) * 40;
    GObj* a = anchor ? anchor : FreePoint(sketch, x, y);
    GObj* m = FreePoint(sketch, x + 12, y + 14);
    GObj* b = FreePoint(sketch, x + 25, y + 3);
    if (firstFree != nullptr && *firstFree == nullptr) *firstFree = a;
    GObj* arc = Make(sketch, ConstraintRow::ArcThreePoints, {a, m, b});
    Make(sketch, ConstraintRow::Sector, {arc});
    Make(sketch, ConstraintRow::ArcSegment, {arc});
    GObj* byCentre = Make(sketch, ConstraintRow::ArcCenterPoints, {m, a, b});
    GObj* onArc = MakeWithParameter(sketch, ToIndex(ConstraintRow::PointOnPath), {arc}, 0.3);
    GObj* line = Make(sketch, ConstraintRow::Line, {m, onArc});
    Make(sketch, ConstraintRow::IntersectLineCircle1, {line, arc});
    Make(sketch, ConstraintRow::IntersectLineCircle2, {line, byCentre});
    GObj* circle = Make(sketch, ConstraintRow::CircleCenterPoint, {b, m});
    Make(sketch, ConstraintRow::IntersectCircles1, {circle, arc});
    Make(sketch, ConstraintRow::IntersectCircles2, {byCentre, circle});
    // Polygons and their boundary crossings join the groups here once their
    // class is installed (a triangle on a, m, b and the general intersection
    // of its boundary with the arc).
    objects += anchor == a ? 13 : 14;
    anchor = onArc;
  }
  return objects;
}

}  // namespace vel::bench
