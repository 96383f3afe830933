// The circular row of the path table, used by circles and circle interiors:
// the parameter is the angle theta, counter-clockwise as seen on the
// screen, and a point on the circle stores (cos theta, sin theta).
#include <cmath>

#include "constructions/circle.h"
#include "engine/base/constants.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/line_geometry.h"
#include "engine/geometry/screen_tests.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/shared_slots.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Draws 0 to 24 are tested for visibility; draw 25 is accepted as it comes, which bounds the loop.
constexpr int32_t kTestedDraws = 25;

// Screen y grows downwards, so the sine is subtracted: a quarter turn gives (cx, cy - radius),
// straight above the centre.
PointD PointAtAngle(const Circle* c, double cosine, double sine) {
  return PointD{c->cx + c->radius * cosine, c->cy - c->radius * sine};
}

// For a path that is no circle, point is left unwritten and only defined is cleared.
void CirclePointAtParameter(const Sketch&, GObj* path, double theta, PointD* point,
                            int32_t* defined) {
  if (!HasCircleLayout(path)) {
    *defined = 0;
    return;
  }
  *point = PointAtAngle(AsCircle(path), std::cos(theta), std::sin(theta));
  *defined = std::isfinite(point->x) && std::isfinite(point->y) ? 1 : 0;
}

// Each double fills two 32-bit words, so stored must have room for four. Null means the caller
// does not want the pair.
void StorePair(uint32_t* stored, double theta) {
  if (stored == nullptr) return;
  StoreParameterDouble(stored, std::cos(theta));
  StoreParameterDouble(stored + 2, std::sin(theta));
}

// The stored pair is a direction, and centre and radius are read from the circle as it is now, so
// the point keeps its angle when the circle moves or is resized. Fewer than four stored words
// leave the point undefined.
void CirclePlacePointOnPath(Sketch& sketch, GObj* path, GObj* point) {
  if (point == nullptr) return;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(point->params, &count);
  if (!HasCircleLayout(path) || items == nullptr || count < 4) {
    point->defined = 0;
    return;
  }
  const PointD p =
      PointAtAngle(AsCircle(path), LoadParameterDouble(items), LoadParameterDouble(items + 2));
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !WritePointPosition(point, p)) {
    point->defined = 0;
  }
}

void CircleRandomPoints(Sketch& sketch, GObj* path, int32_t preferVisible, const ShortRect* visible,
                        uint32_t* stored, double* parameter, PointD* point) {
  if (!HasCircleLayout(path)) return;
  EnsureScreenGeometry(sketch);
  const Circle* c = AsCircle(path);
  // Testing makes sense only if the circle's rectangle overlaps the visible one. Even then the
  // curve itself may miss the view, which is why the draws are limited. screenRect is read here,
  // so the geometry had to be ensured first.
  const bool tested = preferVisible && path->defined && visible != nullptr &&
                      ShortRect::Overlaps(*visible, path->screenRect);
  double theta = 0.0;
  PointD p{};
  for (int32_t draw = 0;; ++draw) {
    // A draw of 32767 gives a full turn, the same place as 0.
    theta = NextRandom15() * kTwoPi / 32767.0;
    p = PointAtAngle(c, std::cos(theta), std::sin(theta));
    if (!tested || draw == kTestedDraws) break;
    const ScreenPoint s = ToScreenPoint(p);
    if (ShortRect::ContainsPoint(*visible, s.x, s.y)) break;
  }
  StorePair(stored, theta);
  if (parameter != nullptr) *parameter = theta;
  if (point != nullptr) *point = p;
}

void CircleNearestPoint(const Sketch&, GObj* path, PointD p, PointD* nearest, double* parameter,
                        uint32_t* stored) {
  if (!HasCircleLayout(path)) return;
  const Circle* c = AsCircle(path);
  const PointD centre{c->cx, c->cy};
  double theta = 0.0;
  // Against the direction to the right; a point at the centre keeps 0.
  if (!VectorAngleAndProjection(PointD{c->cx + 10.0, c->cy}, centre, p, nullptr, nullptr, nullptr,
                                nullptr, &theta)) {
    theta = 0.0;
  }
  // Brings a negative angle into the range from 0 to a full turn: -π/2 becomes 3π/2, straight
  // below the centre.
  if (theta < 0.0) theta += kTwoPi;
  if (nearest != nullptr) *nearest = PointAtAngle(c, std::cos(theta), std::sin(theta));
  if (parameter != nullptr) *parameter = theta;
  StorePair(stored, theta);
}

