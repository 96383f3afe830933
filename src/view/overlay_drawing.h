#pragma once
// Transient feedback drawn over the sketch by paint-overlay callbacks: the
// rubber band of a drag selection, the box of the text tool, the frame of
// a text being edited and the inverted rings of a mark flash.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "render/colors.h"

namespace vel {

class RenderContext;

// A faint ink fill with a half-transparent highlight outline.
void DrawSelectionMarquee(const ShortRect& rect, RenderContext* context);
// A dotted 1.5-pixel outline, then a fill at alpha 216.
void DrawTextBoxMarquee(ColorRef outline, const ShortRect& rect, RenderContext* context,
                        ColorRef fill);
// The marquee in ink and background; with grip, a 5 × 5 ink square in the
// bottom-right corner.
void DrawTextBoxFrame(const ShortRect& rect, RenderContext* context, bool grip);
// count shapes inverting the pixels under them, the k-th grown by 4k on
// every side; drawing the same rings twice restores the picture.
void DrawXorRings(const ShortRect& rect, RenderContext* context, int32_t count, bool ellipses);

// The rings shown in a frame (1..frames) of a flash that peaks at frame
// peak: rising to the peak, then falling back to 1.
int32_t MarkFlashRings(int32_t frame, int32_t frames, int32_t peak);
// Frames and peak of a flash of a mark slot kind: 6 and 3 for the quick
// kinds (12, 14, 22, 23), else 10 and 5.
int32_t MarkFlashFrames(int32_t kind);
int32_t MarkFlashPeak(int32_t kind);

}  // namespace vel
