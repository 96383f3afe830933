#pragma once
// Selection by rubber band: what was selected before the band started,
// plus every object the band touches.
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

// The sketch's selection, oldest first, so that selecting it again
// in this order rebuilds the same list.
std::vector<ObjRef> SaveSelection(const Sketch& sketch);

// Clears the selection, re-selects the saved objects that are still defined
// and shown, then selects, in sketch list order, every defined, shown,
// pickable object whose bounds meet the rectangle grown by the mark margin
// and whose class accepts the rectangle. An empty rectangle adds nothing.
void SelectByMarquee(Sketch& sketch, const ShortRect& rect, const std::vector<ObjRef>& saved);

}  // namespace vel
