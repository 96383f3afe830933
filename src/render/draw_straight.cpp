// Segments, rays and lines: the part inside the view, with arrow heads on
// lines and rays in printed and copied output, and two thin parallels as
// the selected look.
#include <new>

#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "engine/sketch/genus_table.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "render/render_context.h"
#include "render/segment_clip.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

// Points on an edge count as inside, which RayExitPoint needs: the points it tests lie on an edge
// of the rectangle.
bool Inside(QPointF p, const ShortRect& r) {
  return r.left <= p.x() && p.x() <= r.right && r.top <= p.y() && p.y() <= r.bottom;
}

// The line kind's ancestor among the genera (axes, parallels and
// perpendiculars are lines; bisectors are rays).
bool GenusReaches(const GObj* obj, int32_t ancestor) {
  return obj->genus < kFirstCompoundGenus && GenusIsA(obj->genus, ancestor) != 0;
}

// Segments leave early, unclipped and without heads. Lines and rays are first cut to the clip
// rectangle so that the heads sit at the visible ends; the far end goes in first and comes back in
// b. A ray sets one head flag, a line both.
void DrawForOutput(RenderContext* context, const GObj* obj, QPointF nearEnd, QPointF farEnd,
                   const QPen& pen) {
  const double head = LineMetrics(obj->lineWidth).arrowLength;
  const bool line = GenusReaches(obj, kLineKindLine);
  const bool ray = !line && GenusReaches(obj, kLineKindRay);
  if (!line && !ray) {
    DrawArrowLine(nearEnd, farEnd, context, false, false, head, pen);
    return;
  }
  QPointF a;
  QPointF b;
  if (!ClipSegmentToRect(farEnd, nearEnd, context->clipRect, &b, &a)) return;
  DrawArrowLine(a, b, context, true, line, head, pen);
}

}  // namespace

// Finds where the half-line from start through direction leaves rect: it tries the side edge it
// heads for, then the top or bottom one if y misses there. In a rectangle from 0 to 100, start
// (50, 50) and direction (60, 80) give slope 3 and c -100; y at x = 100 is 200, so y becomes 100
// and x 66.7. For distinct points out is written even when the result is false.
bool RayExitPoint(QPointF start, QPointF direction, double slope, const ShortRect& rect,
                  QPointF* out) {
  const double sx = start.x();
  const double sy = start.y();
  const double dx = direction.x();
  const double dy = direction.y();
  if (sx == dx && sy == dy) return false;
  double x;
  double y;
  if (sx == dx) {
    x = sx;
    y = dy < sy ? rect.top : rect.bottom;
  } else if (sy == dy) {
    y = sy;
    x = dx < sx ? rect.left : rect.right;
  } else {
    const double c = sy - slope * sx;
    x = dx < sx ? rect.left : rect.right;
    y = c + slope * x;
    if (y < rect.top || y > rect.bottom) {
      y = dy < sy ? rect.top : rect.bottom;
      // Horizontal directions were handled above, so the slope of the line through both points is
      // not zero here.
      x = (y - c) / slope;
    }
  }
  const QPointF p(x, y);
  if (out != nullptr) *out = p;
  // From a start outside the rectangle the edge point may lie behind the
  // start; the half-line never reaches it.
  const bool ahead = (x - sx) * (dx - sx) + (y - sy) * (dy - sy) >= 0;
  return ahead && Inside(p, rect);
}

// Both ends begin as the defining points and move only where RayExitPoint succeeds. A line through
// (20, 50) and (40, 50) in a view from 0 to 100 gets far end (100, 50) and near end (0, 50); a ray
// keeps its start, a segment both points.
void ClipStraightToView(const GObj* obj, const RenderContext* context, QPointF* farEnd,
                        QPointF* nearEnd) {
  const LineGeometry& line = AsStraight(obj)->line;
  const QPointF p0(line.x0, line.y0);
  const QPointF p1(line.x1, line.y1);
  const ShortRect& rect = context->clipRect;
  *farEnd = p1;
  *nearEnd = p0;
  const int32_t kind = StraightLineKind(obj);
  if (kind == kLineKindSegment) return;
  QPointF exit;
  if (RayExitPoint(p0, p1, line.slope, rect, &exit)) *farEnd = exit;
  if (kind == kLineKindRay) return;
  if (RayExitPoint(p1, p0, line.slope, rect, &exit)) *nearEnd = exit;
}

void StraightDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || !HasStraightLayout(obj)) return;
  // Running out of memory abandons this one object and lets the caller go on.
  try {
    ObjectDrawScope scope(context, obj);
    QPointF farEnd;
    QPointF nearEnd;
    ClipStraightToView(obj, context, &farEnd, &nearEnd);
    const QPen pen = MakeObjectPen(context, obj);
    // Arrow heads of printed lines reach further than the pen.
    const double reach = pen.widthF() / 2 + LineMetrics(obj->lineWidth).arrowLength;
    if (!context->SegmentMayShow(nearEnd, farEnd, reach)) return;
    if (CurrentOutputState().active != 0 && ExportArrows()) {
      DrawForOutput(context, obj, nearEnd, farEnd, pen);
    } else {
      DrawClippedLine(context, nearEnd, farEnd, pen);
    }
  } catch (const std::bad_alloc&) {
  }
}

void StraightDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || !HasStraightLayout(obj)) return;
  try {
    ObjectDrawScope scope(context, obj);
    QPointF farEnd;
    QPointF nearEnd;
    ClipStraightToView(obj, context, &farEnd, &nearEnd);
    // The parallels run beside the line, so the margin of the visibility test is their offset plus
    // one.
    if (!context->SegmentMayShow(nearEnd, farEnd, SelectionOffset(obj) + 1.0)) return;
    DrawDoubleLine(context, nearEnd, farEnd, SelectionOffset(obj), MakeSelectionPen(context, 1.0));
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vel
