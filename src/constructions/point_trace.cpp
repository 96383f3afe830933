// The point row of the trace kinds. A locus sample records where the traced
// point was for one driver value; whether it may be drawn is its state: 1
// for a point strictly inside the coordinate range, 0 otherwise. The break
// pass later joins the samples into runs.
#include "constructions/point_trace.h"

#include <cstring>

#include "constructions/locus.h"
#include "constructions/point.h"
#include "engine/base/object_class.h"

namespace vel {
namespace {

// The limit itself is excluded on both sides: 29999.5 is in range, 30000 is not.
constexpr double kCoordinateLimit = 30000.0;

static_assert(sizeof(TraceScratch::reserved) == sizeof(double),
              "the driver value lives in the scratch's reserved words");

// Must choose by the same test as BeginPointSamples, since the size returned here has to equal the
// step of the writer picked there: 24 bytes for iteration, 32 otherwise.
int32_t PointSampleSize(GObj*, int32_t mode) {
  return mode == kTraceForIteration ? kIteratedPointSampleBytes : kPointSampleBytes;
}

// On failure x and y are left alone, so the callers' initial zeros are what gets stored.
bool PositionOf(const GObj* traced, double* x, double* y) {
  if (traced == nullptr || ClassOf(traced) != ObjectClass::Point) return false;
  *x = AsPoint(traced)->x;
  *y = AsPoint(traced)->y;
  return true;
}

uint8_t* WriteLocusPointSample(GObj* traced, uint8_t* at, TraceScratch* scratch) {
  // A null position is handed back unchanged; otherwise the result is where the next sample goes.
  if (at == nullptr) return at;
  PlotSample sample{};
  const bool known = PositionOf(traced, &sample.x, &sample.y);
  sample.t = scratch != nullptr ? TraceDriverValue(scratch) : 0.0;
  // Strict bounds: NaN fails both comparisons.
  const bool inRange = sample.x > -kCoordinateLimit && sample.x < kCoordinateLimit &&
                       sample.y > -kCoordinateLimit && sample.y < kCoordinateLimit;
  // The known test cannot be dropped: an unreadable point leaves (0, 0), which is in range, and
  // the test also keeps a null traced from being dereferenced.
  sample.state = known && traced->defined != 0 && inRange ? kSampleRunStart : kSampleNone;
  std::memcpy(at, &sample, sizeof sample);
  return at + kPointSampleBytes;
}

// Unlike the locus writer it makes no range test; the flag records only whether the point could be
// read and is defined.
uint8_t* WriteIteratedPointSample(GObj* traced, uint8_t* at, TraceScratch*) {
  if (at == nullptr) return at;
  double x = 0.0;
  double y = 0.0;
  const bool known = PositionOf(traced, &x, &y);
  const int32_t defined = known && traced->defined != 0 ? 1 : 0;
  const int32_t pad = 0;
  std::memcpy(at, &x, sizeof x);
  std::memcpy(at + 8, &y, sizeof y);
  std::memcpy(at + 16, &defined, sizeof defined);
  // Fills the last four of the 24 bytes, so no stale buffer contents remain in the sample.
  std::memcpy(at + 20, &pad, sizeof pad);
  return at + kIteratedPointSampleBytes;
}

TraceSampleWriter BeginPointSamples(GObj* traced, int32_t mode, TraceScratch* scratch,
                                    int32_t count) {
  if (scratch != nullptr) {
    scratch->traced = traced != nullptr ? traced->self : kNoObject;
    scratch->genus = traced != nullptr ? traced->genus : 0;
    scratch->count = count;
    // Starts at zero, so this has to run before the evaluation sets the first driver value, or
    // that value would be lost.
    SetTraceDriverValue(scratch, 0.0);
  }
  return mode == kTraceForIteration ? &WriteIteratedPointSample : &WriteLocusPointSample;
}

}  // namespace

void SetTraceDriverValue(TraceScratch* scratch, double value) {
  if (scratch != nullptr) std::memcpy(scratch->reserved, &value, sizeof value);
}

// The value is copied bytewise, because the reserved words are not declared as a double. Without a
// scratch the result is 0.
double TraceDriverValue(const TraceScratch* scratch) {
  double value = 0.0;
  if (scratch != nullptr) std::memcpy(&value, scratch->reserved, sizeof value);
  return value;
}

void InstallPointTraceKind() {
  TraceKind* row = MutableTraceKind(kTraceKindPoint);
  row->sampleSize = &PointSampleSize;
  row->allocate = &AllocateTraceSamples;
  row->freeBuffer = &FreeTraceSamples;
  row->beginWriting = &BeginPointSamples;
}

}  // namespace vel
