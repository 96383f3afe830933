// Printed and copied output: the geometry is moved into output pixels
// (offset added, then scaled) for one call of the class's Draw slot and put
// back afterwards, so that the screen look and the output look share one
// drawing routine.
#include "constructions/circle.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/class_table.h"
#include "render/object_drawing.h"
#include "render/output_state.h"

namespace vel {
namespace {

void CallDraw(DrawContext* dc, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->Draw != nullptr) cls->Draw(dc, obj);
}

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

}  // namespace

void PointDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || obj == nullptr || obj->allocatedSize < sizeof(Point)) return;
  Point* p = AsPoint(obj);
  const OutputMap map = CurrentOutputMap();
  const double x = p->x;
  const double y = p->y;
  p->x = map.X(x);
  p->y = map.Y(y);
  CallDraw(dc, obj);
  p->x = x;
  p->y = y;
}

void StraightDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || !HasStraightLayout(obj)) return;
  Straight* s = AsStraight(obj);
  const OutputMap map = CurrentOutputMap();
  const LineGeometry saved = s->line;
  const int32_t defined = obj->defined;
  Straight::SetDefiningPoints(obj, PointD{map.X(saved.x0), map.Y(saved.y0)},
                              PointD{map.X(saved.x1), map.Y(saved.y1)});
  Straight::UpdateGeometry(obj);
  if (obj->defined != 0) CallDraw(dc, obj);
  s->line = saved;
  obj->defined = defined;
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
  c->radius = radius * map.scale;
  Circle::UpdateScreenGeometry(obj);
  if (obj->defined != 0) CallDraw(dc, obj);
  c->cx = cx;
  c->cy = cy;
  c->radius = radius;
  obj->defined = defined;
  Circle::UpdateScreenGeometry(obj);
}

}  // namespace vel
