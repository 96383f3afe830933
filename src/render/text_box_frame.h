#pragma once
// The frame drawn around one block of a formatted text (a reference in a
// caption, the value of a parameter): captions draw it for their selected
// block, the in-place editor for the block it marks.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

class RenderContext;

enum TextBoxFrameMode : int32_t {
  kTextFrameMarked = 0,    // filled with the mark colour (alpha 76), mark outline
  kTextFrameSelected = 1,  // highlight outline, not filled
};

// In the vector form, on (left − 1, top − 1) to (right + 1, bottom) with
// rounded corners of diameter 2.5; any other mode draws nothing. The form
// found is restored.
void DrawTextSelectionFrame(const ShortRect& block, RenderContext* context, int32_t mode);

}  // namespace vel
