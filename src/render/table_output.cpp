/*
 * Draws a table at output scale by lending it a converted screen rectangle for one call of its
 * class's Draw. The rectangle must be in place before the layout runs, and the layout before the
 * drawing, since each step reads what the one before it wrote.
 */
#include "render/table_output.h"

#include "engine/objects/table_object.h"
#include "engine/sketch/class_table.h"
#include "render/output_state.h"

namespace vel {

void DrawTableScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || obj == nullptr || ClassOf(obj) != ObjectClass::Table) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->Draw == nullptr) return;
  Table* table = AsTable(obj);
  const OutputState& state = CurrentOutputState();
  const ShortRect saved = obj->screenRect;
  const int32_t width = table->width;
  const int32_t height = table->height;
  // The offset is added before scaling: x 100 with offset 20 and scale 3 gives 360.
  auto mapX = [&state](int32_t x) { return ClampRound16((x + state.offsetX) * state.scale); };
  auto mapY = [&state](int32_t y) { return ClampRound16((y + state.offsetY) * state.scale); };
  obj->screenRect = ShortRect::FromEdges(mapX(saved.left), mapY(saved.top), mapX(saved.right),
                                         mapY(saved.bottom));
  // The cells take the output's metrics; the layout gives the right and
  // bottom edges that go with them.
  if (cls->ResetLayout != nullptr && dc->sketch != nullptr) cls->ResetLayout(*dc->sketch, obj);
  cls->Draw(dc, obj);
  obj->screenRect = saved;
  // Saved along with the rectangle because a new layout may change them.
  table->width = width;
  table->height = height;
}

}  // namespace vel
