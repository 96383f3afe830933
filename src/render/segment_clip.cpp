/*
 * Clips a segment by narrowing a range of its parameter t, 0 at p0 and 1 at p1, against the four
 * sides in turn.
 */
#include "render/segment_clip.h"

#include <cmath>

namespace vel {
namespace {

// A positive denominator means entering a side and raises tE; a negative one means leaving and
// lowers tL. From x 0 to 10 against sides 2 and 6, tE becomes 0.2 and tL 0.6, leaving x 2 to 6. At
// zero the segment is parallel to the side, and a positive numerator puts it outside.
bool ClipT(double denominator, double numerator, double* tE, double* tL) {
  if (denominator > 0) {
    const double t = numerator / denominator;
    if (t > *tL) return false;
    if (t > *tE) *tE = t;
  } else if (denominator < 0) {
    const double t = numerator / denominator;
    if (t < *tE) return false;
    if (t < *tL) *tL = t;
  } else if (numerator > 0) {
    return false;
  }
  return true;
}

QPointF Narrow(double x, double y) {
  return QPointF(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace

bool ClipSegmentToRect(QPointF p1, QPointF p0, const ShortRect& rect, QPointF* outP1,
                       QPointF* outP0) {
  const double x0 = p0.x();
  const double y0 = p0.y();
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(p1.x()) ||
      !std::isfinite(p1.y())) {
    return false;
  }
  double tE = 0;
  double tL = 1;
  const double dx = p1.x() - x0;
  const double dy = p1.y() - y0;
  if (dx == 0 && dy == 0) {
    const bool inside = rect.left <= x0 && x0 <= rect.right && rect.top <= y0 && y0 <= rect.bottom;
    if (inside) {
      if (outP1) *outP1 = Narrow(p1.x(), p1.y());
      if (outP0) *outP0 = Narrow(x0, y0);
    }
    return inside;
  }
  if (!ClipT(dx, rect.left - x0, &tE, &tL) || !ClipT(-dx, x0 - rect.right, &tE, &tL) ||
      !ClipT(dy, rect.top - y0, &tE, &tL) || !ClipT(-dy, y0 - rect.bottom, &tE, &tL)) {
    return false;
  }
  double x1 = p1.x();
  double y1 = p1.y();
  // An end that was not cut keeps its own coordinates instead of being recomputed with rounding.
  if (tL < 1) {
    x1 = x0 + tL * dx;
    y1 = y0 + tL * dy;
  }
  double nx0 = x0;
  double ny0 = y0;
  if (tE > 0) {
    nx0 = x0 + tE * dx;
    ny0 = y0 + tE * dy;
  }
  if (outP1) *outP1 = Narrow(x1, y1);
  if (outP0) *outP0 = Narrow(nx0, ny0);
  return true;
}

}  // namespace vel
