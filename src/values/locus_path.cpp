/*
 * Makes a locus usable as a path: points can be placed on it, projected onto it, spread along it
 * and intersected with others. The path parameter u runs from 0 to 1 and maps linearly to the
 * driver's domain, wrapping on a closed locus. Point queries move the locus' driver through
 * LocusEvaluation and put it back afterwards, while lengths, segments and the first guess of a
 * nearest point come from the stored samples and their join states. InstallLocusPathRow enters
 * these functions in the path class table, through which other code reaches them.
 */
#include "values/locus_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "constructions/locus.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/intersections.h"
#include "engine/geometry/line_geometry.h"
#include "engine/geometry/screen_tests.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "values/locus_evaluation.h"

namespace vel {
namespace {

// Limits the draws for a visible random point, so a locus that barely touches the visible
// rectangle cannot hold up the loop.
constexpr int32_t kRandomTries = 31;
// Limits how deep the recursion of a nearest-point search can go.
constexpr int32_t kNearestLevels = 16;
// Evaluations one nearest-point search may spend on its refinement: the
// two halves of every split may both go on, so the levels alone do not
// bound the work.
constexpr int32_t kNearestEvaluations = 256;
// Sizes the stack arrays in LocusSample. Each batch costs one save and one restore of the driver,
// so a smaller batch means more recomputed chains.
constexpr int32_t kSampleBatch = 64;
// sqrt(2^-52): the relative step of the tangent's difference quotient.
constexpr double kTangentStep = 1.4901161193847656e-08;

bool IsPlotRow(ConstraintRow row) {
  return row == ConstraintRow::FunctionPlot || row == ConstraintRow::ParametricPlot ||
         row == ConstraintRow::PolarParametricPlot;
}

// Rows whose normalized parameter is the driver value itself.
bool NormalizesToValue(ConstraintRow row) {
  return IsPlotRow(row) || row == ConstraintRow::ValueLocus;
}

// The check required before samples are read as PlotSample: loci that trace something else store a
// different layout, and an unevaluated locus may have no buffer.
bool IsPointLocus(const GObj* obj) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Locus) return false;
  const Locus* l = AsLocus(obj);
  return l->TracesPoint() && l->samples != nullptr && l->sampleCount > 0 &&
         l->sampleStride >= sizeof(PlotSample);
}

bool Closed(const Locus* l) {
  return l->domainMode == kDomainClosed;
}

double Span(const Locus* l) {
  return l->domainMax - l->domainMin;
}

double ValueOf(const Locus* l, double u) {
  return l->domainMin + u * Span(l);
}

// The inverse of ValueOf: in a domain from 2 to 10 the value 4 gives 0.25. A domain of zero length
// has just one value, for which 0 is returned instead of dividing by zero.
double ParameterOf(const Locus* l, double value) {
  const double span = Span(l);
  return span != 0.0 ? (value - l->domainMin) / span : 0.0;
}

// A closed locus' parameter wraps.
double Wrapped(const Locus* l, double u) {
  // On a closed locus 1.25 becomes 0.25, and 1 becomes 0, the same point of the loop. An open
  // locus keeps the parameter as it is.
  return Closed(l) ? FractionalPart(u) : u;
}

