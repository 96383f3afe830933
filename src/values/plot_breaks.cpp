/*
 * Decides which neighbouring samples of a plotted curve are drawn connected and where the line
 * breaks. The samples are cut into slices that may be scanned in parallel; each scan changes only
 * samples of its own slice, and the calling thread then joins the seams between slices and, on a
 * closed curve, the seam from last to first. Where the curve stops existing between two samples,
 * the defined one is moved towards the edge by bisection. The ends are marked last, from the
 * refined samples. A break is expressed by leaving a sample as a run start.
 */
#include "values/plot_breaks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "constructions/locus.h"
#include "constructions/style_metrics.h"
#include "engine/base/object_class.h"
#include "engine/geometry/line_geometry.h"
#include "values/locus_evaluation.h"
#include "values/worker_pool.h"

namespace vel {

// Shared by all slices of one scan. It lives on the stack of MarkPlotBreaks, so the pool run must
// be over before that function returns.
struct BreakScanContext {
  uint8_t* samples = nullptr;
  int32_t stride = 0;
  int32_t count = 0;
  CurveSource source;
};

namespace {

constexpr int32_t kSuspectStep = 25;
constexpr int32_t kShrinkRatio = 8;
constexpr int32_t kGrowRatio = 10;
constexpr int32_t kMaxBisections = 40;
constexpr double kRefineLimit = 30000.0;
// Squared distances in pixels: refinement goes on while a move lies between 0.0001 and 100 pixels.
constexpr double kMinRefineStep2 = 1e-8;
constexpr double kMaxRefineStep2 = 10000.0;
constexpr double kChordPixels = 10.0;
constexpr int32_t kChordHalvings = 9;

// The pool's job: a run of slices.
struct SliceRun {
  BreakScanJob* slices;
  int32_t firstSlice;
  int32_t sliceCount;
};

// The stride is in bytes and may exceed the size of PlotSample; the offset is computed in 64 bits
// so that a long table cannot overflow it.
PlotSample* SampleAt(const BreakScanContext& c, int32_t i) {
  return reinterpret_cast<PlotSample*>(c.samples + static_cast<int64_t>(i) * c.stride);
}

// The clamp also keeps StepBetween within range: two coordinates differ by at most 2,000,000,000,
// which still fits 32 bits.
int32_t Rounded(double v) {
  const double r = std::floor(v + 0.5);
  return static_cast<int32_t>(std::clamp(r, -1.0e9, 1.0e9));
}

void StepBetween(const PlotSample* a, const PlotSample* b, int32_t* dx, int32_t* dy) {
  *dx = Rounded(b->x) - Rounded(a->x);
  *dy = Rounded(b->y) - Rounded(a->y);
}

void AddPoint(ShortRect* bounds, double x, double y, int32_t margin) {
  const int64_t rx = Rounded(x);
  const int64_t ry = Rounded(y);
  ShortRect::Union(bounds,
                   ShortRect::FromEdges(rx - margin, ry - margin, rx + margin, ry + margin));
}

// Points beyond the limit are treated like points that do not exist, so a curve running off to
// infinity is followed only that far.
bool Refinable(const CurveSource& source, double t, PointD* p) {
  return source.pointAt(source.data, t, p) && std::fabs(p->x) <= kRefineLimit &&
         std::fabs(p->y) <= kRefineLimit;
}

// Moves the defined sample of a defined/undefined pair towards the edge of
// where the curve exists. `shift` is added to the undefined sample's
// parameter (the closing seam of a closed curve) and taken off again.
void RefineBoundary(const BreakScanContext& c, int32_t definedIndex, int32_t undefinedIndex,
                    double shift, ShortRect* bounds) {
  PlotSample* d = SampleAt(c, definedIndex);
  const PlotSample* u = SampleAt(c, undefinedIndex);
  double tDefined = d->t;
  double tUndefined = u->t + shift;
  PointD last{d->x, d->y};
  bool moved = false;
  // Halves the parameter interval, keeping the defined end on the curve and the other off it. For
  // a curve that starts at 0 with samples at -1 and 1, the trials are 0, -0.5, -0.25 and so on.
  for (int32_t k = 0; k < kMaxBisections; ++k) {
    const double mid = 0.5 * (tDefined + tUndefined);
    // No double is left between the two ends, so further halving would not move anything.
    if (mid == tDefined || mid == tUndefined) break;
    PointD p{};
    if (!Refinable(c.source, mid, &p)) {
      tUndefined = mid;
      continue;
    }
    const double dx = p.x - last.x;
    const double dy = p.y - last.y;
    const double d2 = dx * dx + dy * dy;
    tDefined = mid;
    last = p;
    moved = true;
    // The point just found is kept even when its move ends the search, be it tiny or a jump.
    if (!(d2 > kMinRefineStep2 && d2 < kMaxRefineStep2)) break;
  }
  if (!moved) return;
  d->x = last.x;
  d->y = last.y;
  d->t = tDefined;
  AddPoint(bounds, last.x, last.y, 0);
}

void ScanSlice(BreakScanJob* job) {
  const BreakScanContext& c = *job->context;
  // The step that leads into the slice, prepared by MarkPlotBreaks; (0, 0) when there is no
  // defined pair before it.
  int32_t px = job->dx;
  int32_t py = job->dy;
  for (int32_t i = job->first + 1; i <= job->last; ++i) {
    PlotSample* previous = SampleAt(c, i - 1);
    PlotSample* sample = SampleAt(c, i);
    const bool previousDefined = previous->state != kSampleNone;
    const bool defined = sample->state != kSampleNone;
    if (previousDefined != defined) {
      RefineBoundary(c, defined ? i : i - 1, defined ? i - 1 : i, 0.0, &job->bounds);
    }
    if (!defined) {
      px = 0;
      py = 0;
      continue;
    }
    if (!previousDefined) continue;  // a new run; the previous step is (0, 0)
    int32_t cx = 0;
    int32_t cy = 0;
    // Measured only here because the previous sample may have been moved by a refinement one round
    // earlier.
    StepBetween(previous, sample, &cx, &cy);
    // Both tests must agree before the line breaks. After a step of (3, 0), a step of (60, 0) is
    // suspect, as 8 times 3 is below 60, and breaks, as it exceeds 30. After (20, 0) the same step
    // is not suspect and is joined.
    if (!(StepSuspect(px, py, cx, cy) && TurnBreaks(px, py, cx, cy))) {
      sample->state = kSampleJoined;
      const bool beforeExists =
          i - 1 > job->first ? SampleAt(c, i - 2)->state != kSampleNone : job->previousDefined != 0;
      // Looks at a break again from the other side: if the steps fit when read backwards, the
      // previous sample is joined after all. After a jump of 60 a further step of 30 does this. It
      // needs a defined sample before, or the run start is a real beginning.
      if (previous->state == kSampleRunStart && !TurnBreaks(cx, cy, px, py) && beforeExists) {
        previous->state = kSampleJoined;
      }
      // Two identical steps put the previous sample in the middle of a straight piece. A run start
      // is not touched, as it must still open its line.
      if (cx == px && cy == py && previous->state == kSampleJoined) {
        previous->state = kSampleStraight;
      }
    }
    px = cx;
    py = cy;
  }
  // Overwritten with the last step of the slice, which JoinSeam needs for the next one; the
  // entering step survives in entryDx and entryDy.
  job->dx = px;
  job->dy = py;
  job->endedOnPoint = SampleAt(c, job->last)->state != kSampleNone ? 1 : 0;
}

void RunSlices(void* record) {
  const auto* run = static_cast<const SliceRun*>(record);
  for (int32_t s = 0; s < run->sliceCount; ++s) ScanSlice(&run->slices[run->firstSlice + s]);
}

// The seam between a slice and the sample before it, on the calling thread;
// `shift` places the previous sample's parameter before the slice's first
// (minus a domain length across the closing seam).
void JoinSeam(const BreakScanContext& c, const BreakScanJob& before, const BreakScanJob& slice,
              int32_t previousIndex, double shift, ShortRect* bounds) {
  PlotSample* previous = SampleAt(c, previousIndex);
  PlotSample* first = SampleAt(c, slice.first);
  const bool previousDefined = previous->state != kSampleNone;
  const bool defined = first->state != kSampleNone;
  // The shift is added to whichever sample is undefined, so its sign turns when that is the
  // slice's first one.
  if (previousDefined != defined) {
    if (defined) {
      RefineBoundary(c, slice.first, previousIndex, shift, bounds);
    } else {
      RefineBoundary(c, previousIndex, slice.first, -shift, bounds);
    }
  }
  if (before.endedOnPoint && defined &&
      !(StepSuspect(before.dx, before.dy, slice.entryDx, slice.entryDy) &&
        TurnBreaks(before.dx, before.dy, slice.entryDx, slice.entryDy)) &&
      first->state == kSampleRunStart) {
    first->state = kSampleJoined;
  }
}

double ChordDirection(PointD from, PointD to) {
  double angle = 0.0;
  if (VectorAngleAndProjection(to, from, PointD{from.x + 1.0, from.y}, nullptr, nullptr, nullptr,
                               nullptr, &angle)) {
    return angle;
  }
  return std::atan2(to.y - from.y, to.x - from.x);
}

// One end: 2 with its outward direction when a chord can be found about
// it, else 1.
int32_t MarkEnd(const CurveSource& source, const Locus* locus, const PlotSample* end, bool start,
                double* direction, ShortRect* bounds) {
  if (end->state == kSampleNone) return kEndNone;
  // Half the average spacing of the samples: a domain of 10 with 100 samples gives 0.05.
  const double h = (locus->domainMax - locus->domainMin) / (2.0 * locus->sampleCount);
  PointD before{};
  PointD after{};
  if (!FindEndChord(source, end->t, h, &before, &after)) return kEndNone;
  *direction = start ? ChordDirection(after, before) : ChordDirection(before, after);
  // The arrowhead reaches beyond the end point, so the bounds grow by its length on every side.
  const int32_t size = static_cast<int32_t>(std::ceil(LineMetrics(locus->lineWidth).arrowLength));
  AddPoint(bounds, end->x, end->y, std::max(size, 0));
  return kEndMarked;
}

int32_t PlainEnd(const PlotSample* end) {
  return end->state == kSampleNone ? kEndNone : kEndPlain;
}

void MarkEnds(const CurveSource& source, Locus* locus, ShortRect* bounds) {
  const PlotSample* first = locus->PointSample(0);
  const PlotSample* last = locus->PointSample(locus->sampleCount - 1);
  switch (locus->domainMode) {
    case kDomainClosed:
      locus->startEnd = kEndNone;
      locus->endEnd = kEndNone;
      break;
    case kDomainBounded:
      locus->startEnd = PlainEnd(first);
      locus->endEnd = PlainEnd(last);
      break;
    // The start is marked only when the domain begins elsewhere than at 0; at 0 it is a plain end.
    case kDomainStartOnly:
      locus->startEnd = locus->domainMin != 0.0
                            ? MarkEnd(source, locus, first, true, &locus->startDirection, bounds)
                            : PlainEnd(first);
      locus->endEnd = MarkEnd(source, locus, last, false, &locus->endDirection, bounds);
      break;
    default:
      locus->startEnd = MarkEnd(source, locus, first, true, &locus->startDirection, bounds);
      locus->endEnd = MarkEnd(source, locus, last, false, &locus->endDirection, bounds);
      break;
  }
}

struct LocusOnSketch {
  const Sketch* sketch;
  GObj* locus;
};

bool LocusPoint(void* data, double value, PointD* point) {
  const auto* at = static_cast<const LocusOnSketch*>(data);
  return LocusEvaluation::PointAtValue(*at->sketch, at->locus, value, point);
}

}  // namespace

bool TurnBreaks(int32_t px, int32_t py, int32_t cx, int32_t cy) {
  // Widened before multiplying: as 32-bit numbers, two steps of 50,000 pixels would already
  // overflow.
  const int64_t pxl = px;
  const int64_t pyl = py;
  const int64_t cxl = cx;
  const int64_t cyl = cy;
  if (pxl != 0 && std::llabs(cxl) > kGrowRatio * std::llabs(pxl)) return true;
  if (pyl != 0 && std::llabs(cyl) > kGrowRatio * std::llabs(pyl)) return true;
  // Without a previous step there is no direction to compare, so this always answers break and
  // StepSuspect alone decides: the second sample of a run joins if it lies within 25 pixels on
  // both axes.
  if (pxl == 0 && pyl == 0) return true;
  const int64_t dot = pxl * cxl + pyl * cyl;
  if (dot < 0) return true;
  // A turn of more than about 59 degrees.
  return 3 * std::llabs(pxl * cyl - pyl * cxl) > 5 * dot;
}

bool StepSuspect(int32_t px, int32_t py, int32_t cx, int32_t cy) {
  const auto axis = [](int64_t p, int64_t c) {
    // Small steps are never suspect, whatever their direction, so tight curves stay connected.
    if (std::llabs(c) <= kSuspectStep) return false;
    const bool signDiffers = p == 0 || (p < 0) != (c < 0);
    return signDiffers || kShrinkRatio * std::llabs(p) < std::llabs(c);
  };
  return axis(px, cx) || axis(py, cy);
}

bool FindEndChord(const CurveSource& source, double value, double h, PointD* before, PointD* after,
                  double* used) {
  // Looks for a chord around the value with at most 10 pixels on each axis, halving h up to nine
  // times, down to a 512th. Both sides must exist, so an end sample is also evaluated outside the
  // domain. On failure before and after may hold points of a rejected try.
  if (source.pointAt == nullptr || !(h > 0.0) || !std::isfinite(h)) return false;
  for (int32_t k = 0; k <= kChordHalvings; ++k, h *= 0.5) {
    if (!source.pointAt(source.data, value - h, before) ||
        !source.pointAt(source.data, value + h, after)) {
      continue;
    }
    if (std::fabs(after->x - before->x) <= kChordPixels &&
        std::fabs(after->y - before->y) <= kChordPixels) {
      if (used != nullptr) *used = h;
      return true;
    }
  }
  return false;
}

void MarkPlotBreaks(GObj* obj, const CurveSource& source, ShortRect* bounds) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Locus || source.pointAt == nullptr) return;
  Locus* locus = AsLocus(obj);
  const int32_t n = locus->sampleCount;
  if (locus->samples == nullptr || n <= 0 || locus->sampleStride < sizeof(PlotSample)) return;
  ShortRect ignored;
  if (bounds == nullptr) bounds = &ignored;

  BreakScanContext context;
  context.samples = locus->samples;
  context.stride = locus->sampleStride;
  context.count = n;
  context.source = source;
  const bool closed = locus->domainMode == kDomainClosed && n > 1;

  // Rounded up, so the last slice may be shorter than the others.
  const int32_t sliceCount = (n + kBreakSliceSamples - 1) / kBreakSliceSamples;
  std::vector<BreakScanJob> slices;
  try {
    slices.resize(static_cast<size_t>(sliceCount));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int32_t s = 0; s < sliceCount; ++s) {
    BreakScanJob& slice = slices[static_cast<size_t>(s)];
    slice.context = &context;
    slice.first = s * kBreakSliceSamples;
    slice.last = std::min(slice.first + kBreakSliceSamples, n) - 1;
    // The first slice has a predecessor only on a closed curve, where it is the last sample.
    const int32_t previous = slice.first > 0 ? slice.first - 1 : (closed ? n - 1 : -1);
    if (previous >= 0) {
      const PlotSample* a = SampleAt(context, previous);
      const PlotSample* b = SampleAt(context, slice.first);
      slice.previousDefined = a->state != kSampleNone ? 1 : 0;
      if (a->state != kSampleNone && b->state != kSampleNone)
        StepBetween(a, b, &slice.dx, &slice.dy);
    }
    // Kept apart because the scan overwrites dx and dy, while JoinSeam still needs the original
    // entry.
    slice.entryDx = slice.dx;
    slice.entryDy = slice.dy;
  }

  // A locus moves its one driver: all its slices run here, one after the
  // other.
  const int32_t wanted = source.threadSafe ? std::max(1, n / kBreakSamplesPerSlot) : 1;
  WorkerBatch batch;
  const int32_t granted = WorkerPool::Reserve(wanted, sizeof(SliceRun), &batch);
  if (granted <= 0) {
    // Without a pool (stopped, or no memory for the batch) the scan still
    // runs here: unscanned samples would each start a run of their own and
    // the curve would not show at all.
    SliceRun all{slices.data(), 0, sliceCount};
    RunSlices(&all);
  } else {
    for (int32_t j = 0; j < granted; ++j) {
      SliceRun* run = batch.JobAs<SliceRun>(j);
      // Spreads the slices evenly without gaps: 10 slices over 4 jobs start at 0, 2, 5 and 7. With
      // more jobs than slices some runs are empty, which RunSlices accepts.
      const int32_t from = static_cast<int32_t>(int64_t{j} * sliceCount / granted);
      const int32_t to = static_cast<int32_t>(int64_t{j + 1} * sliceCount / granted);
      run->slices = slices.data();
      run->firstSlice = from;
      run->sliceCount = to - from;
    }
    WorkerPool::Run(&RunSlices, &batch);
    WorkerPool::ReleaseBatch(&batch);
  }

  const double length = locus->domainMax - locus->domainMin;
  // Runs after all scans, since each seam needs the final step of one slice and the entering step
  // of the next.
  for (int32_t s = 0; s < sliceCount; ++s) {
    const BreakScanJob& slice = slices[static_cast<size_t>(s)];
    ShortRect::Union(bounds, slice.bounds);
    if (s > 0) {
      JoinSeam(context, slices[static_cast<size_t>(s - 1)], slice, slice.first - 1, 0.0, bounds);
    }
  }
  // The closing seam: the first sample follows the last one, a domain
  // length further on.
  if (closed) {
    JoinSeam(context, slices.back(), slices.front(), n - 1, -length, bounds);
    // The first sample opens the drawn line and, visited again, closes it:
    // skipped as a straight continuation it would leave a gap at both ends.
    PlotSample* first = SampleAt(context, 0);
    if (first->state == kSampleStraight) first->state = kSampleJoined;
  }
  MarkEnds(source, locus, bounds);
}

void MarkPlotBreaks(const Sketch& sketch, GObj* locus, ShortRect* bounds) {
  CurveSource source;
  // Lives on this stack frame, which is enough because the scan finishes before the call returns.
  LocusOnSketch at{&sketch, locus};
  source.pointAt = &LocusPoint;
  source.data = &at;
  MarkPlotBreaks(locus, source, bounds);
}

}  // namespace vel
