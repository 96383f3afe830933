// Polygons, angle markers and tick marks: a filled polygon with its
// optional outline and its hatched selected look; the concentric arcs or
// squares of a marker; the strokes or chevrons of a tick mark.
#include <QPainterPath>
#include <cmath>
#include <new>
#include <vector>

#include "constructions/angle_marker.h"
#include "constructions/polygon.h"
#include "constructions/tick_mark.h"
#include "engine/geometry/screen_tests.h"
#include "render/angle_marks.h"
#include "render/draw_rules.h"
#include "render/graphics.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "render/render_context.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

// Runs the Draw slot of the object's class. The DrawScaled methods call it after swapping device
// geometry into the object, so the ordinary Draw code serves output too. An object whose class or
// Draw slot is null is skipped silently.
void DrawMarkedObject(DrawContext* dc, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->Draw != nullptr) cls->Draw(dc, obj);
}

// Factor for pen widths: 1.0 while output is inactive, even if a scale is still stored, and also
// when the stored scale is not positive.
double OutputScaleNow() {
  const OutputState& output = CurrentOutputState();
  return output.active != 0 && output.scale > 0 ? output.scale : 1.0;
}

// Adds the offset before scaling, so offsets count in sketch units: x = 5 with offset 10 and scale
// 2 lands at 30. It does not look at whether output is active.
PointD MapToOutput(PointD p) {
  const OutputState& state = CurrentOutputState();
  return PointD{(p.x + state.offsetX) * state.scale, (p.y + state.offsetY) * state.scale};
}

// The marks of a marker; colour null draws the selected look.
void DrawMarkerMarks(RenderContext* context, GObj* obj, const ColorRef* colour) {
  const AngleMarker* m = AsAngleMarker(obj);
  // A marker with no sweep or no arcs has nothing to draw; past this point the sign of the sweep
  // is a valid direction.
  if (m->sweep == 0.0 || m->arcCount <= 0) return;
  const double penWidth = ObjectPenWidth(obj) * OutputScaleNow();
  // Bit 0 of the flags asks for a head on the mark, but an emphasized marker is drawn without one.
  const bool tick = (m->flags & 1) != 0 && (obj->displayFlags & kDisplayEmphasized) == 0;
  const int32_t direction = m->sweep > 0.0 ? 1 : -1;
  const QPointF centre(m->vertex.x, m->vertex.y);
  if (!m->rightAngle) {
    for (int32_t i = 0; i < m->arcCount; ++i) {
      // Radii grow evenly: firstRadius 20, spacing 5 and three arcs give 20, 25 and 30. Only the
      // last, outermost arc gets the head, pointing the way the sweep turns.
      const double radius = m->firstRadius + i * m->spacing;
      const int32_t head = tick && i == m->arcCount - 1 ? direction : 0;
      DrawArcObject(context, centre, head, penWidth, i == 0 ? obj->opacity : 0.0, colour,
                    obj->displayFlags, radius, m->startAngle, m->endAngle);
    }
    return;
  }
  RightAngleMarkParams params;
  params.penWidth = penWidth;
  params.colour = colour != nullptr ? *colour : context->highlight;
  params.flags = obj->displayFlags;
  const PointD v = m->vertex;
  const PointD u1{std::cos(m->startAngle), std::sin(m->startAngle)};
  const PointD u3{std::cos(m->endAngle), std::sin(m->endAngle)};
  // firstRadius is the diagonal of the first square, so its side is the radius divided by the
  // square root of 2: radius 20 gives a side of about 14.14 and an outer corner 20 away from the
  // vertex. Later squares add the spacing to the side, not to the diagonal.
  double l = m->firstRadius * 0.7071067811865475;
  for (int32_t i = 0; i < m->arcCount; ++i) {
    if (i > 0) l += m->spacing;
    const PointD p1{v.x + l * u1.x, v.y + l * u1.y};
    const PointD p3{v.x + l * u3.x, v.y + l * u3.y};
    // The far corner is p1 + p3 - v, which completes the parallelogram. With v at (0,0), unit
    // directions along x and y and l = 10, the corners run (0,0), (10,0), (10,10), (0,10).
    const PointD points[4] = {v, p1, PointD{p1.x + p3.x - v.x, p1.y + p3.y - v.y}, p3};
    params.opacity = i == 0 ? obj->opacity : 0.0;
    params.headDirection = tick && i == m->arcCount - 1 ? direction : 0;
    DrawRightAngleMark(params, points, context);
  }
}

QPointF Q(PointD p) {
  return QPointF(p.x, p.y);
}

}  // namespace