double Distance2(PointD a, PointD b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// --- path slots --------------------------------------------------------------

// The slots evaluate the locus' chain in the sketch they are given.

void LocusPointAtParameter(const Sketch& sketch, GObj* path, double u, PointD* point,
                           int32_t* defined) {
  // When no point exists, the output receives the origin, so callers must go by the defined flag
  // and not by the coordinates.
  PointD p{};
  const bool found = path != nullptr && ClassOf(path) == ObjectClass::Locus &&
                     LocusEvaluation::SampleAt(sketch, path, Wrapped(AsLocus(path), u), &p);
  if (point != nullptr) *point = p;
  if (defined != nullptr) *defined = found ? 1 : 0;
}

// The parameter is a double spread over the first two words of the point's block. A missing block,
// a wrong path or a parameter without a point leaves the point undefined.
void LocusPlacePointOnPath(Sketch& sketch, GObj* path, GObj* point) {
  if (point == nullptr) return;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(point->params, &count);
  if (path == nullptr || ClassOf(path) != ObjectClass::Locus || items == nullptr || count < 2) {
    point->defined = 0;
    return;
  }
  PointD p{};
  int32_t defined = 0;
  LocusPointAtParameter(sketch, path, LoadParameterDouble(items), &p, &defined);
  if (!defined || !WritePointPosition(point, p)) point->defined = 0;
}

// Draws parameters until one gives a point inside the visible rectangle, if that is wanted and
// possible. With a path that is not a locus the outputs are left untouched.
void LocusRandomPoints(Sketch& sketch, GObj* path, int32_t preferVisible, const ShortRect* visible,
                       uint32_t* stored, double* parameter, PointD* point) {
  if (path == nullptr || ClassOf(path) != ObjectClass::Locus) return;
  EnsureScreenGeometry(sketch);
  // If the locus' bounds do not even meet the visible rectangle, no draw could succeed, so the
  // first one is taken as it is.
  const bool tested = preferVisible && visible != nullptr && path->defined &&
                      ShortRect::Overlaps(*visible, path->screenRect);
  double u = 0.0;
  PointD p{};
  for (int32_t draw = 1;; ++draw) {
    u = NextRandom15() / 32767.0;
    const bool found = LocusEvaluation::SampleAt(sketch, path, u, &p);
    // The last permitted draw is accepted wherever it falls, so the parameter and point handed out
    // always belong to the same draw.
    if (!tested || draw == kRandomTries) break;
    const ScreenPoint s = ToScreenPoint(p);
    if (found && ShortRect::ContainsPoint(*visible, s.x, s.y)) break;
  }
  if (stored != nullptr) StoreParameterDouble(stored, u);
  if (parameter != nullptr) *parameter = u;
  if (point != nullptr) *point = p;
}

// The state of one nearest-point search, shared by both branches of the recursion. PointAtValue
// leaves the driver moved, so whoever calls Refine has to save and restore the driver around it.
struct NearestSearch {
  const Sketch* sketch = nullptr;
  GObj* locus = nullptr;
  const Locus* l = nullptr;
  PointD target;
  PointD best;
  double bestValue = 0.0;
  double bestDistance = 0.0;
  int32_t budget = kNearestEvaluations;

  struct End {
    PointD p;
    double t;
  };

  // Projects the target onto the chord from a to b, evaluates the locus at the matching driver
  // value and repeats on both halves. For a chord from (0, 0) to (10, 0) and the target (3, 4), d
  // is 0.3, so values 0 and 1 at the ends lead to an evaluation at 0.3.
  void Refine(End a, End b, int32_t level) {
    const double dx = b.p.x - a.p.x;
    const double dy = b.p.y - a.p.y;
    const double length2 = dx * dx + dy * dy;
    // Written as a negation so that a NaN length ends the branch as well as a zero one.
    if (!(length2 > 0.0) || budget <= 0) return;
    const double d = ((target.x - a.p.x) * dx + (target.y - a.p.y) * dy) / length2;
    // If the foot of the perpendicular lies on or beyond an end, that end is the chord's nearest
    // point and splitting stops.
    if (!(d > 0.0 && d < 1.0)) return;
    const double t = a.t + d * (b.t - a.t);
    // The two ends are so close that no double lies between them at this fraction, so a further
    // split would repeat the same point.
    if (t == a.t || t == b.t) return;
    // The ends may carry values beyond the domain where the segment crosses the seam of a closed
    // locus. Only the evaluated value is brought back: in a domain of 0 to 1, t = 1.1 is evaluated
    // at 0.1, while t itself stays in order between its neighbours.
    double value = t;
    if (Closed(l) && value > l->domainMax) value -= Span(l);
    if (Closed(l) && value < l->domainMin) value += Span(l);
    // Counted before the evaluation, so that failed evaluations use up the budget too.
    --budget;
    PointD m{};
    if (!LocusEvaluation::PointAtValue(*sketch, locus, value, &m)) return;
    const double distance = Distance2(m, target);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = m;
      bestValue = value;
    }
    // Both halves are followed even if this point was no improvement, because the curve may still
    // come closer on either side of it.
    if (level + 1 >= kNearestLevels) return;
    Refine(a, End{m, t}, level + 1);
    Refine(End{m, t}, b, level + 1);
  }
};

