/*
 * Maps points and rectangles between window pixels and sketch units, one axis at a time. The
 * public conversions hand the view's scroll and scale for an axis to ToSketch or ToClient, and
 * both of these round and limit through ClampViewCoord. At scale 2 and scroll 100, client 50
 * becomes sketch 75, and sketch 75 goes back to client 50.
 */
#include "view/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace vel {
namespace {

// A scale that is not a positive number would divide by zero; such a view
// shows the sketch at one pixel per unit.
double UsableScale(double scale) {
  return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

int16_t ToSketch(int32_t scroll, int32_t client, double scale) {
  // The sum is taken in double, so two large 32-bit values cannot overflow before the division.
  const double v = (static_cast<double>(scroll) + static_cast<double>(client)) / UsableScale(scale);
  // The narrowing loses nothing, since the limit of 30000 lies inside the 16-bit range.
  return static_cast<int16_t>(ClampViewCoord(v));
}

int32_t ToClient(int32_t sketch, double scale, int32_t scroll) {
  return ClampViewCoord(static_cast<double>(sketch) * UsableScale(scale) -
                        static_cast<double>(scroll));
}

}  // namespace

int32_t ClampViewCoord(double v) {
  // std::clamp cannot order NaN, and converting NaN to an integer is undefined behaviour.
  if (std::isnan(v)) return 0;
  // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
  const double r = std::floor(v + 0.5);
  return static_cast<int32_t>(
      std::clamp(r, static_cast<double>(-kViewCoordLimit), static_cast<double>(kViewCoordLimit)));
}

ScreenPoint ClientToSketchPoint(const ViewGeometry& view, QPoint client) {
  return ScreenPoint{ToSketch(view.scrollX, client.x(), view.scaleX),
                     ToSketch(view.scrollY, client.y(), view.scaleY)};
}

ShortRect ClientToSketchRect(const ViewGeometry& view, const ShortRect& client) {
  return ShortRect{ToSketch(view.scrollX, client.left, view.scaleX),
                   ToSketch(view.scrollY, client.top, view.scaleY),
                   ToSketch(view.scrollX, client.right, view.scaleX),
                   ToSketch(view.scrollY, client.bottom, view.scaleY)};
}

QPoint SketchToClientPoint(const ViewGeometry& view, ScreenPoint sketch) {
  return QPoint(ToClient(sketch.x, view.scaleX, view.scrollX),
                ToClient(sketch.y, view.scaleY, view.scrollY));
}

ShortRect SketchToClientRect(const ViewGeometry& view, const ShortRect& sketch) {
  return ShortRect::FromEdges(ToClient(sketch.left, view.scaleX, view.scrollX),
                              ToClient(sketch.top, view.scaleY, view.scrollY),
                              ToClient(sketch.right, view.scaleX, view.scrollX),
                              ToClient(sketch.bottom, view.scaleY, view.scrollY));
}

}  // namespace vel
