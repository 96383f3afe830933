/*
 * Tests one object against a screen point, making cheap rejections before the class's own HitTest.
 */
#include "engine/geometry/hit_test.h"

#include "engine/services/document_services.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {

int32_t HitTestObjectAt(Sketch& sketch, ScreenPoint point, GObj* obj) {
  if (obj == nullptr || obj->hidden != 0 || !obj->defined) return 0;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->HitTest == nullptr) return 0;
  EnsureScreenGeometry(sketch);
  const int32_t half = GetHitRadius() + DocumentSvc().Preferences().paintMargin;
  ShortRect square{point.x, point.y, point.x, point.y};
  // Negative insets grow the square: half 4 turns point (10,10) into 6 to 14 on both axes.
  ShortRect::InsetSaturating(&square, -half, -half);
  if (!ShortRect::Overlaps(square, obj->screenRect)) return 0;
  return cls->HitTest(sketch, point, obj) ? 1 : 0;
}

}  // namespace vel