bool Joined(const PlotSample* s) {
  return s->state == kSampleJoined || s->state == kSampleStraight;
}

// First finds the nearest stored sample, then refines on the segments on either side of it. The
// stored and returned parameter is u, not the driver value.
void LocusNearestPoint(const Sketch& sketch, GObj* path, PointD point, PointD* nearest,
                       double* parameter, uint32_t* stored) {
  double u = 0.0;
  PointD found{};
  if (IsPointLocus(path)) {
    const Locus* l = AsLocus(path);
    const int32_t n = l->sampleCount;
    int32_t bestIndex = -1;
    double bestDistance = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      const PlotSample* s = l->PointSample(i);
      // Samples without a point carry no usable coordinates. Of equally near samples the first is
      // kept.
      if (s->state == kSampleNone) continue;
      const double d = Distance2(PointD{s->x, s->y}, point);
      if (bestIndex < 0 || d < bestDistance) {
        bestIndex = i;
        bestDistance = d;
      }
    }
    if (bestIndex >= 0) {
      const PlotSample* s = l->PointSample(bestIndex);
      NearestSearch search;
      search.sketch = &sketch;
      search.locus = path;
      search.l = l;
      search.target = point;
      search.best = PointD{s->x, s->y};
      search.bestValue = s->t;
      search.bestDistance = bestDistance;
      const DriverState saved = LocusEvaluation::SaveDriver(sketch, path);
      // Fixed before the refinement starts, so the second search begins at the sample itself and
      // not at a better point found by the first.
      const NearestSearch::End here{search.best, s->t};
      // The joined segment before the sample and the one after it.
      const bool closed = Closed(l) && n > 1;
      // A sample's state tells how it connects to the one before it, so the sample's own state
      // decides about the segment behind and the next sample's state about the one ahead.
      if (Joined(s) && (bestIndex > 0 || closed)) {
        const PlotSample* p = l->PointSample(bestIndex > 0 ? bestIndex - 1 : n - 1);
        // Across the seam the neighbour's value is shifted by one domain length so that values
        // increase along the segment: with a domain of 0 to 1, a last sample at 0.9 becomes -0.1
        // before a first sample at 0.
        const double t = bestIndex > 0 ? p->t : p->t - Span(l);
        search.Refine(NearestSearch::End{PointD{p->x, p->y}, t}, here, 0);
      }
      if (bestIndex + 1 < n || closed) {
        const PlotSample* q = l->PointSample(bestIndex + 1 < n ? bestIndex + 1 : 0);
        const double t = bestIndex + 1 < n ? q->t : q->t + Span(l);
        if (Joined(q)) search.Refine(here, NearestSearch::End{PointD{q->x, q->y}, t}, 0);
      }
      LocusEvaluation::RestoreDriver(sketch, path, saved);
      found = search.best;
      u = Wrapped(l, ParameterOf(l, search.bestValue));
    } else {
      // No sample holds a point, so the start of the domain is tried, in keeping with u = 0.
      LocusEvaluation::SampleAt(sketch, path, 0.0, &found);
    }
  }
  if (nearest != nullptr) *nearest = found;
  if (parameter != nullptr) *parameter = u;
  if (stored != nullptr) StoreParameterDouble(stored, u);
}

// The range is that of u, whatever the driver's own domain is.
void LocusParameterRange(const Sketch&, GObj*, const ShortRect*, double* low, double* high) {
  if (low != nullptr) *low = 0.0;
  if (high != nullptr) *high = 1.0;
}

