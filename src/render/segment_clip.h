#pragma once
// Liang–Barsky clipping of a segment against an inclusive integer
// rectangle, so that lines of unbounded objects stay within what the
// vector form draws reliably.
#include <QPointF>

#include "render/device_context.h"

namespace vel {

// Clips p0 → p1; false when nothing is visible. The clipped ends are
// returned narrowed to floats.
bool ClipSegmentToRect(QPointF p1, QPointF p0, const ShortRect& rect, QPointF* outP1,
                       QPointF* outP0);

}  // namespace vel
