// Printed and copied pictures: the placement, corners and screen rectangle
// are moved into output pixels for one call of the Draw slot and put back.
#include <algorithm>
#include <cmath>

#include "constructions/picture.h"
#include "engine/sketch/class_table.h"
#include "render/output_state.h"
#include "render/picture_draw.h"

namespace vel {
namespace {

// The clamp comes before the cast so that the value fits 16 bits: 40000 becomes 30000 instead of
// wrapping round. lround takes halves away from zero, so -2.5 gives -3.
int16_t OutputShort(double v) {
  return static_cast<int16_t>(std::lround(std::clamp(v, -30000.0, 30000.0)));
}

}  // namespace

void PictureDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || !IsPicture(obj) || obj->allocatedSize < sizeof(Picture)) return;
  Picture* p = AsPicture(obj);
  const OutputState& state = CurrentOutputState();
  const double s = state.scale;
  const double dx = state.offsetX;
  const double dy = state.offsetY;
  // Saved whole, so the restore is exact; dividing the scale back out would leave rounding errors.
  const Affine2D placement = p->placement;
  const ShortRect rect = p->screenRect;
  PointD corners[4];
  std::copy(p->corners, p->corners + 4, corners);
  p->placement.a *= s;
  p->placement.b *= s;
  p->placement.c *= s;
  p->placement.d *= s;
  // The offset is in unscaled units and is added before the scale: tx 10, offset 5 and scale 2
  // give 30.
  p->placement.tx = (placement.tx + dx) * s;
  p->placement.ty = (placement.ty + dy) * s;
  for (PointD& c : p->corners) c = PointD{(c.x + dx) * s, (c.y + dy) * s};
  p->screenRect.left = OutputShort((rect.left + dx) * s);
  p->screenRect.top = OutputShort((rect.top + dy) * s);
  p->screenRect.right = OutputShort((rect.right + dx) * s);
  p->screenRect.bottom = OutputShort((rect.bottom + dy) * s);
  // Draw takes no transform, so the scaled values must stay in the object until it returns.
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->Draw != nullptr) cls->Draw(dc, obj);
  p->placement = placement;
  p->screenRect = rect;
  std::copy(corners, corners + 4, p->corners);
}

}  // namespace vel