// Spreads the samples evenly over the whole locus; the requested range is ignored. Points are
// computed in batches and handed out afterwards, so the callback never runs while this locus'
// driver is moved.
void LocusSample(const Sketch& sketch, GObj* path, int32_t count, double, double,
                 PathSampleCallback callback, void* user) {
  if (count <= 0 || callback == nullptr || path == nullptr || ClassOf(path) != ObjectClass::Locus) {
    return;
  }
  const Locus* l = AsLocus(path);
  const bool closed = Closed(l);
  // A closed locus does not repeat its first point at the end: four samples lie at 0, 0.25, 0.5
  // and 0.75. An open one includes both ends, so five samples lie at 0, 0.25, 0.5, 0.75 and 1.
  const int32_t intervals = closed ? count : count - 1;
  const double du = intervals > 0 ? 1.0 / intervals : 0.0;
  PointD points[kSampleBatch];
  double parameters[kSampleBatch];
  int32_t defined[kSampleBatch];
  for (int32_t start = 0; start < count; start += kSampleBatch) {
    const int32_t m = std::min(kSampleBatch, count - start);
    // A locus driven along this one: its driver stands where it was while
    // this locus' own chain is evaluated.
    LocusEvaluation::PutBackSamplerDriver(callback, user);
    const DriverState saved = LocusEvaluation::SaveDriver(sketch, path);
    for (int32_t i = 0; i < m; ++i) {
      const int32_t k = start + i;
      // The end of an open locus is set to exactly 1, which the multiplied step could miss by
      // rounding.
      parameters[i] = !closed && k == count - 1 && count > 1 ? 1.0 : k * du;
      defined[i] =
          LocusEvaluation::PointAtValue(sketch, path, ValueOf(l, parameters[i]), &points[i]) ? 1
                                                                                             : 0;
    }
    // Must come before the callbacks: they recompute the outer chain, which may depend on objects
    // of this one.
    LocusEvaluation::RestoreDriver(sketch, path, saved);
    for (int32_t i = 0; i < m; ++i) {
      // No tangent is computed here; the second entry is only a zero placeholder for the
      // callback's point and tangent pair.
      const PointD pt[2] = {points[i], PointD{}};
      callback(user, parameters[i], pt, defined[i]);
    }
  }
}

// An open locus is reported as bounded even if its own driver's domain is unbounded, since u ends
// at 0 and 1.
int32_t LocusParameterDomain(const Sketch&, GObj* path) {
  return path != nullptr && ClassOf(path) == ObjectClass::Locus && Closed(AsLocus(path))
             ? kDomainClosed
             : kDomainBounded;
}

// The order of the two parameters does not matter, and the stretch does not run across the seam of
// a closed locus.
void LocusLengthBetween(const Sketch& sketch, GObj* path, double low, double high, double* length) {
  double inside = 0.0;
  LocusPath::Lengths(sketch, path, std::min(low, high), std::max(low, high), &inside, nullptr);
  if (length != nullptr) *length = inside;
}

// On an open locus the length is that of the stretch between the parameters. On a closed one the
// shorter way round is taken: if the direct stretch measures 6 and the rest of the loop 4, the
// length is 4.
int32_t LocusSpanBetween(const Sketch& sketch, GObj* path, double first, double second,
                         double* range, double* length, int32_t* reversed) {
  const double lo = std::min(first, second);
  const double hi = std::max(first, second);
  double inside = 0.0;
  double outside = 0.0;
  LocusPath::Lengths(sketch, path, lo, hi, &inside, &outside);
  double result = inside;
  int32_t flag = first > second ? 1 : 0;
  if (path != nullptr && ClassOf(path) == ObjectClass::Locus && Closed(AsLocus(path))) {
    // The way up from the first parameter to the second, wrapping through
    // the end, against the rest of the loop.
    const double increasing = first <= second ? inside : outside;
    const double other = first <= second ? outside : inside;
    flag = increasing <= other ? 1 : 0;
    result = std::min(increasing, other);
  }
  if (range != nullptr) {
    range[0] = 0.0;
    range[1] = 1.0;
  }
  if (length != nullptr) *length = result;
  if (reversed != nullptr) *reversed = flag;
  return 1;
}

// Finds the nearest point first, then converts its parameter. Plots and value loci report the
// driver value, so in a domain from 2 to 10 a parameter of 0.25 comes out as 4.
void LocusNormalizedParameterOf(const Sketch& sketch, GObj* path, PointD point, PointD* nearest,
                                double* normalized) {
  double u = 0.0;
  LocusNearestPoint(sketch, path, point, nearest, &u, nullptr);
  if (normalized == nullptr) return;
  *normalized =
      path != nullptr && ClassOf(path) == ObjectClass::Locus && NormalizesToValue(RowOf(*path))
          ? ValueOf(AsLocus(path), u)
          : u;
}

