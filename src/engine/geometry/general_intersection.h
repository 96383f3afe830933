#pragma once
// Crossings of two paths found numerically: the second path is sampled as
// segments, the first intersects each segment, the crossings are numbered in
// a stable order and the chosen one is refined by Newton's method on the two
// curves. The crossings of a pair are computed once per change of either
// path and kept in the result cache for every intersection point of the pair.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/geometry/line_geometry.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct IntersectionSamples;

// Called once per consecutive sample segment of a path; sampleNumber counts
// the segments from 0.
using SampleSegmentFn = void (*)(void* context, int32_t sampleNumber, const LineGeometry& segment);

// The intersection operations of one kind of path (PathClass::GetSamplingInfo).
// A missing operation is null. Straights, circles and arcs intersect a
// segment; polygon boundaries and sampled curves sample themselves as
// segments and map a segment's local parameter back to their own. Every
// operation receives the sketch the path lives in (a locus evaluates its
// driver's chain there).
struct PathSamplingInfo {
  // Paths whose evaluation changes other state (loci move their driver)
  // save and restore it; stateBytes is the buffer it needs.
  void (*saveState)(const Sketch& sketch, GObj* path, void* buffer) = nullptr;
  void (*restoreState)(const Sketch& sketch, GObj* path, void* buffer) = nullptr;
  // The point and the derivative by the parameter; 0 where undefined.
  int32_t (*pointAndTangent)(const Sketch& sketch, GObj* path, double parameter, PointD* point,
                             PointD* tangent) = nullptr;
  // Adds a sample for every crossing of the path with the segment (whose
  // local parameter runs 0..1 from its first point to its second).
  void (*intersectSegment)(const Sketch& sketch, GObj* path, const LineGeometry& segment,
                           IntersectionSamples* samples, int32_t segmentNumber) = nullptr;
  void (*sampleAsSegments)(const Sketch& sketch, void* context, SampleSegmentFn callback,
                           GObj* path) = nullptr;
  double (*mapParameter)(const Sketch& sketch, GObj* path, int32_t sampleNumber,
                         double local) = nullptr;
  int32_t stateBytes = 0;
  int32_t classData = 0;
};

inline constexpr int32_t kMaxIntersectionSamples = 1024;
inline constexpr int32_t kIntersectionSampleBytes = 32;
// The cached value of a pair: the samples, then their count at byte 32768.
inline constexpr int32_t kIntersectionBufferBytes =
    kMaxIntersectionSamples * kIntersectionSampleBytes + 8;

struct IntersectionSample {
  double firstParameter;
  double secondParameter;
  double x;
  double y;
};
static_assert(sizeof(IntersectionSample) == kIntersectionSampleBytes);

struct IntersectionBuffer {
  IntersectionSample samples[kMaxIntersectionSamples];
  int32_t count;
  int32_t pad;
};
static_assert(sizeof(IntersectionBuffer) == kIntersectionBufferBytes);

// The working context of one computation of the crossings of (first, second),
// paths of the sketch.
struct IntersectionSamples {
  const Sketch* sketch = nullptr;
  IntersectionBuffer* buffer = nullptr;
  GObj* first = nullptr;
  GObj* second = nullptr;
  const PathSamplingInfo* firstOps = nullptr;
  const PathSamplingInfo* secondOps = nullptr;

  // A crossing: sample numbers on the first and second path (-1 when the
  // parameter is already the path's own), the point, and the parameters.
  // Samples beyond the buffer's capacity are dropped.
  static void Add(int32_t firstSample, int32_t secondSample, PointD point,
                  IntersectionSamples* context, double secondParameter, double firstParameter);
};

// The intersection operations of a path object, or null.
const PathSamplingInfo* SamplingInfoOf(const GObj* path);

// Whether two sampled curves of the sketch are plots of the same function
// (their crossings are found by the curve routine of the plot class).
// Answers false until that class installs its test and routine.
using SameSampledFunctionFn = bool (*)(const Sketch& sketch, const GObj* a, const GObj* b);
using SampledCurveCrossingsFn = void (*)(const Sketch& sketch, GObj* a, GObj* b,
                                         IntersectionBuffer* buffer);
struct SampledFunctionRoutines {
  SameSampledFunctionFn same = nullptr;
  SampledCurveCrossingsFn crossings = nullptr;
};
bool SameSampledFunction(const Sketch& sketch, const GObj* a, const GObj* b);

// Orders the pair so that the first path can intersect a segment and the
// second can sample itself as segments; false when the pair is not eligible.
bool OrderGeneralIntersectionPair(const Sketch& sketch, GObj** first, GObj** second);
// The number of the crossing nearest the point (the first of equal
// distances); false when there is none.
bool MakeGeneralIntersectionParams(const Sketch& sketch, uint32_t* crossing, GObj* first,
                                   GObj* second, PointD near);
// The number of crossings, or -1 when none can be computed.
int32_t CountGeneralIntersections(const Sketch& sketch, GObj* first, GObj* second);
bool NearestGeneralIntersection(const Sketch& sketch, GObj* first, GObj* second, PointD point,
                                PointD* samplePoint);
// The refined crossing number k (clamped to the last) of the pair; false
// when the paths do not meet or the refinement fails.
bool SolveGeneralIntersection(Sketch& sketch, GObj* first, GObj* second, int32_t k, PointD* point);
// 0 when singular; otherwise 1 with the solution of m x = rhs.
int32_t SolveLinear2x2(const double m[2][2], double x[2], const double rhs[2]);
// Fills the crossings of the pair into the buffer (the cache's update).
void ComputeGeneralIntersections(const Sketch& sketch, GObj* first, GObj* second,
                                 IntersectionBuffer* buffer);
// Installs create/update/free as the result cache's callbacks.
void InstallGeneralIntersectionCache(Modules& modules);

}  // namespace vel
