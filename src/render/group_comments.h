#pragma once
// The public group comments that bracket each object's drawing in a
// recorded picture: "GDIC", kind 2 (begin, with the bounds) or 3 (end).
#include "engine/base/geometry_types.h"

namespace vel {

class RenderContext;

void BeginObjectGroupComment(RenderContext* context, const ShortRect& rect);
void EndObjectGroupComment(RenderContext* context);

}  // namespace vel