void LocusPointAtNormalized(const Sketch& sketch, GObj* path, const double* normalized,
                            int32_t* status, PointD* point) {
  if (path == nullptr || ClassOf(path) != ObjectClass::Locus) {
    if (status != nullptr) *status = kPathPointUndefined;
    return;
  }
  const Locus* l = AsLocus(path);
  // Without a parameter this is a query for the domain, and the point's x and y carry its lower
  // and upper bound instead of a position.
  if (normalized == nullptr) {
    if (point != nullptr) *point = PointD{l->domainMin, l->domainMax};
    if (status != nullptr) *status = kPathPointDefined;
    return;
  }
  double u = NormalizesToValue(RowOf(*path)) ? ParameterOf(l, *normalized) : *normalized;
  // Tested first because a NaN would pass the range comparison below.
  if (!std::isfinite(u)) {
    if (status != nullptr) *status = kPathPointUndefined;
    return;
  }
  // Wrapping precedes the range test, so a parameter of 1.25 means 0.25 on a closed locus but lies
  // outside an open one.
  if (Closed(l)) u = FractionalPart(u);
  if (u < 0.0 || u > 1.0) {
    if (status != nullptr) *status = kPathPointOutside;
    return;
  }
  PointD p{};
  const bool found = LocusEvaluation::SampleAt(sketch, path, u, &p);
  if (point != nullptr) *point = p;
  if (status != nullptr) *status = found ? kPathPointDefined : kPathPointUndefined;
}

// --- the general intersection's operations ------------------------------------

void SaveLocusState(const Sketch& sketch, GObj* path, void* buffer) {
  // The buffer is plain memory supplied by the caller, with the size announced as stateBytes;
  // copying bytes avoids relying on its alignment.
  const DriverState state = LocusEvaluation::SaveDriver(sketch, path);
  std::memcpy(buffer, &state, sizeof state);
}

void RestoreLocusState(const Sketch& sketch, GObj* path, void* buffer) {
  DriverState state;
  std::memcpy(&state, buffer, sizeof state);
  LocusEvaluation::RestoreDriver(sketch, path, state);
}

// Estimates the tangent by a difference quotient of two nearby points. It returns 1 as soon as the
// point exists; if there is no neighbour on either side, the tangent is zero.
int32_t LocusPointAndTangent(const Sketch& sketch, GObj* path, double u, PointD* point,
                             PointD* tangent) {
  PointD p{};
  if (path == nullptr || !std::isfinite(u) || !LocusEvaluation::SampleAt(sketch, path, u, &p)) {
    return 0;
  }
  const double m = std::max(std::fabs(p.x), std::fabs(p.y));
  // Adding u and subtracting it again leaves the step that u + h really makes in double precision.
  // With coordinates around 100 the step is about 1.5e-6.
  double h = (kTangentStep * m + u) - u;
  // At the origin, or when the step is lost in rounding, the quotient would divide by zero, so the
  // plain relative step is used.
  if (!(h > 0.0)) h = kTangentStep;
  PointD q{};
  PointD t{};
  // The point ahead is tried first, then the one behind, which still gives a tangent where the
  // curve stops at this parameter.
  if (LocusEvaluation::SampleAt(sketch, path, u + h, &q)) {
    t = PointD{(q.x - p.x) / h, (q.y - p.y) / h};
  } else if (LocusEvaluation::SampleAt(sketch, path, u - h, &q)) {
    t = PointD{(p.x - q.x) / h, (p.y - q.y) / h};
  }
  if (point != nullptr) *point = p;
  if (tangent != nullptr) *tangent = t;
  return 1;
}

// Carries the intersection's callback and its context through the single user pointer of
// SegmentWalk.
struct SegmentsToIntersection {
  void* context;
  SampleSegmentFn callback;
};

