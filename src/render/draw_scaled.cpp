// Printed and copied output: the geometry is moved into output pixels
// (offset added, then scaled) for one call of the class's Draw slot and put
// back afterwards, so that the screen look and the output look share one
// drawing routine.
#include "constructions/axis.h"
#include "constructions/circle.h"
#include "constructions/coord_system.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "render/render_ports.h"

namespace vel {
namespace {

// A class without a Draw slot draws nothing, but control still returns to the caller, which then
// puts the geometry back.
void DrawScaledObject(DrawContext* dc, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->Draw != nullptr) cls->Draw(dc, obj);
}

// Positions go through X and Y, whereas lengths are multiplied by scale alone. With scale 2 and dx
// 10, position 5 becomes 30 but a length of 5 becomes 10.
struct OutputMap {
  double scale;
  double dx;
  double dy;
  double X(double x) const { return (x + dx) * scale; }
  double Y(double y) const { return (y + dy) * scale; }
};

OutputMap CurrentOutputMap() {
  const OutputState& state = CurrentOutputState();
  return OutputMap{state.scale, static_cast<double>(state.offsetX),
                   static_cast<double>(state.offsetY)};
}

// The ten label templates lay out again at the size they are drawn at.
void MarkLabelTemplatesForLayout(Axis* axis) {
  for (const TickLabelTemplate& t : axis->labelTemplates) {
    if (t.text != nullptr) TheRenderPorts().TextNodes().MarkTextNodeDirty(t.text);
  }
}

// The next drawing or hit test chooses the ticks and fills the label
// cache again.
void MarkTicksStale(GObj* obj) {
  // One less than the current count can never equal it, so the ticks do not pass for up to date.
  AsAxis(obj)->tickGeneration = obj->recomputeCount - 1;
}

}  // namespace

// Only the position is mapped. The disc's radius comes from the point style when it is drawn, so
// it does not grow with the output scale.
void PointDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || obj == nullptr || obj->allocatedSize < sizeof(Point)) return;
  Point* p = AsPoint(obj);
  const OutputMap map = CurrentOutputMap();
  const double x = p->x;
  const double y = p->y;
  p->x = map.X(x);
  p->y = map.Y(y);
  DrawScaledObject(dc, obj);
  // The kept values are written back instead of mapping in reverse, so repeated output cannot make
  // the point drift through rounding.
  p->x = x;
  p->y = y;
}

void StraightDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || !HasStraightLayout(obj)) return;
  Straight* s = AsStraight(obj);
  const OutputMap map = CurrentOutputMap();
  // This copy is both the source of the mapped points and the way back, since SetDefiningPoints
  // overwrites the line.
  const LineGeometry saved = s->line;
  const int32_t defined = obj->defined;
  Straight::SetDefiningPoints(obj, PointD{map.X(saved.x0), map.Y(saved.y0)},
                              PointD{map.X(saved.x1), map.Y(saved.y1)});
  // Brings the derived geometry in line with the mapped points before drawing. The defined flag is
  // tested only after it, so a line that is not defined in output pixels is skipped.
  Straight::UpdateGeometry(obj);
  if (obj->defined != 0) DrawScaledObject(dc, obj);
  s->line = saved;
  obj->defined = defined;
  // Runs after line and flag are back, so that what it derives belongs to the screen again and not
  // to the output.
  Straight::UpdateGeometry(obj);
}

void CircleDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || !HasCircleLayout(obj)) return;
  Circle* c = AsCircle(obj);
  const OutputMap map = CurrentOutputMap();
  const double cx = c->cx;
  const double cy = c->cy;
  const double radius = c->radius;
  const int32_t defined = obj->defined;
  c->cx = map.X(cx);
  c->cy = map.Y(cy);
  // A radius is a length, so the offset must stay out of it: radius 10 at scale 2 becomes 20
  // wherever the circle lies.
  c->radius = radius * map.scale;
  Circle::UpdateScreenGeometry(obj);
  if (obj->defined != 0) DrawScaledObject(dc, obj);
  c->cx = cx;
  c->cy = cy;
  c->radius = radius;
  obj->defined = defined;
  // Centre and radius have to be back first, because the screen geometry is worked out again from
  // them.
  Circle::UpdateScreenGeometry(obj);
}

// Besides the line, an axis carries an origin, which is mapped as a position, and a unit length
// and two spacings, which are only scaled. All of them must change together, or ticks and labels
// would no longer fit the line.
void AxisDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || obj == nullptr || !IsAxis(obj)) return;
  Axis* axis = AsAxis(obj);
  const OutputMap map = CurrentOutputMap();
  const LineGeometry line = axis->line;
  const PointD origin = axis->origin;
  const double unitLength = axis->unitLength;
  const double minorSpacing = axis->minorSpacing;
  const double labelSpacing = axis->labelSpacing;
  const int32_t defined = obj->defined;
  axis->origin = PointD{map.X(origin.x), map.Y(origin.y)};
  axis->unitLength = unitLength * map.scale;
  axis->minorSpacing = minorSpacing * map.scale;
  axis->labelSpacing = labelSpacing * map.scale;
  Straight::SetDefiningPoints(obj, PointD{map.X(line.x0), map.Y(line.y0)},
                              PointD{map.X(line.x1), map.Y(line.y1)});
  Straight::UpdateGeometry(obj);
  // Templates and ticks are invalidated before drawing, so that layouts made for the screen are
  // not reused at output size.
  MarkLabelTemplatesForLayout(axis);
  MarkTicksStale(obj);
  if (obj->defined != 0) DrawScaledObject(dc, obj);
  // Marked a second time because drawing has just laid the templates out for the output; the
  // screen needs its own layout again.
  MarkLabelTemplatesForLayout(axis);
  axis->line = line;
  axis->origin = origin;
  axis->unitLength = unitLength;
  axis->minorSpacing = minorSpacing;
  axis->labelSpacing = labelSpacing;
  obj->defined = defined;
  // Needs the restored line, so it comes after the assignments above.
  Straight::UpdateGeometry(obj);
  // The tick choice and the label cache were made for the output.
  MarkTicksStale(obj);
}

void CoordSystemDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || obj == nullptr || !IsCoordSystem(obj)) return;
  CoordSystem* system = AsCoordSystem(obj);
  const OutputMap map = CurrentOutputMap();
  const PointD origin = system->origin;
  const PointD unit{system->unitX, system->unitY};
  const PointD grid{system->gridX, system->gridY};
  const ShortRect screenRect = obj->screenRect;
  system->origin = PointD{map.X(origin.x), map.Y(origin.y)};
  system->unitX = unit.x * map.scale;
  system->unitY = unit.y * map.scale;
  system->gridX = grid.x * map.scale;
  system->gridY = grid.y * map.scale;
  // The former rectangle is in screen pixels and does not fit the mapped system. A wide one stands
  // in for it during the grid adjustment and the drawing, and the former is put back at the end.
  obj->screenRect = ShortRect{-20000, -20000, 20000, 20000};
  // Works on the scaled units and spacing, so it has to follow them. Without a sketch the grid
  // keeps its merely scaled spacing.
  if (dc->sketch != nullptr) coord::AdjustGridSpacing(*dc->sketch, obj);
  if (obj->defined != 0) DrawScaledObject(dc, obj);
  system->origin = origin;
  system->unitX = unit.x;
  system->unitY = unit.y;
  // Restored from the copy taken on entry and not by dividing by the scale, as the adjustment may
  // have chosen another spacing.
  system->gridX = grid.x;
  system->gridY = grid.y;
  obj->screenRect = screenRect;
}

}  // namespace vel
