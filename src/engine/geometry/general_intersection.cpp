/*
 * Turns a pair of paths into a numbered list of approximate crossings, then picks, counts or
 * refines entries of that list. Queries reach the list through the result cache, whose update
 * callback runs ComputeGeneralIntersections. There the second path's segments pass through
 * SampleSegment to the first path, hits are stored by IntersectionSamples::Add, and the list is
 * sorted. A crossing's number is its index after that sort, so changing the sort renumbers
 * crossings. The two paths play different roles, so callers should pass them in the order
 * OrderGeneralIntersectionPair gives.
 */
#include "engine/geometry/general_intersection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/result_cache.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kIterationLimit = 50;
// Largest gap in x or y between the two curve points at which Refine accepts a crossing.
constexpr double kTolerance = 1e-10;
// Relative to the largest matrix entry, so scaling the whole matrix does not change the verdict:
// with a pivot of 4 the remainder must exceed 4e-13.
constexpr double kSingularRatio = 1e-13;

bool IsSampledCurve(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::FunctionPlot) || GenusIsA(obj->genus, Genus::Locus);
}

bool IsAnalyticOrSampled(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::PlotOrLocus) ||
         GenusIsA(obj->genus, Genus::CircularOrStraight) || GenusIsA(obj->genus, Genus::Straight) ||
         GenusIsA(obj->genus, Genus::Circle) || GenusIsA(obj->genus, Genus::Arc);
}

// The tangent operation is required as well, because Refine evaluates both paths after the segment
// stage.
bool CanIntersectSegment(const GObj* obj) {
  const PathSamplingInfo* ops = SamplingInfoOf(obj);
  return ops != nullptr && ops->intersectSegment != nullptr && ops->pointAndTangent != nullptr;
}

bool CanSampleSegments(const GObj* obj) {
  const PathSamplingInfo* ops = SamplingInfoOf(obj);
  return ops != nullptr && ops->sampleAsSegments != nullptr && ops->pointAndTangent != nullptr;
}

// Once the buffer is full the remaining segments are skipped cheaply; the callback has no way to
// stop the sampling itself.
void SampleSegment(void* context, int32_t sampleNumber, const LineGeometry& segment) {
  auto* samples = static_cast<IntersectionSamples*>(context);
  if (samples->buffer->count >= kMaxIntersectionSamples) return;
  samples->firstOps->intersectSegment(*samples->sketch, samples->first, segment, samples,
                                      sampleNumber);
}

// A path without a class row or a domain callback counts as not closed, which makes the sort use
// the first path's parameter.
bool ClosedDomain(const Sketch& sketch, GObj* path) {
  const PathClass* row = PathClassOf(path);
  return row != nullptr && row->ParameterDomain != nullptr &&
         row->ParameterDomain(sketch, path) == kDomainClosed;
}

// Zeroed memory gives a count of 0, so a buffer reads as empty before its first update.
void* CreateBuffer(int32_t, GObj* const*) {
  auto* buffer =
      static_cast<IntersectionBuffer*>(AllocWithReserve(sizeof(IntersectionBuffer), kAllocZero));
  return buffer;
}

void FreeBuffer(void* data) {
  FreeMemory(data);
}

void UpdateBuffer(const Sketch& sketch, int32_t count, GObj* const* key, void* data) {
  auto* buffer = static_cast<IntersectionBuffer*>(data);
  if (count != 2 || buffer == nullptr) return;
  ComputeGeneralIntersections(sketch, key[0], key[1], buffer);
}

// Looks at direct parents only, not at more distant ancestors.
bool IsParentOf(const Sketch& sketch, const GObj* parent, const GObj* child) {
  const int32_t n = ParentCount(sketch, child);
  for (int32_t i = 0; i < n; ++i) {
    if (ParentAt(sketch, child, i) == parent) return true;
  }
  return false;
}

// One path of the pair with its saved state.
struct PairSide {
  const Sketch* sketch = nullptr;
  GObj* path = nullptr;
  const PathSamplingInfo* ops = nullptr;
  int32_t mode = 0;  // 0 none, 1 around the evaluation, 2 also after every evaluation
  std::vector<uint8_t> state;

