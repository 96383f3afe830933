// The intersection operations of straight objects and circles: the point and
// tangent at a parameter, and the exact crossings with a sample segment of
// another path.
#include "constructions/path_samplers.h"

#include <cmath>

#include "constructions/circle.h"
#include "constructions/straight.h"
#include "engine/geometry/general_intersection.h"
#include "engine/geometry/intersections.h"
#include "engine/geometry/line_geometry.h"
#include "engine/sketch/path_class.h"

namespace vel {
namespace {

int32_t StraightPointAndTangent(const Sketch&, GObj* path, double t, PointD* point,
                                PointD* tangent) {
  if (!HasStraightLayout(path) || !path->defined || !std::isfinite(t)) return 0;
  const LineGeometry& line = AsStraight(path)->line;
  *point = PointD{line.x0 + t * line.dx, line.y0 + t * line.dy};
  *tangent = PointD{line.dx, line.dy};
  return 1;
}

void StraightIntersectSegment(const Sketch&, GObj* path, const LineGeometry& segment,
                              IntersectionSamples* samples, int32_t segmentNumber) {
  if (!HasStraightLayout(path) || !path->defined) return;
  PointD p{};
  double ta = 0.0;
  double tb = 0.0;
  if (IntersectLines(AsStraight(path)->line, segment, kLineKindSegment, StraightLineKind(path), &p,
                     &ta, &tb)) {
    // The parameter on the sample segment goes before the one on the path, as in
    // CircleIntersectSegment; hence tb comes before ta.
    IntersectionSamples::Add(-1, segmentNumber, p, samples, tb, ta);
  }
}

// The circle's parameter is the angle, counter-clockwise on the screen.
int32_t CirclePointAndTangent(const Sketch&, GObj* path, double theta, PointD* point,
                              PointD* tangent) {
  // Screen y grows downwards, so the sine is subtracted: a quarter turn gives the top point (cx,
  // cy - radius). The tangent is the derivative by theta; at 0 with radius 10 it is (0, -10),
  // pointing up.
  if (!HasCircleLayout(path) || !path->defined || !std::isfinite(theta)) return 0;
  const Circle* c = AsCircle(path);
  const double cosine = std::cos(theta);
  const double sine = std::sin(theta);
  *point = PointD{c->cx + c->radius * cosine, c->cy - c->radius * sine};
  *tangent = PointD{-c->radius * sine, -c->radius * cosine};
  return 1;
}

void CircleIntersectSegment(const Sketch& sketch, GObj* path, const LineGeometry& segment,
                            IntersectionSamples* samples, int32_t segmentNumber) {
  CircleRecord circle;
  if (!HasCircleLayout(path) || !path->defined || !GetCircleRecord(sketch, path, &circle)) return;
  bool haveFirst = false;
  double firstT = 0.0;
  // Each pass asks for one of the two possible crossings; a pass without one does not stop the
  // other.
  for (const int32_t which : {1, -1}) {
    PointD p{};
    double t = 0.0;
    double angle = 0.0;
    if (!IntersectLineWithCircle(segment, circle, kLineKindSegment, which, &p, &t, &angle)) {
      continue;
    }
    if (haveFirst && t == firstT) continue;  // touching: one crossing
    haveFirst = true;
    firstT = t;
    IntersectionSamples::Add(-1, segmentNumber, p, samples, t, angle);
  }
}

// The record is built on the first call and lives as long as the program, so the pointer may be
// kept.
const PathSamplingInfo* StraightSamplingInfo() {
  static const PathSamplingInfo info = [] {
    PathSamplingInfo i;
    i.pointAndTangent = &StraightPointAndTangent;
    i.intersectSegment = &StraightIntersectSegment;
    return i;
  }();
  return &info;
}

const PathSamplingInfo* CircleSamplingInfo() {
  static const PathSamplingInfo info = [] {
    PathSamplingInfo i;
    i.pointAndTangent = &CirclePointAndTangent;
    i.intersectSegment = &CircleIntersectSegment;
    return i;
  }();
  return &info;
}

}  // namespace

void InstallStraightAndCircleSamplers() {
  // The four kinds can share one record because StraightIntersectSegment asks StraightLineKind for
  // the kind at each call.
  for (int32_t r : {kPathSegment, kPathRay, kPathLine, kPathAxis}) {
    MutablePathClass(r)->GetSamplingInfo = &StraightSamplingInfo;
  }
  MutablePathClass(kPathCircle)->GetSamplingInfo = &CircleSamplingInfo;
}

}  // namespace vel
