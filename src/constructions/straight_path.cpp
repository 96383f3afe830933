// The segment, ray, line and axis rows of the path table: the parameter t is
// affine along the defining points, point(t) = p0 + t * (p1 - p0).
#include <cmath>
#include <limits>

#include "constructions/class_access.h"
#include "constructions/straight.h"
#include "engine/geometry/screen_tests.h"
#include "engine/objects/shared_slots.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Counts only draws outside the middle band; SegmentRandomPoints does not charge the others
// against it.
constexpr int32_t kSegmentTriesInView = 15;
constexpr int32_t kRandomDraws = 4;
// Straights shorter than this while a tool places them get a narrow range,
// so that a new point lands near them.
constexpr double kShortDefiningVector = 28.0;

// Reads the line record without a check, so the caller must have passed HasStraightLayout first.
// With t = 0 it answers the first defining point, and values outside 0..1 run on past the two
// points.
PointD PointAt(const GObj* path, double t) {
  const LineGeometry& line = AsStraight(path)->line;
  return PointD{line.x0 + t * line.dx, line.y0 + t * line.dy};
}

// Without the straight layout the point is left unwritten. A huge t can overflow the coordinates;
// the point is then written all the same but reported as undefined.
void StraightPointAtParameter(const Sketch&, GObj* path, double t, PointD* point,
                              int32_t* defined) {
  if (!HasStraightLayout(path)) {
    *defined = 0;
    return;
  }
  *point = PointAt(path, t);
  *defined = std::isfinite(point->x) && std::isfinite(point->y) ? 1 : 0;
}

bool InRect(const ShortRect& rect, PointD p) {
  const ScreenPoint s = ToScreenPoint(p);
  return ShortRect::ContainsPoint(rect, s.x, s.y);
}

// Each output is optional. RayClampParameter, for one, asks for the parameter alone.
void Report(GObj* path, double t, uint32_t* stored, double* parameter, PointD* point) {
  if (stored != nullptr) StoreParameterDouble(stored, t);
  if (parameter != nullptr) *parameter = t;
  if (point != nullptr) *point = PointAt(path, t);
}

// Picks a parameter for a new point on a segment. Without a wish for visibility, or on an
// undefined path, one draw over the whole 0..1 is taken as it comes. Otherwise the draw keeps away
// from both ends and the middle, and is repeated until the point falls in view or the tries run
// out.
void SegmentRandomPoints(Sketch& sketch, GObj* path, int32_t preferVisible,
                         const ShortRect* visible, uint32_t* stored, double* parameter,
                         PointD* point) {
  if (!HasStraightLayout(path)) return;
  if (!preferVisible || !path->defined) {
    Report(path, NextRandom15() / 32767.0, stored, parameter, point);
    return;
  }
  // The overlap test below reads screenRect, which may have been held back, so it is brought up to
  // date first.
  EnsureScreenGeometry(sketch);
  const bool inView = visible != nullptr && ShortRect::Overlaps(*visible, path->screenRect);
  const int32_t tries = inView ? kSegmentTriesInView : 1;
  double t = 0.5;
  // The counter moves only after the middle band has been ruled out. When the tries run out the
  // last t is kept, although its point lies out of view.
  for (int32_t i = 0; i < tries;) {
    // Maps a draw of 0 to 0.1 and one of 32767 to 0.9, which keeps the point off the endpoints.
    t = NextRandom15() * 0.8 / 32767.0 + 0.1;
    // The middle of a segment is where its midpoint would go.
    if (t > 0.4 && t < 0.6) continue;
    ++i;
    if (inView && InRect(*visible, PointAt(path, t))) break;
  }
  Report(path, t, stored, parameter, point);
}

void StraightParameterRange(const Sketch& sketch, GObj* path, const ShortRect* visible, double* low,
                            double* high);

// Draws evenly from the interval that StraightParameterRange answers, so a point on a long line
// lands in the part on show. It serves rays, lines and axes, and RayClampParameter uses it to
// replace a parameter.
void OpenRandomPoints(Sketch& sketch, GObj* path, int32_t preferVisible, const ShortRect* visible,
                      uint32_t* stored, double* parameter, PointD* point) {
  if (!HasStraightLayout(path)) return;
  double a = 0.0;
  double b = 1.0;
  StraightParameterRange(sketch, path, visible, &a, &b);
  const LineGeometry& line = AsStraight(path)->line;
  if (preferVisible && visible != nullptr && IsUnderConstruction(sketch, path) && path->defined &&
      std::fabs(line.dx) < kShortDefiningVector && std::fabs(line.dy) < kShortDefiningVector) {
    // A range of -50..60 becomes -1..2. One that lies wholly beyond the defining points, such as
    // 5..9, stays as it is, since narrowing it would move the point out of view.
    if (a < -1.0 && b > 1.0) a = -1.0;
    if (b > 2.0 && a <= 0.0) b = 2.0;
  }
  double t = a + (b - a) * NextRandom15() / 32767.0;
  // Away from the defining points, where the new point would hide them.
  for (int32_t draw = 1;
       preferVisible && draw < kRandomDraws && (std::fabs(t) < 0.1 || std::fabs(t - 1.0) < 0.1);
       ++draw) {
    t = a + (b - a) * NextRandom15() / 32767.0;
  }
  Report(path, t, stored, parameter, point);
}

