// Arcs and arc interiors: an arc in the object's pen (a straight arc as its
// segment), sectors as pies and arc segments as chords, and as the selected
// look arcs on either side of the arc or a hatch over the interior.
#include <cstring>
#include <new>

#include "constructions/arc.h"
#include "engine/sketch/class_table.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "render/render_context.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

QPointF ArcCentre(const Arc* a) {
  return QPointF(a->cx, a->cy);
}

// An offset of 0 traces the arc itself, while DrawSelection passes -d and then d for the
// parallels. A curved arc is shifted by changing its radius only, so centre and angles stay the
// same.
void ArcOutlineAtOffset(double offset, const ObjectDrawScope& scope, const Arc* a,
                        const QPen& pen) {
  // A straight arc has no circle to offset. DrawScaled maps its centre, radius and start angle
  // fields as two points, so none of them may be used as a circle here.
  if (a->IsStraight()) {
    const QPointF p0(a->first.x, a->first.y);
    const QPointF p1(a->second.x, a->second.y);
    if (offset == 0) {
      DrawClippedLine(scope.context, p0, p1, pen);
    } else {
      DrawDoubleLine(scope.context, p0, p1, offset, pen);
    }
    return;
  }
  // The inner parallel of a small arc vanishes instead of turning inside out: radius 3 with offset
  // -4 gives -1 and draws nothing, while offset 4 still draws at radius 7.
  if (a->radius + offset > 0) {
    DrawCircularArc(pen, a->radius + offset, a->startAngle, a->endAngle, ArcCentre(a),
                    scope.context);
  }
}

// The shape is given by the box of its full circle plus the two angles: centre (50, 40) with
// radius 10 gives 40..60 by 30..50. Callers must have ruled out straight arcs, whose fields would
// give a meaningless box.
void FillArcInterior(const GObj* obj, const QBrush& brush, const ObjectDrawScope& scope) {
  const Arc* a = AsArc(obj);
  const double l = a->cx - a->radius;
  const double t = a->cy - a->radius;
  const double r = a->cx + a->radius;
  const double b = a->cy + a->radius;
  if (IsSector(obj)) {
    FillPieRect(scope.context, l, t, r, b, a->startAngle, a->endAngle, brush);
  } else {
    FillChordRect(scope.context, l, t, r, b, a->startAngle, a->endAngle, brush);
  }
}

void OutlineArcInterior(const GObj* obj, const QPen& pen, const ObjectDrawScope& scope) {
  const Arc* a = AsArc(obj);
  const double l = a->cx - a->radius;
  const double t = a->cy - a->radius;
  const double r = a->cx + a->radius;
  const double b = a->cy + a->radius;
  if (IsSector(obj)) {
    DrawPieRect(scope.context, l, t, r, b, a->startAngle, a->endAngle, pen);
  } else {
    DrawChordRect(scope.context, l, t, r, b, a->startAngle, a->endAngle, pen);
  }
}

// Must pass before AsArc is used on the object. It also comes before TakePointTurn in the callers,
// so that an object that cannot be drawn does not use up a turn of a thinned family.
bool Drawable(RenderContext* context, GObj* obj) {
  return context != nullptr && obj != nullptr && HasArcLayout(obj);
}

}  // namespace

void ArcDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (!Drawable(context, obj)) return;
  if (!TakePointTurn(context)) return;
  // Running out of memory loses this object or the rest of it, not the whole pass. The scope is
  // unwound before the handler runs, so the context has its earlier mode and state back.
  try {
    ObjectDrawScope scope(context, obj);
    ArcOutlineAtOffset(0, scope, AsArc(obj), MakeObjectPen(context, obj));
  } catch (const std::bad_alloc&) {
  }
}

void ArcDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (!Drawable(context, obj)) return;
  if (!TakePointTurn(context)) return;
  try {
    ObjectDrawScope scope(context, obj);
    const QPen pen = MakeSelectionPen(context, 1.0);
    const double d = SelectionOffset(obj);
    ArcOutlineAtOffset(-d, scope, AsArc(obj), pen);
    ArcOutlineAtOffset(d, scope, AsArc(obj), pen);
  } catch (const std::bad_alloc&) {
  }
}

void ArcInteriorDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  // A straight arc encloses no area, so it is left out before it can take a turn.
  if (!Drawable(context, obj) || AsArc(obj)->IsStraight()) return;
  if (!TakePointTurn(context)) return;
  try {
    ObjectDrawScope scope(context, obj);
    FillArcInterior(obj, AreaGObjBrush(obj), scope);
    // The mark outline comes after the fill so that it lies on top of it.
    if ((obj->displayFlags & kDisplayEmphasized) != 0) {
      OutlineArcInterior(obj, MakeMarkPen(context), scope);
    }
  } catch (const std::bad_alloc&) {
  }
}

void ArcInteriorDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (!Drawable(context, obj) || AsArc(obj)->IsStraight()) return;
  if (!TakePointTurn(context)) return;
  try {
    ObjectDrawScope scope(context, obj);
    QBrush hatch = AreaGObjSelectionBrush::Create(context);
    // The anchor is written into the brush's transform, so it has to be set before the brush is
    // used for filling.
    SetHatchOrigin(scope, ArcCentre(AsArc(obj)), &hatch);
    FillArcInterior(obj, hatch, scope);
  } catch (const std::bad_alloc&) {
  }
}

void ArcDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord* /*output*/) {
  if (dc == nullptr || !HasArcLayout(obj)) return;
  Arc* a = AsArc(obj);
  const OutputState& state = CurrentOutputState();
  const double scale = state.scale;
  const double ox = state.offsetX;
  const double oy = state.offsetY;
  // Only the class data changes; the header stays as it is.
  unsigned char saved[sizeof(Arc) - sizeof(GObj)];
  std::memcpy(saved, reinterpret_cast<unsigned char*>(a) + sizeof(GObj), sizeof saved);
  const int32_t defined = obj->defined;
  // With scale 2 and offset (10, 20), a straight arc's radius field of 7 is an x coordinate and
  // becomes (7 + 10) * 2 = 34. A curved arc's radius of 7 is a length and becomes 14. Its angles
  // stay, as an equal scale on both axes does not alter them.
  if (a->IsStraight()) {
    a->cx = (a->cx + ox) * scale;
    a->cy = (a->cy + oy) * scale;
    a->radius = (a->radius + ox) * scale;
    a->startAngle = (a->startAngle + oy) * scale;
  } else {
    a->cx = (a->cx + ox) * scale;
    a->cy = (a->cy + oy) * scale;
    a->radius *= scale;
  }
  // The derived fields have to match the mapped ones before drawing. The defined flag is read
  // again afterwards and put back at the end, because it lies in the header and outside the saved
  // bytes.
  Arc::UpdateScreenGeometry(obj, true);
  const GObjClass* cls = GetClass(obj->classIndex);
  // Drawing goes through the class table, so a class that shares this routine keeps the look of
  // its own Draw slot.
  if (obj->defined != 0 && cls != nullptr && cls->Draw != nullptr) cls->Draw(dc, obj);
  std::memcpy(reinterpret_cast<unsigned char*>(a) + sizeof(GObj), saved, sizeof saved);
  obj->defined = defined;
}

}  // namespace vel
