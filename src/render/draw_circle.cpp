// Circles and discs: a ring in the object's pen, a filled disc, and as the
// selected look rings on either side of the circle or a hatch over the disc.
#include <new>

#include "constructions/circle.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/render_context.h"

namespace vel {
namespace {

QPointF CircleCentre(const GObj* obj) {
  const Circle* c = AsCircle(obj);
  return QPointF(c->cx, c->cy);
}

}  // namespace

// The ring is centred on the circle's radius, with the width, dashes and colour that MakeObjectPen
// works out from the object's style and display flags.
void CircleDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || !HasCircleLayout(obj)) return;
  try {
    ObjectDrawScope scope(context, obj);
    StrokeCircleAt(AsCircle(obj)->radius, MakeObjectPen(context, obj), CircleCentre(obj), scope);
  } catch (const std::bad_alloc&) {
  }
}

void CircleDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || !HasCircleLayout(obj)) return;
  // Taking a turn advances the thinning counter, so it is done once per call and only after the
  // object has proved drawable.
  if (!TakePointTurn(context)) return;
  try {
    ObjectDrawScope scope(context, obj);
    const QPen pen = MakeSelectionPen(context, 1.0);
    const double r = AsCircle(obj)->radius;
    const double d = SelectionOffset(obj);
    // A circle no larger than the offset has no room for an inner ring: radius 3 with offset 4
    // draws only the outer ring at 7.
    if (r > d) StrokeCircleAt(r - d, pen, CircleCentre(obj), scope);
    StrokeCircleAt(r + d, pen, CircleCentre(obj), scope);
  } catch (const std::bad_alloc&) {
  }
}

void CircleInteriorDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || !HasCircleLayout(obj)) return;
  if (!TakePointTurn(context)) return;
  // A failed allocation gives up the rest of this disc only, and the scope still hands the context
  // back as it was.
  try {
    ObjectDrawScope scope(context, obj);
    const double r = AsCircle(obj)->radius;
    FillCircleAt(r, AreaGObjBrush(obj), CircleCentre(obj), scope);
    // The mark ring goes over the finished fill at the same radius, so half of its 3 pixel width
    // lies outside the disc. It is opaque even when the fill is faded or translucent.
    if ((obj->displayFlags & kDisplayEmphasized) != 0) {
      StrokeCircleAt(r, MakeMarkPen(context), CircleCentre(obj), scope);
    }
  } catch (const std::bad_alloc&) {
  }
}

void CircleInteriorDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || !HasCircleLayout(obj)) return;
  if (!TakePointTurn(context)) return;
  try {
    ObjectDrawScope scope(context, obj);
    QBrush hatch = AreaGObjSelectionBrush::Create(context);
    // Has to precede the fill, since it moves the pattern by setting the brush's transform. In a
    // thinned family it may apply an earlier member's centre instead of this one.
    SetHatchOrigin(scope, CircleCentre(obj), &hatch);
    FillCircleAt(AsCircle(obj)->radius, hatch, CircleCentre(obj), scope);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vel
