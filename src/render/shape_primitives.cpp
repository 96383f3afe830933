/*
 * Draws and fills lines, arrows, ellipses, arcs, polygons and rounded rectangles through the
 * vector form of a context. Each routine fetches the current graphics and draws nothing when there
 * is none. Callers give edges and radians, which are turned into rectangles and degrees on the
 * way. The plain and double lines are first clipped to the context's clipRect, and the polygon
 * routines convert their points into one shared buffer.
 */
#include "render/shape_primitives.h"

#include <QPainterPath>
#include <cmath>
#include <vector>

#include "engine/base/constants.h"
#include "render/colors.h"
#include "render/render_context.h"
#include "render/segment_clip.h"

namespace vel {
namespace {

// 360 × pi, added before dividing so that a negative sweep wraps.
constexpr double kFullTurnTimesPi = 1130.973355292328;

// Null for a null context as well as for one without a surface, so callers need a single test.
Graphics* G(RenderContext* context) {
  return context ? context->CurrentGraphics() : nullptr;
}

// The process-wide conversion buffer of the polygon routines.
std::vector<QPointF>& PointBuffer(int32_t count) {
  // Both point types and all polygon routines share this buffer, so its contents hold only until
  // the next conversion.
  static std::vector<QPointF> buffer;
  buffer.resize(static_cast<size_t>(count));
  return buffer;
}

const double kCos30 = std::cos(kPi / 6);
const double kSin30 = std::sin(kPi / 6);

}  // namespace

// The pen is written even when the width is refused: a negative, infinite or NaN width becomes 1,
// and the status reports the invalid parameter.
int32_t CreateStylePen(uint32_t argb, QPen* out, int32_t kind, double width) {
  if (out == nullptr) return kGpInvalidParameter;
  QPen pen(ArgbToQColor(argb));
  pen.setCosmetic(false);
  int32_t status = kGpOk;
  // Negated so that NaN, which fails every ordered comparison, is refused as well.
  if (!(width >= 0) || !std::isfinite(width)) {
    status = kGpInvalidParameter;
    width = 1;
  }
  pen.setWidthF(width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  if (kind == 0) {
    pen.setStyle(Qt::DotLine);
    // Replaces the flat cap set above, for the dotted kind only.
    pen.setCapStyle(Qt::RoundCap);
  } else if (kind == 1) {
    // Qt measures dashes in pen widths, so a width of 2 gives dashes 12 long with gaps of 8.
    pen.setDashPattern({6.0, 4.0});
  }
  *out = pen;
  return status;
}

QRectF RectFromEdges(double left, double top, double right, double bottom) {
  return QRectF(left, top, right - left, bottom - top);
}

double RadiansToDegrees(double radians) {
  return radians * 180 / kPi;
}

// The sweep runs from start towards increasing angles, and a negative difference gains one full
// turn. From 3π/2 to π/2 the difference is -π, giving (-180π + 360π) / π = 180 degrees. Equal
// angles give 0, not a full turn; a whole circle needs end to be start + 2π.
double SweepDegrees(double start, double end) {
  double difference = end - start;
  if (difference < 0) return (difference * 180 + kFullTurnTimesPi) / kPi;
  return difference * 180 / kPi;
}

// Narrowed through float just as Converted does for arrays, so a point given either way lands on
// the same coordinates.
QPointF PointFFromDouble(const PointD& p) {
  return QPointF(static_cast<float>(p.x), static_cast<float>(p.y));
}

void DrawClippedLine(RenderContext* context, QPointF p, QPointF q, const QPen& pen) {
  Graphics* g = G(context);
  if (g == nullptr) return;
  QPointF a;
  QPointF b;
  // The clipper takes the far end first, for input and output alike; a is therefore the clipped p
  // and b the clipped q.
  if (!ClipSegmentToRect(q, p, context->clipRect, &b, &a)) return;
  g->DrawLine(pen, a, b);
}

// The shaft and the heads go into one path and are stroked by a single call. Unlike
// DrawClippedLine, this does not clip to clipRect, so the ends must already be of drawable size.
void DrawArrowLine(QPointF p1, QPointF p2, RenderContext* context, bool headAtP2, bool headAtP1,
                   double headSize, const QPen& pen) {
  Graphics* g = G(context);
  if (g == nullptr) return;
  QPainterPath path;
  path.moveTo(p1);
  path.lineTo(p2);
  // Each barb is headSize long and lies 30 degrees off the shaft. For size 10 its outer end is
  // 8.66 back along the line and 5 to the side.
  auto addHead = [&](QPointF end, QPointF other) {
    const double dx = other.x() - end.x();
    const double dy = other.y() - end.y();
    const double length = std::hypot(dx, dy);
    // Coinciding ends give no direction to point in, so the head is left out; the test also stops
    // NaN.
    if (!(length > 0)) return;
    const QPointF u(dx / length, dy / length);
    const QPointF back = u * (headSize * kCos30);
    const QPointF perp = QPointF(-u.y(), u.x()) * (headSize * kSin30);
    path.moveTo(end + perp + back);
    path.lineTo(end);
    path.lineTo(end - perp + back);
  };
  if (headAtP2) addHead(p2, p1);
  if (headAtP1) addHead(p1, p2);
  g->DrawPath(pen, path);
}

// Each line lies offset away from the centre line, so the two are 2 * offset apart. For (0,0) to
// (10,0) and offset 2 they run at y = 2 and y = -2.
void DrawDoubleLine(RenderContext* context, QPointF p, QPointF q, double offset, const QPen& pen) {
  Graphics* g = G(context);
  if (g == nullptr) return;
  QPointF a;
  QPointF b;
  // The centre line is clipped before it is shifted, so the parallels can reach up to offset
  // beyond clipRect.
  if (!ClipSegmentToRect(q, p, context->clipRect, &b, &a)) return;
  const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
  // A segment that only touches a corner of clipRect is clipped to a single point, which has no
  // normal to shift along.
  if (!(length > 0)) return;
  const QPointF u((b.x() - a.x()) / length, (b.y() - a.y()) / length);
  const QPointF n = QPointF(-u.y(), u.x()) * offset;
  g->DrawLine(pen, a + n, b + n);
  g->DrawLine(pen, a - n, b - n);
}

void DrawEllipseRect(RenderContext* context, double left, double top, double right, double bottom,
                     const QPen& pen) {
  if (Graphics* g = G(context)) g->DrawEllipse(pen, RectFromEdges(left, top, right, bottom));
}

void FillEllipseRect(RenderContext* context, double left, double top, double right, double bottom,
                     const QBrush& brush) {
  if (Graphics* g = G(context)) g->FillEllipse(brush, RectFromEdges(left, top, right, bottom));
}

void DrawRectF(RenderContext* context, float left, float top, float right, float bottom,
               const QPen& pen) {
  if (Graphics* g = G(context)) g->DrawRectangle(pen, RectFromEdges(left, top, right, bottom));
}

void FillRectF(RenderContext* context, float left, float top, float right, float bottom,
               const QBrush& brush) {
  if (Graphics* g = G(context)) g->FillRectangle(brush, RectFromEdges(left, top, right, bottom));
}

// start and end are radians. The arc goes from start through increasing angles to end, so swapping
// them draws the complementary part of the ellipse.
void DrawArcRect(RenderContext* context, double left, double top, double right, double bottom,
                 double start, double end, const QPen& pen) {
  if (Graphics* g = G(context)) {
    g->DrawArc(pen, RectFromEdges(left, top, right, bottom), RadiansToDegrees(start),
               SweepDegrees(start, end));
  }
}

void DrawPieRect(RenderContext* context, double left, double top, double right, double bottom,
                 double start, double end, const QPen& pen) {
  if (Graphics* g = G(context)) {
    g->DrawPie(pen, RectFromEdges(left, top, right, bottom), RadiansToDegrees(start),
               SweepDegrees(start, end));
  }
}

void FillPieRect(RenderContext* context, double left, double top, double right, double bottom,
                 double start, double end, const QBrush& brush) {
  if (Graphics* g = G(context)) {
    g->FillPie(brush, RectFromEdges(left, top, right, bottom), RadiansToDegrees(start),
               SweepDegrees(start, end));
  }
}

namespace {

QPainterPath ChordPath(double left, double top, double right, double bottom, double start,
                       double end) {
  QPainterPath path;
  Graphics::AddArc(&path, RectFromEdges(left, top, right, bottom), RadiansToDegrees(start),
                   SweepDegrees(start, end), true);
  // Closing adds the straight side from the arc's end back to its start, which makes the chord.
  path.closeSubpath();
  return path;
}

}  // namespace

void DrawChordRect(RenderContext* context, double left, double top, double right, double bottom,
                   double start, double end, const QPen& pen) {
  if (Graphics* g = G(context)) g->DrawPath(pen, ChordPath(left, top, right, bottom, start, end));
}

void FillChordRect(RenderContext* context, double left, double top, double right, double bottom,
                   double start, double end, const QBrush& brush) {
  if (Graphics* g = G(context)) g->FillPath(brush, ChordPath(left, top, right, bottom, start, end));
}

// The circle becomes its bounding box: centre (50,40) with radius 10 gives edges 40, 30, 60 and
// 50.
void DrawCircularArc(const QPen& pen, double radius, double start, double end, QPointF centre,
                     RenderContext* context) {
  DrawArcRect(context, centre.x() - radius, centre.y() - radius, centre.x() + radius,
              centre.y() + radius, start, end, pen);
}

void DrawCircularPie(const QPen& pen, double radius, double start, double end, QPointF centre,
                     RenderContext* context) {
  DrawPieRect(context, centre.x() - radius, centre.y() - radius, centre.x() + radius,
              centre.y() + radius, start, end, pen);
}

void FillCircularPie(const QBrush& brush, double radius, double start, double end, QPointF centre,
                     RenderContext* context) {
  FillPieRect(context, centre.x() - radius, centre.y() - radius, centre.x() + radius,
              centre.y() + radius, start, end, brush);
}

void DrawRoundedRect(RenderContext* context, double left, double top, double right, double bottom,
                     double diameter, const QPen& pen, const QBrush* brush) {
  Graphics* g = G(context);
  if (g == nullptr) return;
  const QRectF rect = RectFromEdges(left, top, right, bottom);
  // Corners are rounded only when both sides are longer than twice the diameter. With diameter 10,
  // a width of 20 still gives a plain rectangle, while 21 by 21 is rounded.
  if (diameter == 0 || right - left <= 2 * diameter || 2 * diameter >= bottom - top) {
    if (brush != nullptr) g->FillRectangle(*brush, rect);
    g->DrawRectangle(pen, rect);
    return;
  }
  QPainterPath path;
  const double d = diameter;
  // Each corner arc fills a d by d box, so the corner radius is half the diameter. The order is
  // top left, top right, bottom right, bottom left; another order would make the outline cross
  // itself.
  Graphics::AddArc(&path, QRectF(left, top, d, d), 180, 90, true);
  Graphics::AddArc(&path, QRectF(right - d, top, d, d), 270, 90, false);
  Graphics::AddArc(&path, QRectF(right - d, bottom - d, d, d), 0, 90, false);
  Graphics::AddArc(&path, QRectF(left, bottom - d, d, d), 90, 90, false);
  path.closeSubpath();
  // Filled before stroking, so the fill does not cover the inner half of the outline.
  if (brush != nullptr) g->FillPath(*brush, path);
  g->DrawPath(pen, path);
}

namespace {

template <typename P>
std::vector<QPointF>* Converted(const P* points, int32_t count) {
  // Null points, an empty count or more than 16777216 points give null, and the callers then draw
  // nothing.
  if (points == nullptr || count <= 0 || count > (1 << 24)) return nullptr;
  std::vector<QPointF>& buffer = PointBuffer(count);
  for (int32_t i = 0; i < count; ++i) {
    buffer[static_cast<size_t>(i)] =
        QPointF(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
  }
  return &buffer;
}

}  // namespace

// The converted points are drawn at once, before another call can overwrite the shared buffer; the
// other polygon routines and the polyline do likewise.
void DrawPolygonD(const PointD* points, int32_t count, RenderContext* context, const QPen& pen) {
  Graphics* g = G(context);
  auto* b = Converted(points, count);
  if (g && b) g->DrawPolygon(pen, b->data(), count);
}

void DrawPolygonS(const ScreenPoint* points, int32_t count, RenderContext* context,
                  const QPen& pen) {
  Graphics* g = G(context);
  auto* b = Converted(points, count);
  if (g && b) g->DrawPolygon(pen, b->data(), count);
}

void FillPolygonD(const PointD* points, int32_t count, RenderContext* context,
                  const QBrush& brush) {
  Graphics* g = G(context);
  auto* b = Converted(points, count);
  if (g && b) g->FillPolygon(brush, b->data(), count);
}

void FillPolygonS(const ScreenPoint* points, int32_t count, RenderContext* context,
                  const QBrush& brush) {
  Graphics* g = G(context);
  auto* b = Converted(points, count);
  if (g && b) g->FillPolygon(brush, b->data(), count);
}

// Reads exactly four points, which the caller must supply in order around the outline.
void FillQuad(const PointD* points, RenderContext* context, const QBrush& brush) {
  FillPolygonD(points, 4, context, brush);
}

void DrawPolylineD(const PointD* points, int32_t count, RenderContext* context, const QPen& pen) {
  Graphics* g = G(context);
  auto* b = Converted(points, count);
  if (g && b) g->DrawLines(pen, b->data(), count);
}

}  // namespace vel
