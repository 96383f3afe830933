#pragma once
// The break and end pass over the point samples of a locus or plot: which
// consecutive samples are joined by a segment (steep jumps at poles are
// not), where a defined run ends at the edge of the domain where the curve
// exists (found by bisection), and how the two ends of the curve are
// marked.
//
// The samples are scanned in fixed slices of 512, whatever number of
// workers the pool grants, so the result never depends on it. A slice
// touches only its own samples; the seams between slices are joined on the
// calling thread afterwards.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

inline constexpr int32_t kBreakSliceSamples = 512;
// Samples a worker slot of the scan gets at least: two slices, so that the
// scan of a plot of ten thousand samples spreads over the workers that have
// just sampled it (still awake) instead of running on one thread after them.
inline constexpr int32_t kBreakSamplesPerSlot = 2 * kBreakSliceSamples;

// The curve at one driver value: false where it has no point.
using CurvePointFn = bool (*)(void* data, double value, PointD* point);

struct CurveSource {
  CurvePointFn pointAt = nullptr;
  void* data = nullptr;
  // The evaluation may run on several workers at once (a plot's compiled
  // programs). A locus moves its shared driver: its slices all run on the
  // calling thread.
  bool threadSafe = false;
};

struct BreakScanContext;

// One slice of the scan (the pass's job record).
struct BreakScanJob {
  const BreakScanContext* context = nullptr;
  int32_t first = 0;  // first and last sample of the slice
  int32_t last = 0;
  // The rounded screen step into the first sample on entry; the step into
  // the last one when the slice is done.
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t entryDx = 0;  // the entry step, kept for the seam
  int32_t entryDy = 0;
  int32_t endedOnPoint = 0;
  // Whether the sample before the first one exists (read before the run,
  // so that slices never read each other's samples).
  int32_t previousDefined = 0;
  ShortRect bounds;  // grown by boundary refinements
};

// Turn test between a previous step and a step: true for a break.
bool TurnBreaks(int32_t px, int32_t py, int32_t cx, int32_t cy);
// Whether a step is suspect after the previous one on either axis.
bool StepSuspect(int32_t px, int32_t py, int32_t cx, int32_t cy);

// The pass over the locus' point samples; bounds grow by refined points
// and by end marks. A batch that cannot be reserved skips the pass: the
// samples stay at states 0 and 1 and no end is marked.
void MarkPlotBreaks(GObj* locus, const CurveSource& source, ShortRect* bounds);
// The same with the locus' own point evaluation, on the calling thread
// (the sketch is the locus' and the current one).
void MarkPlotBreaks(const Sketch& sketch, GObj* locus, ShortRect* bounds);

// The chord of the curve around a driver value: two points at value - h
// and value + h within 10 pixels of each other on both axes, h halved up
// to 9 times (*used gets the h of the pair). False when there is no such
// pair.
bool FindEndChord(const CurveSource& source, double value, double h, PointD* before, PointD* after,
                  double* used = nullptr);

}  // namespace vel