  // The allocation here can throw, which is why SolveGeneralIntersection calls it inside its try
  // block.
  void Save() {
    if (mode == 0) return;
    state.assign(static_cast<size_t>(std::max(ops->stateBytes, 0)), 0);
    ops->saveState(*sketch, path, state.data());
  }
  void Restore() {
    if (mode != 0) ops->restoreState(*sketch, path, state.data());
  }
  // In mode 2 the state is put back even when the evaluation fails, before the result is judged.
  // Only the point is checked for finiteness; a non-finite tangent is rejected later by
  // SolveLinear2x2.
  bool Evaluate(double parameter, PointD* point, PointD* tangent) {
    const int32_t defined = ops->pointAndTangent(*sketch, path, parameter, point, tangent);
    if (mode == 2) Restore();
    return defined != 0 && std::isfinite(point->x) && std::isfinite(point->y);
  }
};

// A full recompute may still hold back the screen rectangle of a path
// evaluated before this point; the overlap test needs it now.
void FreshScreenRect(Sketch& sketch, GObj* obj) {
  if (!obj->defined || !ScreenUpdateHeldBack(obj)) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->RefreshScreenCopies != nullptr) cls->RefreshScreenCopies(sketch, obj);
}

// Each round solves p1 + t1*d0 = p2 + t2*d1 for the two parameter steps. With p1 (0,0), t1 (1,0),
// p2 (3,-2) and t2 (0,1), rhs is (-3,2) and the steps are 3 and 2, so both curves reach (3,0). An
// undefined point, a singular system or too many rounds gives false.
bool Refine(PairSide& a, PairSide& b, double* pa, double* pb, PointD* point) {
  for (int32_t i = 0; i < kIterationLimit; ++i) {
    PointD p1{};
    PointD t1{};
    PointD p2{};
    PointD t2{};
    if (!a.Evaluate(*pa, &p1, &t1) || !b.Evaluate(*pb, &p2, &t2)) return false;
    const double rhs[2] = {p1.x - p2.x, p1.y - p2.y};
    const double m[2][2] = {{-t1.x, t2.x}, {-t1.y, t2.y}};
    double d[2] = {};
    if (!SolveLinear2x2(m, d, rhs)) return false;
    *pa += d[0];
    *pb += d[1];
    // The gap was measured before this round's step, so the step is still applied and the point is
    // evaluated again at the final parameters.
    if (std::max(std::fabs(rhs[0]), std::fabs(rhs[1])) <= kTolerance) {
      PointD tangent{};
      if (!a.Evaluate(*pa, point, &tangent)) return false;
      PointD q{};
      // The result comes from the first path; this call only confirms that the second is defined
      // there too. On failure *point may already have been written.
      return b.Evaluate(*pb, &q, &tangent);
    }
  }
  return false;
}

}  // namespace

// The second path's parameter comes before the first's in the argument list, the reverse of the
// sample numbers. A negative sample number, or a path without mapParameter, leaves that parameter
// as passed.
void IntersectionSamples::Add(int32_t firstSample, int32_t secondSample, PointD point,
                              IntersectionSamples* context, double secondParameter,
                              double firstParameter) {
  if (context == nullptr || context->buffer == nullptr) return;
  IntersectionBuffer* buffer = context->buffer;
  if (buffer->count < 0 || buffer->count >= kMaxIntersectionSamples) return;
  if (firstSample >= 0 && context->firstOps->mapParameter != nullptr) {
    firstParameter = context->firstOps->mapParameter(*context->sketch, context->first, firstSample,
                                                     firstParameter);
  }
  if (secondSample >= 0 && context->secondOps->mapParameter != nullptr) {
    secondParameter = context->secondOps->mapParameter(*context->sketch, context->second,
                                                       secondSample, secondParameter);
  }
  buffer->samples[buffer->count++] =
      IntersectionSample{firstParameter, secondParameter, point.x, point.y};
}

const PathSamplingInfo* SamplingInfoOf(const GObj* path) {
  const PathClass* row = PathClassOf(path);
  return row != nullptr && row->GetSamplingInfo != nullptr ? row->GetSamplingInfo() : nullptr;
}

bool SameSampledFunction(const Sketch& sketch, const GObj* a, const GObj* b) {
  if (a == nullptr || b == nullptr) return false;
  const SameSampledFunctionFn same = sketch.modules.Hooks<SampledFunctionRoutines>().Get().same;
  return same != nullptr && same(sketch, a, b);
}