// Paints in layers: fill, then the optional outline, then the emphasis line on top. Nothing is
// drawn for a foreign context, a wrong layout or when TakePointTurn refuses. Running out of memory
// abandons the rest of the drawing without passing the exception to the caller.
void PolygonDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || !HasPolygonLayout(obj)) return;
  if (!TakePointTurn(context)) return;
  try {
    ObjectDrawScope scope(context, obj);
    const Polygon* p = AsPolygon(obj);
    // The fill has to come first, since it would otherwise cover the inner half of lines that run
    // along the edges.
    FillPolygonD(p->vertices, p->vertexCount, context, AreaGObjBrush(obj));
    if ((obj->styleFlags & kStyleOutlined) != 0) {
      DrawPolygonD(p->vertices, p->vertexCount, context, MakeInteriorOutlinePen(obj));
    }
    if ((obj->displayFlags & kDisplayEmphasized) != 0) {
      DrawPolygonD(p->vertices, p->vertexCount, context, MakeMarkPen(context));
    }
  } catch (const std::bad_alloc&) {
  }
}

void PolygonDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || !HasPolygonLayout(obj)) return;
  if (!TakePointTurn(context)) return;
  try {
    ObjectDrawScope scope(context, obj);
    const Polygon* p = AsPolygon(obj);
    // The hatch origin below reads vertex 0, so an empty polygon must leave here.
    if (p->vertexCount == 0) return;
    QBrush hatch = AreaGObjSelectionBrush::Create(context);
    // Anchoring the hatch at the first vertex ties the pattern to the polygon instead of to the
    // surface.
    SetHatchOrigin(scope, Q(p->vertices[0]), &hatch);
    FillPolygonD(p->vertices, p->vertexCount, context, hatch);
  } catch (const std::bad_alloc&) {
  }
}

// Draws at output size by overwriting the vertices in place, running the normal Draw and putting
// the sketch values back. Code called from Draw therefore sees device coordinates in the object
// for the duration of the call.
void PolygonDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord*) {
  if (dc == nullptr || !HasPolygonLayout(obj)) return;
  Polygon* p = AsPolygon(obj);
  try {
    // Copied before any vertex changes, so a failed allocation here leaves the polygon as it was.
    const std::vector<PointD> saved(p->vertices, p->vertices + p->vertexCount);
    const int32_t defined = obj->defined;
    const ShortRect rect = obj->screenRect;
    for (int32_t i = 0; i < p->vertexCount; ++i) p->vertices[i] = MapToOutput(saved[i]);
    Polygon::RefreshScreenCopies(obj);
    DrawMarkedObject(dc, obj);
    std::copy(saved.begin(), saved.end(), p->vertices);
    // The second refresh rebuilds the screen copies from the restored vertices. The defined flag
    // and screen rectangle are put back after it, so that nothing the refresh writes to them
    // remains.
    Polygon::RefreshScreenCopies(obj);
    obj->defined = defined;
    obj->screenRect = rect;
  } catch (const std::bad_alloc&) {
  }
}

void AngleMarkerDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || !HasAngleMarkerLayout(obj)) return;
  try {
    ObjectDrawScope scope(context, obj);
    const ColorRef colour = obj->color;
    // A non-null colour selects the normal look; DrawSelection passes null and gets the context's
    // highlight for the squares.
    DrawMarkerMarks(context, obj, &colour);
  } catch (const std::bad_alloc&) {
  }
}

void AngleMarkerDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || !HasAngleMarkerLayout(obj)) return;
  try {
    ObjectDrawScope scope(context, obj);
    DrawMarkerMarks(context, obj, nullptr);
  } catch (const std::bad_alloc&) {
  }
}

// Swaps in the scaled vertex, radius and spacing, draws, and restores them. The angles stay as
// they are, because a shift and a uniform scale do not change them. The pen width is left alone
// too: DrawMarkerMarks scales it itself.
void AngleMarkerDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord*) {
  if (dc == nullptr || !HasAngleMarkerLayout(obj)) return;
  AngleMarker* m = AsAngleMarker(obj);
  const PointD vertex = m->vertex;
  const double firstRadius = m->firstRadius;
  const double spacing = m->spacing;
  const double scale = CurrentOutputState().scale;
  m->vertex = MapToOutput(vertex);
  m->firstRadius = firstRadius * scale;
  m->spacing = spacing * scale;
  DrawMarkedObject(dc, obj);
  m->vertex = vertex;
  m->firstRadius = firstRadius;
  m->spacing = spacing;
}