void CircleParameterRange(const Sketch&, GObj*, const ShortRect*, double* low, double* high) {
  if (low != nullptr) *low = 0.0;
  if (high != nullptr) *high = kTwoPi;
}

// The two range arguments are ignored: the samples always cover the whole circle. With count 4
// they fall at 0, π/2, π and 3π/2, and the start is not repeated at the end.
void CircleSample(const Sketch&, GObj* path, int32_t count, double, double,
                  PathSampleCallback callback, void* user) {
  if (count <= 0 || callback == nullptr || !HasCircleLayout(path)) return;
  const Circle* c = AsCircle(path);
  const double step = kTwoPi / count;
  const double cosine = std::cos(step);
  const double sine = std::sin(step);
  // The offset from the centre, turned by the step each time.
  double ox = c->radius;
  double oy = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    // The second entry is the derivative of the position by the angle, so it is tangent to the
    // circle and as long as the radius. At angle 0 it is (0, -radius), pointing up.
    const PointD pt[2] = {PointD{c->cx + ox, c->cy + oy}, PointD{oy, -ox}};
    callback(user, k * step, pt, 1);
    // oy still needs the old ox, so the new one waits in nx. Turning the offset this way saves a
    // sine and cosine per sample.
    const double nx = ox * cosine + oy * sine;
    oy = oy * cosine - ox * sine;
    ox = nx;
  }
}

void CircleLengthBetween(const Sketch&, GObj* path, double low, double high, double* length) {
  // The result is signed and negative when high is below low. A quarter turn at radius 100 gives
  // about 157.08.
  if (length == nullptr || !HasCircleLayout(path)) return;
  *length = (high - low) * AsCircle(path)->radius;
}

void CircleEncodeParameter(const Sketch&, GObj*, double theta, uint32_t* stored) {
  StorePair(stored, theta);
}

void CircleNormalizedParameterOf(const Sketch& sketch, GObj* path, PointD point, PointD* nearest,
                                 double* normalized) {
  double theta = 0.0;
  // If the path is no circle, theta keeps its 0 and nearest stays unwritten. An angle of 3π/2
  // normalizes to 0.75.
  CircleNearestPoint(sketch, path, point, nearest, &theta, nullptr);
  if (normalized != nullptr) *normalized = theta / kTwoPi;
}

void CirclePointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                             int32_t* status, PointD* point) {
  // Without a parameter the answer is the fixed point (0, 1), reported as defined whatever the
  // path is.
  if (normalized == nullptr) {
    *point = PointD{0.0, 1.0};
    *status = kPathPointDefined;
    return;
  }
  if (!std::isfinite(*normalized)) {
    *status = kPathPointUndefined;
    return;
  }
  int32_t defined = 0;
  // Whole turns are dropped first, so 1.25 lands where 0.25 does.
  CirclePointAtParameter(sketch, path, kTwoPi * FractionalPart(*normalized), point, &defined);
  *status = defined ? kPathPointDefined : kPathPointUndefined;
}

}  // namespace

// InstallCircleClasses calls this, so the path row comes with the classes that use it.
void InstallCirclePathRow() {
  PathClass* row = MutablePathClass(kPathCircle);
  row->PointAtParameter = &CirclePointAtParameter;
  row->PlacePointOnPath = &CirclePlacePointOnPath;
  row->RandomPoints = &CircleRandomPoints;
  row->NearestPoint = &CircleNearestPoint;
  row->ParameterRange = &CircleParameterRange;
  row->Sample = &CircleSample;
  row->LengthBetween = &CircleLengthBetween;
  row->EncodeParameter = &CircleEncodeParameter;
  row->NormalizedParameterOf = &CircleNormalizedParameterOf;
  row->PointAtNormalized = &CirclePointAtNormalized;
}

}  // namespace vel
