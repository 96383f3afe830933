// Families of sampled shapes drawn as a view draws loci, compared with
// reference pictures (golden_compare.h): polylines with a break and marked
// ends, loci shown as points, per-sample colours, and families of straights
// and circles.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "constructions/circle.h"
#include "constructions/locus.h"
#include "constructions/point_trace.h"
#include "constructions/trace_samples.h"
#include "draw_test_support.h"
#include "engine/base/object_class.h"
#include "golden_compare.h"

namespace vel {
namespace {

using testing::PaintTarget;

constexpr int kShapesGoldenWidth = 240;
constexpr int kShapesGoldenHeight = 180;

constexpr ColorRef kShapesGoldenBlue = Rgb(20, 60, 200);
constexpr ColorRef kShapesGoldenRed = Rgb(200, 30, 30);
constexpr ColorRef kShapesGoldenGreen = Rgb(20, 140, 60);
constexpr ColorRef kShapesGoldenBlack = Rgb(0, 0, 0);

// The samples of one family, visited in order.
struct Samples {
  std::vector<uint8_t> bytes;
  int32_t stride = 0;
  int32_t count = 0;
  TraceScratch scratch;

  explicit Samples(int32_t s) : stride(s) {}
  uint8_t* Next() {
    bytes.resize(bytes.size() + static_cast<size_t>(stride));
    ++count;
    return bytes.data() + bytes.size() - stride;
  }
  static void Iterate(void* data, TraceSampleVisit visit, void* state) {
    auto* f = static_cast<Samples*>(data);
    for (int32_t i = 0; i < f->count; ++i) {
      if (!visit(state, f->bytes.data() + static_cast<size_t>(i) * f->stride)) return;
    }
  }
  TraceFamily View(GObj* owner, int32_t colours = 0) {
    return TraceFamily{owner, &scratch, &Samples::Iterate, this, colours};
  }
};

// The look a new locus gets from the default preferences: 3-pixel solid
// lines and medium points.
std::unique_ptr<Locus> ShapesGoldenMakeLocus(ColorRef colour) {
  auto locus = std::make_unique<Locus>();
  locus->classIndex = ToIndex(ObjectClass::Locus);
  locus->allocatedSize = sizeof(Locus);
  locus->genus = ToIndex(Genus::Locus);
  locus->opacity = 1.0f;
  locus->lineWidth = 2;
  locus->lineStyle = 2;
  locus->pointStyle = 2;
  locus->color = colour;
  locus->endpointMarks = 1;
  locus->domainMode = kDomainBounded;
  return locus;
}

void ShapesGoldenCompareWithReference(const QImage& painted, const char* name) {
  testing::CompareWithReference(painted, VELORA_GOLDEN_DIR, name);
}

void AddPoint(Samples* f, double x, double y, int32_t state, uint32_t colour = 0) {
  uint8_t* at = f->Next();
  WriteTraceSample(at, PlotSample{x, y, 0, state, 0});
  if (f->stride > static_cast<int32_t>(sizeof(PlotSample))) {
    std::memcpy(at + sizeof(PlotSample), &colour, sizeof colour);
  }
}

class SampledShapesGolden : public testing::SketchScene {
 protected:
  void TearDown() override {
    ResetTraceKinds();
    SketchScene::TearDown();
  }
  template <typename Op>
  const QImage& Paint(Op op) {
    target.context.sketch = sketch;
    target.context.BeginPaint(nullptr, nullptr);
    op(&target.context);
    target.context.EndPaint();
    target.dc.Finish();
    return target.image;
  }
  PaintTarget target{kShapesGoldenWidth, kShapesGoldenHeight};
};

TEST_F(SampledShapesGolden, PolylinesWithBreaksMarkedEndsDotsAndColours) {
  // y = 50 + 30 sin(x / 20), broken where 110 < x < 130, a square at its
  // start and an arrowhead along the curve at its end.
  Samples wave(sizeof(PlotSample));
  auto waveLocus = ShapesGoldenMakeLocus(kShapesGoldenBlue);
  double endDirection = 0;
  for (int32_t i = 0; i <= 100; ++i) {
    const double x = 20 + 2 * i;
    const bool gap = x > 110 && x < 130;
    const bool start = i == 0 || x == 130;
    AddPoint(&wave, x, 50 + 30 * std::sin(x / 20),
             gap ? kSampleNone : (start ? kSampleRunStart : kSampleJoined));
    endDirection = std::atan2(1.5 * std::cos(x / 20), 1.0);
  }
  waveLocus->sampleCount = wave.count;
  waveLocus->startEnd = kEndPlain;
  waveLocus->endEnd = kEndMarked;
  waveLocus->endDirection = endDirection;

  // A circle of twenty samples shown as points.
  Samples ring(sizeof(PlotSample));
  auto ringLocus = ShapesGoldenMakeLocus(kShapesGoldenRed);
  ringLocus->showAsPoints = 1;
  ringLocus->domainMode = kDomainClosed;
  for (int32_t i = 0; i < 20; ++i) {
    const double a = 6.2831853071796 * i / 20;
    AddPoint(&ring, 60 + 30 * std::cos(a), 130 + 30 * std::sin(a), kSampleRunStart);
  }
  ringLocus->sampleCount = ring.count;

  // A spiral whose samples carry their own colours, red to green.
  Samples spiral(sizeof(PlotSample) + 4);
  auto spiralLocus = ShapesGoldenMakeLocus(kShapesGoldenBlack);
  for (int32_t i = 0; i <= 60; ++i) {
    const double a = 0.2 * i;
    const double r = 5 + 0.6 * i;
    const auto t = static_cast<uint32_t>(255 * i / 60);
    AddPoint(&spiral, 170 + r * std::cos(a), 125 + r * std::sin(a),
             i == 0 ? kSampleRunStart : kSampleJoined, Rgb(255 - t, t, 40));
  }
  spiralLocus->sampleCount = spiral.count;
  spiralLocus->endpointMarks = 0;

  const TraceKind* row = GetTraceKind(kTraceKindPoint);
  ShapesGoldenCompareWithReference(Paint([&](DrawContext* dc) {
                                     row->drawFamily(dc, wave.View(waveLocus.get()));
                                     row->drawFamily(dc, ring.View(ringLocus.get()));
                                     row->drawFamily(dc, spiral.View(spiralLocus.get(), 1));
                                   }),
                                   "locus_polyline_points_colours");
}

TEST_F(SampledShapesGolden, FamiliesOfStraightsAndCircles) {
  // A fan of segments from (60, 150), one member not shown; and a family of
  // horizontal segments (drawn as device lines).
  Samples fan(sizeof(StraightTraceSample));
  for (int32_t i = 0; i < 9; ++i) {
    const double a = -0.2 - 0.3 * i;
    WriteTraceSample(
        fan.Next(),
        StraightTraceSample{
            60, 150, 60 + 100 * std::cos(a), 150 + 100 * std::sin(a), {}, {}, i == 4 ? 0 : 1, 0});
  }
  auto fanLocus = ShapesGoldenMakeLocus(Rgb(120, 120, 120));
  fanLocus->lineWidth = 1;
  fanLocus->sampleCount = fan.count;
  Samples rungs(sizeof(StraightTraceSample));
  for (int32_t i = 0; i < 5; ++i) {
    const double y = 20 + 8 * i;
    WriteTraceSample(rungs.Next(), StraightTraceSample{20, y, 100.0 - 10 * i, y, {}, {}, 1, 0});
  }
  auto rungLocus = ShapesGoldenMakeLocus(kShapesGoldenGreen);
  rungLocus->lineWidth = 1;
  rungLocus->sampleCount = rungs.count;

  // A circle traced as its centre moves along a line and its rim stays:
  // written by the circle row itself, drawn through the circle's own slot.
  GObj* centre = FreePoint(150, 90);
  GObj* rim = FreePoint(150, 60);
  GObj* circle = Make(ConstraintRow::CircleCenterPoint, {centre, rim}, kShapesGoldenBlue);
  circle->lineWidth = 1;
  const TraceKind* circles = GetTraceKind(kTraceKindCircle);
  Samples rings(circles->sampleSize(circle, kTraceForLocus));
  TraceSampleWriter write = circles->beginWriting(circle, kTraceForLocus, &rings.scratch, 6);
  for (int32_t i = 0; i < 6; ++i) {
    Point::MoveTo(*sketch, centre, 1, nullptr, false, 140 + 12 * i, 100 + 6 * i);
    GObj::Recompute(*sketch, circle, nullptr, false);
    write(circle, rings.Next(), &rings.scratch);
  }
  auto ringLocus = ShapesGoldenMakeLocus(kShapesGoldenRed);
  ringLocus->lineWidth = 1;
  ringLocus->sampleCount = rings.count;

  const TraceKind* straights = GetTraceKind(kTraceKindStraight);
  ShapesGoldenCompareWithReference(Paint([&](DrawContext* dc) {
                                     straights->drawFamily(dc, fan.View(fanLocus.get()));
                                     straights->drawFamily(dc, rungs.View(rungLocus.get()));
                                     circles->drawFamily(dc, rings.View(ringLocus.get()));
                                   }),
                                   "straight_circle_families");
}

}  // namespace
}  // namespace vel
