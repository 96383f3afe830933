#pragma once
// A mixed sketch for the recompute benchmark: groups of points, arcs through
// three points and by centre, their sector and arc segment, a point on an
// arc, and the crossings of arcs with a line and a circle.
#include <cstdint>

#include "constructions/arc.h"
#include "engine/path_class.h"
#include "generated_sketch.h"

namespace vel::bench {

inline GObj* MakeWithParameter(int32_t row, std::initializer_list<GObj*> parents, double u) {
  HeapHandle block = 0;
  for (GObj* p : parents) CurrentHeap().AppendPointer(&block, static_cast<uint32_t>(p->self));
  HeapHandle params = 0;
  if (CurrentHeap().AllocCounted(2, &params, 2) != 1) return nullptr;
  uint32_t count = 0;
  StoreParameterDouble(CurrentHeap().GetBlockData(params, &count), u);
  return CreateObjectWithDefaults(row, block, 0, nullptr, params, true, false, nullptr);
}

// Fills the current sketch with groups of 14 objects until target is
// reached; answers the number made. Each group hangs on a point of the
// previous one, so a drag of the first point moves every group.
inline int64_t FillMixedSketch(int64_t target, GObj** firstFree) {
  int64_t objects = 0;
  GObj* anchor = nullptr;
  for (int64_t i = 0; objects < target; ++i) {
    const double x = static_cast<double>(i % 40) * 40;
    const double y = static_cast<double>((i / 40) % 25) * 40;
    GObj* a = anchor ? anchor : FreePoint(x, y);
    GObj* m = FreePoint(x + 12, y + 14);
    GObj* b = FreePoint(x + 25, y + 3);
    if (firstFree != nullptr && *firstFree == nullptr) *firstFree = a;
    GObj* arc = Make(kRowArcThreePoints, {a, m, b});
    Make(kRowSector, {arc});
    Make(kRowArcSegment, {arc});
    GObj* byCentre = Make(kRowArcCenterPoints, {m, a, b});
    GObj* onArc = MakeWithParameter(kRowPointOnPath, {arc}, 0.3);
    GObj* line = Make(kRowLine, {m, onArc});
    Make(11, {line, arc});
    Make(12, {line, byCentre});
    GObj* circle = Make(kRowCircleCenterPoint, {b, m});
    Make(13, {circle, arc});
    Make(14, {byCentre, circle});
    // Polygons and their boundary crossings join the groups here once their
    // class is installed (a triangle on a, m, b and the general intersection
    // of its boundary with the arc).
    objects += anchor == a ? 13 : 14;
    anchor = onArc;
  }
  return objects;
}

}  // namespace vel::bench