bool OrderGeneralIntersectionPair(const Sketch& sketch, GObj** first, GObj** second) {
  if (first == nullptr || second == nullptr || *first == nullptr || *second == nullptr) {
    return false;
  }
  GObj* a = *first;
  GObj* b = *second;
  // The analytic path (or a path that intersects segments) goes first, the
  // sampled one second.
  const bool keep = (IsAnalyticOrSampled(a) && IsSampledCurve(b)) ||
                    (CanIntersectSegment(a) && !CanIntersectSegment(b) && CanSampleSegments(b));
  // A swap is only a guess at the right order; eligibility is tested afterwards on the new order.
  // An ineligible pair is still written back, possibly swapped.
  if (!keep) std::swap(a, b);
  bool eligible;
  if (IsSampledCurve(b) && IsAnalyticOrSampled(a)) {
    eligible = !IsSampledCurve(a) || SameSampledFunction(sketch, a, b);
  } else {
    // Any other pair of paths: one intersects segments, the other samples
    // itself as segments (polygon boundaries).
    eligible = CanIntersectSegment(a) && CanSampleSegments(b);
  }
  *first = a;
  *second = b;
  return eligible;
}

// Resets the count first, so every early exit leaves an empty list. If only the second path can
// intersect segments, neither branch runs and the list stays empty.
void ComputeGeneralIntersections(const Sketch& sketch, GObj* first, GObj* second,
                                 IntersectionBuffer* buffer) {
  if (buffer == nullptr) return;
  buffer->count = 0;
  if (first == nullptr || second == nullptr) return;
  const PathSamplingInfo* a = SamplingInfoOf(first);
  const PathSamplingInfo* b = SamplingInfoOf(second);
  const bool aSegments = a != nullptr && a->intersectSegment != nullptr;
  const bool bSegments = b != nullptr && b->intersectSegment != nullptr;
  if (!aSegments && !bSegments) {
    const SampledCurveCrossingsFn crossings =
        sketch.modules.Hooks<SampledFunctionRoutines>().Get().crossings;
    if (SameSampledFunction(sketch, first, second) && crossings != nullptr) {
      crossings(sketch, first, second, buffer);
    }
  } else if (aSegments && b != nullptr && b->sampleAsSegments != nullptr) {
    IntersectionSamples samples;
    samples.sketch = &sketch;
    samples.buffer = buffer;
    samples.first = first;
    samples.second = second;
    samples.firstOps = a;
    samples.secondOps = b;
    b->sampleAsSegments(sketch, &samples, &SampleSegment, second);
  }
  buffer->count = std::clamp(buffer->count, 0, kMaxIntersectionSamples);
  // Samples (first 0.7, second 0.1) and (first 0.2, second 0.9) show the effect: sorting by the
  // first parameter puts the latter at number 0, sorting by the second puts the former there. The
  // other parameter breaks ties, since std::sort does not keep the order of equal keys.
  const bool byFirst = !ClosedDomain(sketch, first);
  std::sort(buffer->samples, buffer->samples + buffer->count,
            [byFirst](const IntersectionSample& x, const IntersectionSample& y) {
              const double kx = byFirst ? x.firstParameter : x.secondParameter;
              const double ky = byFirst ? y.firstParameter : y.secondParameter;
              if (kx != ky) return kx < ky;
              const double ox = byFirst ? x.secondParameter : x.firstParameter;
              const double oy = byFirst ? y.secondParameter : y.firstParameter;
              return ox < oy;
            });
}

