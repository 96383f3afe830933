/*
 * Draws an action button at output scale by lending it a mapped screen rectangle while its class's
 * ordinary draw slot runs, then putting the original back.
 */
#include "render/button_output.h"

#include "engine/sketch/class_table.h"
#include "render/output_state.h"

namespace vel {

void DrawButtonScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || obj == nullptr || ClassOf(obj) != ObjectClass::ActionButton) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->Draw == nullptr) return;
  const OutputState& state = CurrentOutputState();
  const ShortRect saved = obj->screenRect;
  // The offset is added before scaling: x = 10 with offset 5 and scale 2 gives 30.
  auto mapX = [&state](int32_t x) { return ClampRound16((x + state.offsetX) * state.scale); };
  auto mapY = [&state](int32_t y) { return ClampRound16((y + state.offsetY) * state.scale); };
  obj->screenRect = ShortRect::FromEdges(mapX(saved.left), mapY(saved.top), mapX(saved.right),
                                         mapY(saved.bottom));
  cls->Draw(dc, obj);
  obj->screenRect = saved;
}

}  // namespace vel
