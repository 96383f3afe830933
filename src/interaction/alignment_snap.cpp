/*
 * Finds the object a dragged rectangle should line up with and the small shift that aligns the
 * two. FindSnapNeighbour picks a neighbour from the candidates by their SnapRect; AlignmentOffset
 * then compares two rectangles and gives the shift. Nothing is moved here; the shift is handed
 * back.
 */
#include "interaction/alignment_snap.h"

#include <algorithm>
#include <cstdlib>

#include "engine/sketch/class_table.h"
#include "engine/sketch/screen_geometry.h"

namespace vel {
namespace {

// Margins of the two snapping placement kinds, in pixels.
constexpr int32_t kPlacementMargins[2] = {1, 3};

int32_t Width(const ShortRect& r) {
  return r.right - r.left;
}
int32_t Height(const ShortRect& r) {
  return r.bottom - r.top;
}
// An offset beyond the reach is dropped, not shortened to it.
int32_t Drop(int32_t offset) {
  return std::abs(offset) > kSnapReach ? 0 : offset;
}

}  // namespace

bool SnapsByPlacement(const GObj* obj) {
  const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
  return cls != nullptr && (cls->placementKind == 0 || cls->placementKind == 1);
}

ShortRect SnapRect(Sketch& sketch, const GObj* obj) {
  EnsureScreenGeometry(sketch);
  ShortRect rect = obj->screenRect;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (rect.IsEmpty() || cls == nullptr || !SnapsByPlacement(obj)) return rect;
  // Integer halves: margin 1 adds nothing, margin 3 adds one pixel on each side.
  const int32_t half = kPlacementMargins[cls->placementKind] / 2;
  ShortRect::InsetSaturating(&rect, -half, -half);
  return rect;
}

GObj* FindSnapNeighbour(Sketch& sketch, const ShortRect& dragged,
                        const std::vector<GObj*>& candidates) {
  ShortRect reach = dragged;
  ShortRect::InsetSaturating(&reach, -kSnapReach, -kSnapReach);
  GObj* best = nullptr;
  int32_t bestExtent = -1;
  for (GObj* obj : candidates) {
    if (obj == nullptr || obj->defined == 0 || obj->hidden != 0) continue;
    const ShortRect rect = SnapRect(sketch, obj);
    if (!ShortRect::Overlaps(rect, reach)) continue;
    const int32_t extent = std::max(Width(rect), Height(rect));
    // The candidate with the longest side wins; on a tie the earlier one stays.
    if (extent > bestExtent) {
      best = obj;
      bestExtent = extent;
    }
  }
  return best;
}

// Moves b towards a, which stays put. With a.bottom at 100 and b.top at 102 within tolerance, dy
// is -1 and b starts at 101.
void AlignmentOffset(const ShortRect& a, const ShortRect& b, const int32_t* baselineDelta,
                     int32_t* dx, int32_t* dy) {
  int32_t x = 0;
  int32_t y = 0;
  // At most half of a's size, so small objects do not catch on both sides.
  const int32_t hTolerance = std::min(kSnapReach, Width(a) / 2);
  const int32_t vTolerance = std::min(kSnapReach, Height(a) / 2);
  bool stacked = true;
  if (std::abs(b.top - a.bottom) <= vTolerance) {
    y = a.bottom - b.top + 1;  // under the neighbour
  } else if (std::abs(b.bottom - a.top) <= vTolerance) {
    y = a.top - b.bottom - 1;  // over it
  } else {
    stacked = false;
  }
  const bool right = b.left > a.right - hTolerance;
  const bool left = b.right < a.left + hTolerance;
  if (!stacked && (right || left)) {
    x = right ? a.right - b.left + 1 : a.left - b.right - 1;
    const int32_t tops = a.top - b.top;
    const int32_t bottoms = a.bottom - b.bottom;
    // Takes the nearer of top and bottom edges, tops on a tie; a closer baseline replaces either.
    y = std::abs(bottoms) < std::abs(tops) ? bottoms : tops;
    if (baselineDelta != nullptr && std::abs(*baselineDelta) < std::abs(y)) y = *baselineDelta;
  } else if (stacked) {
    if (std::abs(a.left - b.left) <= hTolerance) {
      x = a.left - b.left;
    } else if (std::abs(a.right - b.right) <= hTolerance) {
      x = a.right - b.right;
    }
  }
  *dx = Drop(x);
  *dy = Drop(y);
}

}  // namespace vel