// Eliminates with the largest entry as pivot. For rows (1,2) and (4,2) with rhs (5,8) the pivot is
// 4, factor 0.25 and rest 1.5, giving xq = 2, xp = 1 and x = (1,2). The negated comparison on rest
// also rejects NaN entries, and x is left untouched when 0 is returned.
int32_t SolveLinear2x2(const double m[2][2], double x[2], const double rhs[2]) {
  // Complete pivoting; entries compared in the order (0,0), (1,0), (0,1), (1,1).
  int32_t pr = 0;
  int32_t pc = 0;
  double best = std::fabs(m[0][0]);
  const int32_t order[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  for (const auto& rc : order) {
    const double v = std::fabs(m[rc[0]][rc[1]]);
    if (v > best) {
      best = v;
      pr = rc[0];
      pc = rc[1];
    }
  }
  if (!(best != 0.0)) return 0;
  const int32_t qr = 1 - pr;
  const int32_t qc = 1 - pc;
  const double factor = m[qr][pc] / m[pr][pc];
  const double rest = m[qr][qc] - factor * m[pr][qc];
  // A remainder at rounding level is a singular system too (a tangency met
  // in floating point): solving it would throw the parameters far away.
  if (!(std::fabs(rest) > kSingularRatio * best)) return 0;
  const double xq = (rhs[qr] - factor * rhs[pr]) / rest;
  const double xp = (rhs[pr] - m[pr][qc] * xq) / m[pr][pc];
  if (!std::isfinite(xp) || !std::isfinite(xq)) return 0;
  // The pivot may sit in either column, so the results go back by column index.
  x[pc] = xp;
  x[qc] = xq;
  return 1;
}

namespace {

// The key order is the path order that UpdateBuffer passes on. The buffer belongs to the cache and
// must not be freed by callers.
IntersectionBuffer* Crossings(const Sketch& sketch, GObj* first, GObj* second) {
  GObj* key[2] = {first, second};
  return static_cast<IntersectionBuffer*>(ResultCache::Get(sketch, 2, key));
}

}  // namespace

bool MakeGeneralIntersectionParams(const Sketch& sketch, uint32_t* crossing, GObj* first,
                                   GObj* second, PointD near) {
  IntersectionBuffer* buffer = Crossings(sketch, first, second);
  if (buffer == nullptr || buffer->count <= 0) {
    if (crossing != nullptr) *crossing = 0;
    return false;
  }
  int32_t bestIndex = 0;
  // Compares squared distances: near (0,0), samples (3,4) and (1,1) give 25 and 2, so index 1
  // wins.
  double best = HUGE_VAL;
  for (int32_t i = 0; i < buffer->count; ++i) {
    const double dx = buffer->samples[i].x - near.x;
    const double dy = buffer->samples[i].y - near.y;
    const double d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  if (crossing != nullptr) *crossing = static_cast<uint32_t>(bestIndex);
  return true;
}

// A result of 0 means the list was computed and is empty, while -1 means the cache returned no
// buffer.
int32_t CountGeneralIntersections(const Sketch& sketch, GObj* first, GObj* second) {
  IntersectionBuffer* buffer = Crossings(sketch, first, second);
  return buffer != nullptr ? buffer->count : -1;
}

// Returns the stored sample point without refinement, so it can differ slightly from what
// SolveGeneralIntersection gives for the same crossing.
bool NearestGeneralIntersection(const Sketch& sketch, GObj* first, GObj* second, PointD point,
                                PointD* samplePoint) {
  uint32_t k = 0;
  if (!MakeGeneralIntersectionParams(sketch, &k, first, second, point)) return false;
  IntersectionBuffer* buffer = Crossings(sketch, first, second);
  if (samplePoint != nullptr) {
    *samplePoint = PointD{buffer->samples[k].x, buffer->samples[k].y};
  }
  return true;
}

bool SolveGeneralIntersection(Sketch& sketch, GObj* first, GObj* second, int32_t k, PointD* point) {
  if (first == nullptr || second == nullptr || point == nullptr) return false;
  FreshScreenRect(sketch, first);
  FreshScreenRect(sketch, second);
  if (!ShortRect::Overlaps(first->screenRect, second->screenRect)) return false;
  if (IsSampledCurve(first) && !SameSampledFunction(sketch, first, second)) return false;
  PairSide a{&sketch, first, SamplingInfoOf(first), 0, {}};
  PairSide b{&sketch, second, SamplingInfoOf(second), 0, {}};
  if (a.ops == nullptr || b.ops == nullptr || a.ops->pointAndTangent == nullptr ||
      b.ops->pointAndTangent == nullptr) {
    return false;
  }
  // Evaluating the second path can change other state. If the first path is its parent, that state
  // must be back before the first is evaluated again, hence mode 2; otherwise one restore at the
  // end is enough.
  if (b.ops->saveState != nullptr && b.ops->restoreState != nullptr) {
    b.mode = IsParentOf(sketch, first, second) ? 2 : 1;
  }
  bool found = false;
  try {
    // Saved before Crossings, because filling the cache may sample the second path and change its
    // state as well.
    b.Save();
    IntersectionBuffer* buffer = Crossings(sketch, first, second);
    if (buffer != nullptr && buffer->count > 0) {
      // With 3 crossings, k = 5 selects number 2 and a negative k selects number 0.
      const int32_t index = std::clamp(k, 0, buffer->count - 1);
      double pa = buffer->samples[index].firstParameter;
      double pb = buffer->samples[index].secondParameter;
      found = Refine(a, b, &pa, &pb, point);
    }
    b.Restore();
  } catch (const std::bad_alloc&) {
    found = false;
  }
  return found;
}

void InstallGeneralIntersectionCache(Modules& modules) {
  ResultCacheCallbacks callbacks;
  callbacks.create = &CreateBuffer;
  callbacks.update = &UpdateBuffer;
  callbacks.free = &FreeBuffer;
  modules.Hooks<ResultCacheCallbacks>().Install(callbacks);
}

}  // namespace vel
