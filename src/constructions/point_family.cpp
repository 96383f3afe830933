// The point row of the trace kinds, its family operations: the output
// drawing (every shown sample moved into output pixels for the drawing
// layer) and the hit tests, of separate points and of connected loci.
#include <cmath>

#include "constructions/locus.h"
#include "constructions/point_trace.h"
#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "constructions/trace_kind.h"
#include "constructions/trace_output.h"
#include "constructions/trace_samples.h"
#include "engine/base/object_class.h"
#include "engine/geometry/screen_tests.h"

namespace vel {
namespace {

// One point sample as the operations read it, whichever owner wrote it.
struct PointOfSample {
  double x;
  double y;
  int32_t state;  // loci: the PlotSample state; iterated images: 1 or 0
};

// The locus flag has to match whoever wrote the buffer: the two layouts differ in size and in what
// follows y. An iterated image's flag is folded to 1 or 0, so both kinds can be compared with
// kSampleNone.
PointOfSample ReadPoint(const uint8_t* sample, bool locus) {
  if (locus) {
    const auto s = ReadTraceSample<PlotSample>(sample);
    return PointOfSample{s.x, s.y, s.state};
  }
  const auto s = ReadTraceSample<IteratedPointSample>(sample);
  return PointOfSample{s.x, s.y, s.defined != 0 ? 1 : 0};
}

// Hit tests work on whole screen pixels, so a sample is rounded before any distance or segment is
// taken from it.
ScreenPoint Rounded(const PointOfSample& p) {
  return ScreenPoint{ToScreenCoordinate(p.x), ToScreenCoordinate(p.y)};
}

// Shown as separate points: whatever an iterated image traces, and a
// locus in points-only form.
bool SeparatePoints(const GObj* owner) {
  // The order matters: AsLocus is reached only after IsLocusOwner has confirmed the class and the
  // record size.
  return !IsLocusOwner(owner) || AsLocus(owner)->showAsPoints != 0;
}

// --- output drawing ---

void MapPlotSample(uint8_t* sample, const OutputTransform& m) {
  // The sample is copied out, changed and written back whole, so its driver value and state
  // survive the mapping. A sample in state kSampleNone keeps its old coordinates, which may lie
  // out of range.
  auto s = ReadTraceSample<PlotSample>(sample);
  if (s.state == kSampleNone) return;
  // Rounding comes after the mapping, so the stored doubles end up as whole output pixels.
  s.x = ToScreenCoordinate(MapOutputX(s.x, m));
  s.y = ToScreenCoordinate(MapOutputY(s.y, m));
  WriteTraceSample(sample, s);
}

void MapIteratedSample(uint8_t* sample, const OutputTransform& m) {
  auto s = ReadTraceSample<IteratedPointSample>(sample);
  if (s.defined == 0) return;
  s.x = ToScreenCoordinate(MapOutputX(s.x, m));
  s.y = ToScreenCoordinate(MapOutputY(s.y, m));
  WriteTraceSample(sample, s);
}

// The sample size and the mapping function are chosen together, because the walk steps by that
// size and the function reads the layout that goes with it.
void DrawPointFamilyScaled(DrawContext* dc, const TraceFamily& family, OutputRecord*) {
  if (IsLocusOwner(family.owner)) {
    DrawFamilyMapped(dc, family, kTraceKindPoint, sizeof(PlotSample), &MapPlotSample);
  } else {
    DrawFamilyMapped(dc, family, kTraceKindPoint, sizeof(IteratedPointSample), &MapIteratedSample);
  }
}

// --- hit tests ---

// Everything a walk needs; the marquee form sets rect.
struct HitWalk {
  bool locus;
  bool separate;
  ScreenPoint point;
  // Null selects the point form; otherwise the rectangle decides and point, reach and lineWidth
  // are not read.
  const ShortRect* rect;
  int32_t reach;      // separate points and run starts: on both axes
  int32_t lineWidth;  // segments between joined samples
  bool hasPrevious;
  // Meaningful only while hasPrevious is true.
  ScreenPoint previous;
  bool hit;
};

// The area is a square, not a circle: with a reach of 4, an offset of (4, 4) still counts and (5,
// 0) does not.
bool Near(ScreenPoint a, ScreenPoint p, int32_t reach) {
  return std::abs(int32_t{a.x} - p.x) <= reach && std::abs(int32_t{a.y} - p.y) <= reach;
}

bool PointHits(const HitWalk& walk, ScreenPoint at) {
  if (walk.rect != nullptr) return ShortRect::ContainsPoint(*walk.rect, at.x, at.y) != 0;
  return Near(at, walk.point, walk.reach);
}

bool SegmentHits(const HitWalk& walk, ScreenPoint a, ScreenPoint b) {
  if (walk.rect != nullptr) return SegmentHitsShortRect(*walk.rect, a, b) != 0;
  return SegmentHitTest(walk.lineWidth, a, b, walk.point) != 0;
}

// Returns false exactly when it has recorded a hit, which asks the walk to stop. The hit flag is
// assigned afresh by later samples, so a walk that went on could lose it.
bool HitSample(void* data, uint8_t* sample) {
  auto* walk = static_cast<HitWalk*>(data);
  const PointOfSample p = ReadPoint(sample, walk->locus);
  if (walk->separate) {
    walk->hit = p.state != kSampleNone && PointHits(*walk, Rounded(p));
    return !walk->hit;
  }
  switch (p.state) {
    case kSampleNone:
      // A gap forgets the previous point, so that the samples on either side of it are not joined
      // by a segment.
      walk->hasPrevious = false;
      return true;
    case kSampleRunStart:
      walk->previous = Rounded(p);
      walk->hasPrevious = true;
      // The start is tested as a point because a run of a single sample has no segment that could
      // be hit.
      walk->hit = PointHits(*walk, walk->previous);
      return !walk->hit;
    case kSampleStraight:
      // The sample is passed over and previous stays as it was. With (0, 0) starting a run, (5, 0)
      // in this state and (10, 0) joined, one segment from (0, 0) to (10, 0) is tested.
      return true;
    default: {
      const ScreenPoint at = Rounded(p);
      // Neighbours that round to the same pixel add no segment. A joined sample that has no
      // previous point is not tested, but serves as the start of the next segment.
      if (walk->hasPrevious && !(at == walk->previous)) {
        walk->hit = SegmentHits(*walk, walk->previous, at);
      }
      walk->previous = at;
      walk->hasPrevious = true;
      return !walk->hit;
    }
  }
}

int32_t WalkHits(const TraceFamily& family, ScreenPoint point, const ShortRect* rect) {
  const GObj* owner = family.owner;
  if (owner == nullptr || family.iterate == nullptr) return 0;
  const bool separate = SeparatePoints(owner);
  // The radius is rounded up and one pixel added: a radius of 2.5 gives a reach of 4. Separate
  // points take it from the point style, run starts from the line width.
  const int32_t reach =
      separate ? static_cast<int32_t>(std::ceil(PointMetrics(owner->pointStyle).dotRadius)) + 1
               : static_cast<int32_t>(std::ceil(LineMetrics(owner->lineWidth).sampleHitRadius)) + 1;
  // The values are given by position, so their order must follow the fields of HitWalk.
  HitWalk walk{IsLocusOwner(owner),
               separate,
               point,
               rect,
               reach,
               static_cast<int32_t>(std::ceil(LineMetrics(owner->lineWidth).penWidth)),
               false,
               ScreenPoint{},
               false};
  family.iterate(family.iteratorData, &HitSample, &walk);
  return walk.hit ? 1 : 0;
}

int32_t HitTestPointFamily(Sketch&, const TraceFamily& family, ScreenPoint point) {
  return WalkHits(family, point, nullptr);
}

// The empty point only fills the field, since the rectangle is set and takes precedence in both
// tests.
int32_t HitTestPointFamilyRect(Sketch&, const TraceFamily& family, const ShortRect& rect) {
  return WalkHits(family, ScreenPoint{}, &rect);
}

}  // namespace

// The size test makes the cast to Locus valid for reading its fields. An owner that fails here is
// treated as an iterated image by the drawing and the hit tests.
bool IsLocusOwner(const GObj* owner) {
  return owner != nullptr && ClassOf(owner) == ObjectClass::Locus &&
         owner->allocatedSize >= sizeof(Locus);
}

// Sets only the family slots. InstallPointTraceKind fills other slots of the same row, so neither
// call overwrites the other's work.
void InstallPointFamilyOps() {
  TraceKind* row = MutableTraceKind(kTraceKindPoint);
  row->drawFamilyScaled = &DrawPointFamilyScaled;
  row->hitTestFamily = &HitTestPointFamily;
  row->hitTestFamilyRect = &HitTestPointFamilyRect;
}

}  // namespace vel