void SampleLocusAsSegments(const Sketch&, void* context, SampleSegmentFn callback, GObj* path) {
  if (callback == nullptr) return;
  SegmentsToIntersection forward{context, callback};
  // The lambda captures nothing so that it converts to a plain function pointer. The pair it reads
  // lives on this stack frame, which is enough because the walk finishes before returning.
  LocusPath::SegmentWalk(
      path,
      [](void* user, const LocusSegment& s) {
        const auto* f = static_cast<const SegmentsToIntersection*>(user);
        LineGeometry line;
        LineGeometry::Set(s.a, s.b, &line);
        f->callback(f->context, s.first, line);
      },
      &forward);
}

double MapLocusParameter(const Sketch&, GObj* path, int32_t sample, double local) {
  return LocusPath::ValueToNormalized(path, sample, local);
}

void CollectSegment(void* user, const LocusSegment& segment) {
  static_cast<std::vector<LocusSegment>*>(user)->push_back(segment);
}

// Fills in the receiver and both paths' operations, which the crossing search passes along with
// each hit. If either path offers no sampling operations, nothing is reported.
void CrossingsOfPlots(const Sketch& sketch, GObj* a, GObj* b, IntersectionBuffer* buffer) {
  IntersectionSamples samples;
  samples.sketch = &sketch;
  samples.buffer = buffer;
  samples.first = a;
  samples.second = b;
  samples.firstOps = SamplingInfoOf(a);
  samples.secondOps = SamplingInfoOf(b);
  if (samples.firstOps == nullptr || samples.secondOps == nullptr) return;
  FindSampledPathIntersections(&samples, a, b);
}

}  // namespace

// Reports the polyline through the samples, with `last` being the vertex the next segment starts
// from. The states run start, straight, straight, joined give a single segment from sample 0 to
// sample 3. A sample of another state breaks the line, and nothing is drawn until a new vertex
// appears.
void LocusPath::SegmentWalk(GObj* locus, LocusSegmentFn fn, void* user) {
  if (fn == nullptr || !IsPointLocus(locus)) return;
  const Locus* l = AsLocus(locus);
  const int32_t n = l->sampleCount;
  int32_t last = -1;
  const auto emit = [&](int32_t from, int32_t to, double shift) {
    const PlotSample* a = l->PointSample(from);
    const PlotSample* b = l->PointSample(to);
    LocusSegment s;
    s.first = from;
    s.second = to;
    s.a = PointD{a->x, a->y};
    s.b = PointD{b->x, b->y};
    s.ta = a->t;
    s.tb = b->t + shift;
    fn(user, s);
  };
  for (int32_t i = 0; i < n; ++i) {
    switch (l->PointSample(i)->state) {
      case kSampleRunStart:
        last = i;
        break;
      case kSampleJoined:
        // A joined sample without a vertex before it, such as sample 0 of a closed locus, starts a
        // line instead of ending a segment.
        if (last >= 0) emit(last, i, 0.0);
        last = i;
        break;
      case kSampleStraight:
        break;  // on a straight continuation: the segment runs past it
      default:
        last = -1;
        break;
    }
  }
  // Closes the loop from the last vertex to sample 0. The end value is moved on by one domain
  // length, so for a domain of 0 to 1 and a last vertex at 0.75 the segment runs from 0.75 to 1
  // and not back to 0.
  if (Closed(l) && n > 1 && l->PointSample(0)->state == kSampleJoined && last > 0) {
    emit(last, 0, Span(l));
  }
}

// Turns a position x along a segment of SegmentWalk, named by its first sample, into a path
// parameter. In a domain of 0 to 1, a segment from 0.2 to 0.4 with x = 0.5 gives 0.3.
double LocusPath::ValueToNormalized(GObj* locus, int32_t sample, double x) {
  if (!IsPointLocus(locus)) return x;
  const Locus* l = AsLocus(locus);
  const int32_t n = l->sampleCount;
  sample = std::clamp(sample, 0, n - 1);
  // Straight samples are passed over just as in the walk; otherwise x would be applied to a
  // shorter segment than the one it was measured on.
  int32_t next = sample + 1;
  while (next < n && l->PointSample(next)->state == kSampleStraight) ++next;
  const double t = l->PointSample(sample)->t;
  double tNext = 0.0;
  if (next < n) {
    tNext = l->PointSample(next)->t;
  } else {
    // The first sample takes its place; on a closed locus it lies one
    // domain length further on.
    tNext = l->PointSample(0)->t + (Closed(l) ? Span(l) : 0.0);
  }
  return Wrapped(l, ParameterOf(l, t + x * (tNext - t)));
}