// ProjectPoint clamps to the object's extent, so the foot and the parameter handed out belong
// together even for a p beyond the end of a segment.
void StraightNearestPoint(const Sketch&, GObj* path, PointD p, PointD* nearest, double* parameter,
                          uint32_t* stored) {
  if (!HasStraightLayout(path)) return;
  PointD foot{};
  const double t = Straight::ProjectPoint(path, p, &foot);
  if (nearest != nullptr) *nearest = foot;
  if (parameter != nullptr) *parameter = t;
  if (stored != nullptr) StoreParameterDouble(stored, t);
}

// Segments answer 0..1 whatever is visible. The others answer their part inside the rectangle;
// with no rectangle, or nothing inside it, a ray gets 0..2 and a line or axis -1..2, so callers
// have a finite interval to draw from.
void StraightParameterRange(const Sketch&, GObj* path, const ShortRect* visible, double* low,
                            double* high) {
  const int32_t kind = StraightLineKind(path);
  double a = 0.0;
  double b = 1.0;
  if (kind != kLineKindSegment) {
    if (visible == nullptr || !VisibleRange(path, *visible, &a, &b)) {
      a = kind == kLineKindRay ? 0.0 : -1.0;
      b = 2.0;
    }
  }
  if (low != nullptr) *low = a;
  if (high != nullptr) *high = b;
}

// Rays keep their points on the visible side of their start.
void RayClampParameter(Sketch& sketch, GObj* path, double* parameter, double* low, double* high) {
  // The slot is installed for lines and axes too, where negative parameters are valid; a genus
  // that is not a ray leaves here with its values unchanged.
  if (path == nullptr || path->genus >= kFirstCompoundGenus ||
      !GenusIsA(path->genus, kLineKindRay)) {
    return;
  }
  const ShortRect* visible = &sketch.visibleRect;
  // A negative parameter is not cut to 0, which would put the point on the ray's start, but
  // replaced by a fresh random one.
  if (parameter != nullptr && *parameter < 0.0) {
    OpenRandomPoints(sketch, path, 1, visible, nullptr, parameter, nullptr);
  }
  if (low != nullptr && high != nullptr && *low < 0.0) {
    StraightParameterRange(sketch, path, visible, low, high);
  }
}

// Reports count evenly spaced points, both ends included: 5 samples over 0..1 give steps of 0.25.
// pt[1] carries the direction, which is the same all along a straight. A count of 1 reports the
// high end alone.
void StraightSample(const Sketch&, GObj* path, int32_t count, double low, double high,
                    PathSampleCallback callback, void* user) {
  if (count <= 0 || callback == nullptr || !HasStraightLayout(path)) return;
  const LineGeometry& line = AsStraight(path)->line;
  PointD pt[2] = {PointAt(path, low), PointD{line.dx, line.dy}};
  if (count > 1) {
    const double h = (high - low) / (count - 1);
    const double stepX = h * line.dx;
    const double stepY = h * line.dy;
    double t = low;
    for (int32_t i = 0; i < count - 1; ++i) {
      callback(user, t, pt, 1);
      t += h;
      pt[0].x += stepX;
      pt[0].y += stepY;
    }
  }
  // Computed from high itself, so rounding gathered by the repeated additions does not reach the
  // last point.
  pt[0] = PointAt(path, high);
  callback(user, high, pt, 1);
}

// The parameter is affine, so the length scales with its difference: direction (3, 4) from 0.5 to
// 2.5 gives 2 * 5 = 10. The order of low and high does not matter.
void StraightLengthBetween(const Sketch&, GObj* path, double low, double high, double* length) {
  if (length == nullptr || !HasStraightLayout(path)) return;
  const LineGeometry& line = AsStraight(path)->line;
  *length = std::fabs(high - low) * std::sqrt(line.dx * line.dx + line.dy * line.dy);
}

// A null parameter asks for the end at infinity, answered as defined with an infinite y, so
// callers must not expect finite coordinates there. A negative one lies before the start and
// leaves the point unwritten.
void RayPointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                          int32_t* status, PointD* point) {
  if (normalized == nullptr) {
    *point = PointD{0.0, std::numeric_limits<double>::infinity()};
    *status = kPathPointDefined;
    return;
  }
  if (*normalized < 0.0) {
    *status = kPathPointOutside;
    return;
  }
  int32_t defined = 0;
  StraightPointAtParameter(sketch, path, *normalized, point, &defined);
  *status = defined ? kPathPointDefined : kPathPointUndefined;
}

// Unlike the ray form it has no outside case, since a line runs on at negative parameters too.
void LinePointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                           int32_t* status, PointD* point) {
  if (normalized == nullptr) {
    *point =
        PointD{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    *status = kPathPointDefined;
    return;
  }
  int32_t defined = 0;
  StraightPointAtParameter(sketch, path, *normalized, point, &defined);
  *status = defined ? kPathPointDefined : kPathPointUndefined;
}

}  // namespace

void InstallStraightPathRows() {
  for (int32_t r : {kPathSegment, kPathRay, kPathLine, kPathAxis}) {
    PathClass* row = MutablePathClass(r);
    row->PointAtParameter = &StraightPointAtParameter;
    row->RandomPoints = r == kPathSegment ? &SegmentRandomPoints : &OpenRandomPoints;
    row->NearestPoint = &StraightNearestPoint;
    row->ParameterRange = &StraightParameterRange;
    // Segments are left out: their row keeps the slot it already had.
    if (r != kPathSegment) row->ClampParameter = &RayClampParameter;
    row->Sample = &StraightSample;
    row->LengthBetween = &StraightLengthBetween;
  }
  MutablePathClass(kPathRay)->PointAtNormalized = &RayPointAtNormalized;
  MutablePathClass(kPathLine)->PointAtNormalized = &LinePointAtNormalized;
}

}  // namespace vel
