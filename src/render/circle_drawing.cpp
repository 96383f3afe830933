// Rings and discs of any size. A circle much larger than the view is drawn
// as the polyline of the part of it that can be seen: the painter flattens
// a huge ellipse into as many segments as its size asks for, which costs
// seconds, and its fixed-point rasteriser cannot take the coordinates.
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "render/draw_rules.h"
#include "render/qt_rect.h"
#include "render/render_context.h"

namespace vel {
namespace {

// Radii up to this are handed to the painter as ellipses.
constexpr double kDirectRadius = 2048;
// Largest distance of the polyline from the true circle, in pixels.
constexpr double kFlatness = 0.05;
constexpr int32_t kMaxArcSegments = 4096;

struct ViewDisc {
  QRectF rect;  // the clip rectangle grown by the margin
  QPointF centre;
  double radius;  // half its diagonal
};

ViewDisc ViewDiscOf(const RenderContext* context, double margin) {
  const ShortRect& c = context->clipRect;
  QRectF r(c.left, c.top, c.right - c.left, c.bottom - c.top);
  // A context that was given no clip is bounded only by the 16-bit plane.
  if (!(r.width() > 0 && r.height() > 0)) r = QRectF(-32768, -32768, 65536, 65536);
  r.adjust(-margin, -margin, margin, margin);
  return ViewDisc{r, r.center(), std::hypot(r.width(), r.height()) / 2};
}

bool Finite(QPointF p, double radius) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(radius) && radius >= 0;
}

// The part of a large circle that the view disc can see, as a polyline
// whose ends lie outside the view: the angles under which the view disc
// is seen from the centre.
QPainterPath VisibleArc(QPointF centre, double radius, const ViewDisc& view, bool closeInward) {
  const double dx = view.centre.x() - centre.x();
  const double dy = view.centre.y() - centre.y();
  const double d = std::hypot(dx, dy);
  const double mid = std::atan2(dy, dx);
  const double half = std::asin(std::min(1.0, view.radius / d));
  const double step = 2 * std::acos(std::max(-1.0, 1 - kFlatness / radius));
  const auto segments = static_cast<int32_t>(
      std::clamp(std::ceil(2 * half / std::max(step, 1e-12)), 1.0, double{kMaxArcSegments}));
  QPainterPath path;
  for (int32_t i = 0; i <= segments; ++i) {
    const double a = mid - half + 2 * half * i / segments;
    const QPointF p(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  if (closeInward) {
    // Inside every point of the view that the disc covers; the chord
    // between the two inner corners passes outside the view.
    const double inner = radius - 3 * view.radius;
    path.lineTo(centre.x() + inner * std::cos(mid + half),
                centre.y() + inner * std::sin(mid + half));
    path.lineTo(centre.x() + inner * std::cos(mid - half),
                centre.y() + inner * std::sin(mid - half));
    path.closeSubpath();
  }
  return path;
}

bool Large(double radius, const ViewDisc& view) {
  return radius > kDirectRadius && radius > 4 * view.radius;
}

QRectF Square(QPointF centre, double radius) {
  return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

}  // namespace

void StrokeCircleAt(double radius, const QPen& pen, QPointF centre, const ObjectDrawScope& scope) {
  Graphics* g = scope.context->CurrentGraphics();
  if (g == nullptr || !Finite(centre, radius)) return;
  const ViewDisc view = ViewDiscOf(scope.context, pen.widthF() / 2 + 2);
  if (NearestDistance(view.rect, centre) > radius || FarthestDistance(view.rect, centre) < radius) {
    return;  // the ring misses the view
  }
  if (!scope.context->RingMayShow(centre, radius, pen.widthF() / 2)) return;
  if (Large(radius, view)) {
    g->DrawPath(pen, VisibleArc(centre, radius, view, false));
  } else {
    // The painter's ellipse strokes as fast as an ellipse path or a
    // polyline would (measured in the paint benchmark).
    g->DrawEllipse(pen, Square(centre, radius));
  }
}

void FillCircleAt(double radius, const QBrush& brush, QPointF centre,
                  const ObjectDrawScope& scope) {
  Graphics* g = scope.context->CurrentGraphics();
  if (g == nullptr || !Finite(centre, radius)) return;
  const ViewDisc view = ViewDiscOf(scope.context, 2);
  if (NearestDistance(view.rect, centre) > radius) return;
  if (!scope.context->DiscMayShow(centre, radius)) return;
  if (FarthestDistance(view.rect, centre) < radius && Large(radius, view)) {
    // The view lies wholly inside: one rectangle covers it.
    g->FillRectangle(brush, view.rect);
  } else if (Large(radius, view)) {
    g->FillPath(brush, VisibleArc(centre, radius, view, true));
  } else {
    g->FillEllipse(brush, Square(centre, radius));
  }
}

}  // namespace vel
