/*
 * Supplies the default answers a view gets when no shell overrides them: system colours, a scale
 * of one, a scroll range taken from the sketch's extent, and scroll origins kept in a map by
 * sketch pointer.
 */
#include "view/view_host.h"

#include <algorithm>
#include <cmath>

#include "engine/sketch/sketch.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"

namespace vel {
namespace {

int16_t ScaledEdge(int32_t v, double scale) {
  // Limited before the cast so that the result fits 16 bits: an edge of 20000 at scale 2 stops at
  // 30000.
  const double r = std::floor(v * scale + 0.5);
  return static_cast<int16_t>(std::clamp(r, -30000.0, 30000.0));
}

}  // namespace

ColorScheme ViewHost::SketchColors(Sketch* /*sketch*/) {
  return SketchColorScheme(SystemWindowColour(), SystemHighlightColour());
}

void ViewHost::ViewScale(Sketch* /*sketch*/, double* scaleX, double* scaleY) {
  if (scaleX) *scaleX = 1.0;
  if (scaleY) *scaleY = 1.0;
}

ShortRect ViewHost::ScrollRange(Sketch* sketch, double scaleX, double scaleY) {
  if (sketch == nullptr || sketch->extent.IsEmpty()) return ShortRect{0, 0, 0, 0};
  const ShortRect& e = sketch->extent;
  return ShortRect{ScaledEdge(e.left, scaleX), ScaledEdge(e.top, scaleY),
                   ScaledEdge(e.right, scaleX), ScaledEdge(e.bottom, scaleY)};
}

QPoint ViewHost::ScrollOrigin(Sketch* sketch) {
  // A lookup with find leaves the map unchanged; a sketch with no stored origin reads as (0, 0).
  auto it = origins_.find(sketch);
  return it == origins_.end() ? QPoint() : it->second;
}

void ViewHost::SetScrollOrigin(Sketch* sketch, QPoint origin) {
  if (sketch != nullptr) origins_[sketch] = origin;
}

void ViewHost::ApplySketchScroll(Sketch* sketch) {
  // ViewsOf also returns views showing other pages of the same document, so those scroll too.
  for (SketchView* view : ViewsOf(sketch)) view->ScrollSketch(true);
}

}  // namespace vel