// Adds up the chords between neighbouring samples, giving the length between the two parameters
// and the rest. A range that spans several segments is measured in whole ones: with segments of
// length 5 ending at 0.25, 0.5, 0.75 and 1, the range 0.3 to 0.8 takes those ending at 0.5 and
// 0.75, so inside and outside are both 10.
void LocusPath::Lengths(const Sketch& sketch, GObj* locus, double u1, double u2, double* insideOut,
                        double* outsideOut) {
  double inside = 0.0;
  double total = 0.0;
  if (IsPointLocus(locus)) {
    const Locus* l = AsLocus(locus);
    const int32_t n = l->sampleCount;
    const double a = ValueOf(l, std::min(u1, u2));
    const double b = ValueOf(l, std::max(u1, u2));
    for (int32_t i = 0; i < n; ++i) {
      const PlotSample* end = l->PointSample(i);
      // Gaps add no length. Sample 0 ends a segment only on a closed locus with at least two
      // samples.
      if (!Joined(end) || (i == 0 && (!Closed(l) || n < 2))) continue;
      // The closing segment of a closed locus ends one domain length on.
      const PlotSample* start = l->PointSample(i > 0 ? i - 1 : n - 1);
      const double t0 = start->t;
      const double t1 = i > 0 ? end->t : end->t + Span(l);
      const double length =
          std::sqrt(Distance2(PointD{start->x, start->y}, PointD{end->x, end->y}));
      total += length;
      // The whole range fits in one segment, which then counts in proportion: from 0.1 to 0.2 in a
      // segment from 0 to 0.25 of length 5 gives 2.
      if (t1 > t0 && a >= t0 && b <= t1) {
        // If both samples coincide there is nothing to share out, so the distance is measured
        // between two freshly evaluated points. That moves the driver, hence the save and restore.
        if (length > 0.0) {
          inside += length * (b - a) / (t1 - t0);
        } else {
          PointD pa{};
          PointD pb{};
          const DriverState saved = LocusEvaluation::SaveDriver(sketch, locus);
          if (LocusEvaluation::PointAtValue(sketch, locus, a, &pa) &&
              LocusEvaluation::PointAtValue(sketch, locus, b, &pb)) {
            inside += std::sqrt(Distance2(pa, pb));
          }
          LocusEvaluation::RestoreDriver(sketch, locus, saved);
        }
      } else if (t1 >= a && t1 <= b) {
        inside += length;
      }
    }
  }
  if (insideOut != nullptr) *insideOut = inside;
  // Rounding in the proportional part could push the difference slightly below zero.
  if (outsideOut != nullptr) *outsideOut = std::max(total - inside, 0.0);
}

// The table is built once on first use and lives until the program ends, so callers may keep the
// pointer.
const PathSamplingInfo* LocusPath::GetSamplingInfo() {
  static const PathSamplingInfo info = [] {
    PathSamplingInfo i;
    i.saveState = &SaveLocusState;
    i.restoreState = &RestoreLocusState;
    i.pointAndTangent = &LocusPointAndTangent;
    i.sampleAsSegments = &SampleLocusAsSegments;
    i.mapParameter = &MapLocusParameter;
    i.stateBytes = static_cast<int32_t>(sizeof(DriverState));
    return i;
  }();
  return &info;
}

// Both plots must hang on the same object in parent slot 1 and have the same form, up to
// kFormXOfY. Their driver values then run along the same axis and can be compared directly.
bool SamePlottedFunctionForm(const Sketch& sketch, const GObj* a, const GObj* b) {
  if (a == nullptr || b == nullptr || RowOf(*a) != ConstraintRow::FunctionPlot ||
      RowOf(*b) != ConstraintRow::FunctionPlot || ClassOf(a) != ObjectClass::Locus ||
      ClassOf(b) != ObjectClass::Locus) {
    return false;
  }
  const int32_t form = AsLocus(a)->form;
  const GObj* system = ParentAt(sketch, a, 1);
  return system != nullptr && system == ParentAt(sketch, b, 1) && form == AsLocus(b)->form &&
         form <= kFormXOfY;
}

