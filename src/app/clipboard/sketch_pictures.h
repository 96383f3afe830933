#pragma once
// Pictures of a sketch for other programs: a bitmap of a rectangle at an
// integer scale of the output, an SVG drawing of it (the vector picture
// that other programs paste), and a PNG of everything a view shows.
#include <QByteArray>
#include <QImage>

#include "engine/base/geometry_types.h"

namespace vel {

struct Sketch;
class SketchView;

// The rectangle (sketch units) drawn as one output page at `scale` output
// pixels per sketch pixel, over the sketch's background; a null image for
// an empty rectangle or one too large to hold.
QImage RenderSketchBitmap(Sketch* sketch, const ShortRect& rect, int32_t scale);
// The rectangle drawn into an SVG document of its size, titled "Velora";
// empty for an empty rectangle.
QByteArray RecordSketchSvg(Sketch* sketch, const ShortRect& rect);
// The whole canvas repainted into the view's buffer and that buffer as PNG
// bytes; empty on failure.
QByteArray SnapshotViewToPng(SketchView* view);

}  // namespace vel
