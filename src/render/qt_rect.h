#pragma once
// Qt rectangles: the engine's half-open screen rectangle as Qt's, and a
// point's nearest and farthest distances from a rectangle (for culling).
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cmath>

#include "engine/base/geometry_types.h"

namespace vel {

inline QRect ToQRect(const ShortRect& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

inline double NearestDistance(const QRectF& r, QPointF p) {
  const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
  const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
  return std::hypot(dx, dy);
}

inline double FarthestDistance(const QRectF& r, QPointF p) {
  const double dx = std::max(std::fabs(p.x() - r.left()), std::fabs(p.x() - r.right()));
  const double dy = std::max(std::fabs(p.y() - r.top()), std::fabs(p.y() - r.bottom()));
  return std::hypot(dx, dy);
}

}  // namespace vel
