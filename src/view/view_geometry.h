#pragma once
// Conversions between window pixels and sketch coordinates. Sketch
// coordinates are 16-bit: every result is rounded with floor(v + 0.5) and
// clamped to -30000..30000, so a far-off point lands on the limit instead
// of wrapping.
#include <QPoint>
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "render/device_context.h"
#include "render/shape_primitives.h"

namespace vel {

inline constexpr int32_t kViewCoordLimit = 30000;

// What a conversion needs of a view: pixels per sketch unit and the scroll
// origin (the sketch pixel shown at the window's top-left corner).
struct ViewGeometry {
  double scaleX = 1.0;
  double scaleY = 1.0;
  int16_t scrollX = 0;
  int16_t scrollY = 0;
};

// floor(v + 0.5) clamped to the coordinate limit; a value that is not a
// number becomes 0.
int32_t ClampViewCoord(double v);

// s = (scroll origin + c) / scale, per axis.
ScreenPoint ClientToSketchPoint(const ViewGeometry& view, QPoint client);
ShortRect ClientToSketchRect(const ViewGeometry& view, const ShortRect& client);
// c = s × scale − scroll origin, per axis.
QPoint SketchToClientPoint(const ViewGeometry& view, ScreenPoint sketch);
ShortRect SketchToClientRect(const ViewGeometry& view, const ShortRect& sketch);

}  // namespace vel
