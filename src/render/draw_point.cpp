// Points: a disc in the object's colour with an ink ring, and a ring in
// the highlight colour around a selected point.
#include <new>

#include "constructions/point.h"
#include "constructions/style_metrics.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/point_sprites.h"
#include "render/render_context.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

// Guards the cast in AsPoint: an object allocated smaller than a Point would be read past its end.
// Null is rejected here too, so callers need no test of their own.
bool HasPointLayout(const GObj* obj) {
  return obj != nullptr && obj->allocatedSize >= sizeof(Point);
}

}  // namespace

void PointDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  // The turn is taken last, so that a null or undersized object does not use up a place in a
  // thinned family.
  if (context == nullptr || !HasPointLayout(obj) || !TakePointTurn(context)) return;
  try {
    ObjectDrawScope scope(context, obj);
    const Point* p = AsPoint(obj);
    const QPointF centre(p->x, p->y);
    // The style comes from the scope and not from the object, because the scope has already
    // swapped in the alternate style of an emphasized point.
    const PointStyleMetrics& m = PointMetrics(scope.pointStyle);
    const bool emphasized = (obj->displayFlags & kDisplayEmphasized) != 0;
    // Emphasis overrides opacity, flashing and the other faded looks. Otherwise disc and ring
    // share one factor, so they fade together.
    const double factor = emphasized ? 1.0 : ObjectAlphaFactor(obj);
    const ColorRef colour = emphasized ? context->markColour : obj->color;
    const bool ring = (obj->displayFlags & kDisplayTraceLook) == 0 && m.outlineWidth > 0;
    PointLook look;
    look.radius = m.radius;
    look.fillArgb = MakeArgbColor(colour, factor);
    if (ring) {
      look.ringWidth = m.outlineWidth;
      look.ringArgb = MakeArgbColor(context->ink, factor);
    }
    // The sprite carries disc and ring in one go. Only when it cannot be used are they drawn as
    // shapes, with the same radius and colours, the disc first so that the ring stays on top.
    if (DrawPointSprite(context, centre, look)) return;
    FillCircleAt(m.radius, QBrush(ArgbToQColor(look.fillArgb)), centre, scope);
    if (ring) {
      QPen pen;
      CreateStylePen(look.ringArgb, &pen, 2, m.outlineWidth);
      StrokeCircleAt(m.radius, pen, centre, scope);
    }
  } catch (const std::bad_alloc&) {
    // Nothing more is drawn; the scope has put the context back.
  }
}

void PointDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || !HasPointLayout(obj) || !TakePointTurn(context)) return;
  try {
    ObjectDrawScope scope(context, obj);
    const Point* p = AsPoint(obj);
    const PointStyleMetrics& m = PointMetrics(scope.pointStyle);
    const double width = m.selectionPen;
    // The radius is that of the pen's middle line, so half the width is added to keep a gap of 1.5
    // pixels around the disc. Radius 4 and pen 2 give 6.5, with the ring's inner edge at 5.5.
    StrokeCircleAt(m.radius + 1.5 + width / 2, MakeSelectionPen(context, width),
                   QPointF(p->x, p->y), scope);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vel
