#pragma once
// The public group comments that bracket each object's drawing in a
// recorded picture: "GDIC" and the comment's kind, kGroupCommentBegin (with
// the bounds) or kGroupCommentEnd.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

class RenderContext;

// The kinds a recorded picture's readers know these comments by.
inline constexpr uint32_t kGroupCommentBegin = 2;
inline constexpr uint32_t kGroupCommentEnd = 3;

void BeginObjectGroupComment(RenderContext* context, const ShortRect& rect);
void EndObjectGroupComment(RenderContext* context);

}  // namespace vel