// Repeats one mark n times along the axis vector (a, b). Styles 1 to 3 are chevrons collected in a
// single path; any other style gives plain strokes across the axis.
void TickMarkDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || !HasTickMarkLayout(obj)) return;
  Graphics* g = context->CurrentGraphics();
  try {
    ObjectDrawScope scope(context, obj);
    const TickMark* t = AsTickMark(obj);
    const QPen pen = MakeObjectPen(context, obj);
    const double a = t->axis.x;
    const double b = t->axis.y;
    const int32_t n = t->data.count;
    const int32_t kind = t->data.style;
    const bool chevrons = kind >= 1 && kind <= 3;
    // A chevron reaches one full axis length back from its apex. The closed styles 2 and 3 step by
    // that length, so neighbours touch without overlapping; the rest step by half of it.
    const double stepFactor = kind == 2 || kind == 3 ? 1.0 : 0.5;
    const QPointF s(a * stepFactor, b * stepFactor);
    const QPointF first = Q(t->centre) - (n / 2.0) * s;
    if (!chevrons) {
      // (b, -a) is the axis turned by a right angle. Axis (10, 0) gives half = (0, -7.5), a stroke
      // 15 long.
      const QPointF half(0.75 * b, -0.75 * a);
      for (int32_t i = 0; i < n; ++i) {
        const QPointF p = first + i * s;
        DrawClippedLine(context, p - half, p + half, pen);
      }
      return;
    }
    // Only the path drawing needs the graphics object; the strokes above go through the context,
    // which is why this test comes so late.
    if (g == nullptr) return;
    QPainterPath path;
    for (int32_t i = 0; i < n; ++i) {
      // For the closed styles the half-axis shift centres the row: axis (10, 0) and n = 3 put the
      // apexes at -10, 0 and 10 from the centre.
      const QPointF apex = first + QPointF(a / 2, b / 2) + i * s;
      // The arms lean back at 45 degrees on either side of the axis: with axis (10, 0) they end at
      // (-10, 10) and (-10, -10) from the apex.
      path.moveTo(apex + QPointF(-a - b, a - b));
      path.lineTo(apex);
      path.lineTo(apex + QPointF(b - a, -a - b));
      if (kind != 1) path.closeSubpath();
    }
    // Style 2 looks hollow: it is filled with the background colour, so a line beneath does not
    // show through at full opacity. Style 3 takes the object's own fill.
    if (kind == 2) {
      const float alpha = DisplayAlphaFactor(obj->genus, obj->displayFlags) * obj->opacity;
      g->FillPath(QBrush(ArgbToQColor(MakeArgbColor(context->background, alpha))), path);
    } else if (kind == 3) {
      g->FillPath(QBrush(ArgbToQColor(ObjectFillArgb(obj))), path);
    }
    // Stroked after the fill so that the outline keeps its full width.
    g->DrawPath(pen, path);
  } catch (const std::bad_alloc&) {
  }
}

// Draws a translucent highlighted box around the mark, then the mark itself on top in its normal
// look. The inner block closes its draw scope before Draw opens another for the same object.
void TickMarkDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || !HasTickMarkLayout(obj)) return;
  try {
    {
      ObjectDrawScope scope(context, obj);
      const TickMark* t = AsTickMark(obj);
      PointD box[4];
      for (int32_t i = 0; i < 4; ++i) box[i] = PointD{double(t->quad[i].x), double(t->quad[i].y)};
      QPen pen;
      CreateStylePen(MakeArgbColor(context->highlight, 1.0), &pen, 2, 0.5);
      // Keeps the colour's low 24 bits and replaces the alpha byte by 63 of 255, about a quarter
      // opaque.
      const uint32_t translucent =
          (MakeArgbColor(context->highlight, 1.0) & 0xFFFFFFu) | (63u << 24);
      FillPolygonD(box, 4, context, QBrush(ArgbToQColor(translucent)));
      DrawPolygonD(box, 4, context, pen);
    }
    Draw(dc, obj);
  } catch (const std::bad_alloc&) {
  }
}

// The centre is a point and takes offset and scale; the axis is a vector and takes the scale only.
// The rounded screen centre is saved and restored as well, so it keeps matching the sketch centre.
void TickMarkDrawing::DrawScaled(DrawContext* dc, GObj* obj, OutputRecord*) {
  if (dc == nullptr || !HasTickMarkLayout(obj)) return;
  TickMark* t = AsTickMark(obj);
  const PointD centre = t->centre;
  const PointD axis = t->axis;
  const ScreenPoint screenCentre = t->screenCentre;
  const double scale = CurrentOutputState().scale;
  t->centre = MapToOutput(centre);
  t->screenCentre = ToScreenPoint(t->centre);
  t->axis = PointD{axis.x * scale, axis.y * scale};
  DrawMarkedObject(dc, obj);
  t->centre = centre;
  t->axis = axis;
  t->screenCentre = screenCentre;
}

}  // namespace vel