// Collects the segments of both loci and walks the two lists like a merge, testing only pairs
// whose driver ranges overlap. This takes a number of steps linear in the segments, but relies on
// both lists being ordered by driver value and on crossings having the same driver value on both
// curves.
void FindSampledPathIntersections(IntersectionSamples* receiver, GObj* a, GObj* b) {
  if (receiver == nullptr || !IsPointLocus(a) || !IsPointLocus(b)) return;
  std::vector<LocusSegment> first;
  std::vector<LocusSegment> second;
  try {
    LocusPath::SegmentWalk(a, &CollectSegment, &first);
    LocusPath::SegmentWalk(b, &CollectSegment, &second);
  } catch (const std::bad_alloc&) {
    return;
  }
  // Both walked together in the order of their driver values.
  size_t i = 0;
  size_t j = 0;
  bool reported = false;
  PointD previous{};
  while (i < first.size() && j < second.size()) {
    const LocusSegment& s = first[i];
    const LocusSegment& r = second[j];
    const double sLow = std::min(s.ta, s.tb);
    const double sHigh = std::max(s.ta, s.tb);
    const double rLow = std::min(r.ta, r.tb);
    const double rHigh = std::max(r.ta, r.tb);
    // Ranges that merely touch count as overlapping, so a crossing right at a shared sample value
    // is not missed.
    if (sLow <= rHigh && rLow <= sHigh) {
      LineGeometry la;
      LineGeometry lb;
      LineGeometry::Set(s.a, s.b, &la);
      LineGeometry::Set(r.a, r.b, &lb);
      PointD p{};
      double ta = 0.0;
      double tb = 0.0;
      // A crossing at a common vertex is found again by the neighbouring pair, so a point equal to
      // the one reported last is skipped.
      if (IntersectLines(la, lb, kLineKindSegment, kLineKindSegment, &p, &ta, &tb) &&
          !(reported && PointsEqual(p, previous))) {
        IntersectionSamples::Add(s.first, r.first, p, receiver, tb, ta);
        previous = p;
        reported = true;
      }
    }
    // The segment that ends first can meet nothing further and is dropped: if one ends at 0.3 and
    // the other at 0.5, the second stays for the next partner. With equal ends both are done.
    if (sHigh < rHigh) {
      ++i;
    } else if (rHigh < sHigh) {
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
}

// Writes into the shared path class table, so it has to run before a locus is used as a path. The
// function plot routines go into the module hooks, where code elsewhere can call them without
// depending on this one.
void InstallLocusPathRow(Modules& modules) {
  PathClass* row = MutablePathClass(kPathLocus);
  // Two words hold the one double that is stored as a point's parameter. LocusPlacePointOnPath
  // refuses smaller blocks, and PointAtValue can save the block because it fits its four words.
  row->paramBlockWords = 2;
  row->PointAtParameter = &LocusPointAtParameter;
  row->PlacePointOnPath = &LocusPlacePointOnPath;
  row->RandomPoints = &LocusRandomPoints;
  row->NearestPoint = &LocusNearestPoint;
  row->ParameterRange = &LocusParameterRange;
  row->ClampParameter = &GenericClampParameter;
  row->Sample = &LocusSample;
  row->ParameterDomain = &LocusParameterDomain;
  row->LengthBetween = &LocusLengthBetween;
  row->EncodeParameter = &IdentityEncodeParameter;
  row->SpanBetween = &LocusSpanBetween;
  row->NormalizedParameterOf = &LocusNormalizedParameterOf;
  row->PointAtNormalized = &LocusPointAtNormalized;
  row->GetSamplingInfo = &LocusPath::GetSamplingInfo;
  modules.Hooks<SampledFunctionRoutines>().Install({&SamePlottedFunctionForm, &CrossingsOfPlots});
}

}  // namespace vel
