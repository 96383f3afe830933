// The straight row of the trace kinds (segments, rays, lines and axes): a
// 48-byte sample of each member's visible ends, the output drawing of the
// family, and its hit tests. The plain and selected drawing belong to the
// drawing layer, which reads the samples alone.
#include <cmath>

#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "constructions/trace_kind.h"
#include "constructions/trace_output.h"
#include "constructions/trace_samples.h"
#include "engine/geometry/screen_tests.h"
#include "engine/sketch/screen_geometry.h"

namespace vel {
namespace {

constexpr int32_t kStraightSampleBytes = sizeof(StraightTraceSample);

int32_t StraightSampleSize(GObj*, int32_t) {
  return kStraightSampleBytes;
}

PointD FromScreen(ScreenPoint p) {
  return PointD{static_cast<double>(p.x), static_cast<double>(p.y)};
}

// Writes one record and answers the address after it. An undefined member still takes its place as
// a zeroed record with defined 0, so the samples keep an even stride and later walks can skip it.
uint8_t* WriteStraightSample(GObj* traced, uint8_t* at, TraceScratch*) {
  if (at == nullptr) return nullptr;
  StraightTraceSample s{};
  if (HasStraightLayout(traced) && traced->defined != 0) {
    // During a full recompute the screen copies are held back, yet the sample needs this step's
    // ends, so they are refreshed here before being read.
    if (ScreenUpdateHeldBack(traced)) Straight::RefreshScreenCopies(traced);
    const Straight* st = AsStraight(traced);
    // Starts from the exact defining points, which are right for a segment. A ray keeps its first
    // one and takes its far end from the clipped screen copy.
    PointD first{st->line.x0, st->line.y0};
    PointD second{st->line.x1, st->line.y1};
    switch (StraightLineKind(traced)) {
      case kLineKindSegment:
        break;
      case kLineKindRay:
        second = FromScreen(st->screenEnd);
        break;
      default:  // lines and axes reach the clip square at both ends
        first = FromScreen(st->screenStart);
        second = FromScreen(st->screenEnd);
        break;
    }
    s.x0 = first.x;
    s.y0 = first.y;
    s.x1 = second.x;
    s.y1 = second.y;
    s.screenStart = st->screenStart;
    s.screenEnd = st->screenEnd;
    s.defined = 1;
  }
  WriteTraceSample(at, s);
  return at + kStraightSampleBytes;
}

// Notes in the scratch record which object is traced and its genus. Both pointers may be null; the
// writer is answered in any case.
TraceSampleWriter BeginStraightSamples(GObj* traced, int32_t, TraceScratch* scratch, int32_t) {
  if (scratch != nullptr && traced != nullptr) {
    scratch->traced = traced->self;
    scratch->genus = traced->genus;
  }
  return &WriteStraightSample;
}

// Works on a copy and writes it back, so the buffer itself changes and a second call would map the
// sample twice. The exact ends and the screen ends are each mapped from their own values.
void MapStraightSample(uint8_t* sample, const OutputTransform& m) {
  auto s = ReadTraceSample<StraightTraceSample>(sample);
  if (s.defined == 0) return;
  s.x0 = MapOutputX(s.x0, m);
  s.y0 = MapOutputY(s.y0, m);
  s.x1 = MapOutputX(s.x1, m);
  s.y1 = MapOutputY(s.y1, m);
  s.screenStart = ScreenPoint{ToScreenCoordinate(MapOutputX(s.screenStart.x, m)),
                              ToScreenCoordinate(MapOutputY(s.screenStart.y, m))};
  s.screenEnd = ScreenPoint{ToScreenCoordinate(MapOutputX(s.screenEnd.x, m)),
                            ToScreenCoordinate(MapOutputY(s.screenEnd.y, m))};
  WriteTraceSample(sample, s);
}

void DrawStraightFamilyScaled(DrawContext* dc, const TraceFamily& family, OutputRecord*) {
  DrawFamilyMapped(dc, family, kTraceKindStraight, kStraightSampleBytes, &MapStraightSample);
}

// State of one hit walk: with a rect the members are tested against it and point is ignored; with
// a null rect the point is tested.
struct HitWalk {
  ScreenPoint point;
  const ShortRect* rect;
  int32_t lineWidth;
  bool hit;
};

// True asks for the next member, false ends the walk. Since hit is overwritten by each defined
// member, the answer relies on the iteration stopping at the first false.
bool HitMember(void* data, uint8_t* sample) {
  auto* walk = static_cast<HitWalk*>(data);
  const auto s = ReadTraceSample<StraightTraceSample>(sample);
  if (s.defined == 0) return true;
  walk->hit = walk->rect != nullptr
                  ? SegmentHitsShortRect(*walk->rect, s.screenStart, s.screenEnd) != 0
                  : SegmentHitTest(walk->lineWidth, s.screenStart, s.screenEnd, walk->point) != 0;
  return !walk->hit;
}

// The width comes from the family's owner, not from the traced object, and is rounded up: at
// factor 1 a pen of 0.5 counts as 1.
int32_t WalkHits(const TraceFamily& family, ScreenPoint point, const ShortRect* rect) {
  if (family.owner == nullptr || family.iterate == nullptr) return 0;
  HitWalk walk{point, rect,
               static_cast<int32_t>(std::ceil(LineMetrics(family.owner->lineWidth).penWidth)),
               false};
  family.iterate(family.iteratorData, &HitMember, &walk);
  return walk.hit ? 1 : 0;
}

int32_t HitTestStraightFamily(Sketch&, const TraceFamily& family, ScreenPoint point) {
  return WalkHits(family, point, nullptr);
}

int32_t HitTestStraightFamilyRect(Sketch&, const TraceFamily& family, const ShortRect& rect) {
  return WalkHits(family, ScreenPoint{}, &rect);
}

}  // namespace

// The sample size, the writer's advance and the drawing stride all use kStraightSampleBytes and
// must stay equal. Samples hold plain values, so no freeBuffer is set here.
void InstallStraightTraceKind() {
  TraceKind* row = MutableTraceKind(kTraceKindStraight);
  row->sampleSize = &StraightSampleSize;
  row->beginWriting = &BeginStraightSamples;
  row->drawFamilyScaled = &DrawStraightFamilyScaled;
  row->hitTestFamily = &HitTestStraightFamily;
  row->hitTestFamilyRect = &HitTestStraightFamilyRect;
}

}  // namespace vel
