#pragma once
// Alignment snapping of dragged texts, buttons and pictures: the dragged
// object settles against the edges of its largest close neighbour.
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

// How far an object may be off an edge and still snap to it.
inline constexpr int32_t kSnapReach = 4;

// Texts, measurements, calculations and tables (0), buttons and pictures (1).
bool SnapsByPlacement(const GObj* obj);
// The screen rectangle, in the object's sketch, grown by half the margin of
// the placement kind.
ShortRect SnapRect(Sketch& sketch, const GObj* obj);

// The candidate whose snap rectangle meets the dragged one grown by the
// reach, the largest first (the first found wins ties); null when none.
GObj* FindSnapNeighbour(Sketch& sketch, const ShortRect& dragged,
                        const std::vector<GObj*>& candidates);

// The offset that puts the dragged rectangle b against the neighbour's a.
// baselineDelta (or null): the neighbour's baseline minus the dragged
// one's when both are texts. Offsets beyond the reach are dropped.
void AlignmentOffset(const ShortRect& a, const ShortRect& b, const int32_t* baselineDelta,
                     int32_t* dx, int32_t* dy);

}  // namespace vel
