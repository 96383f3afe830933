// The drawing of sampled shapes: how the point samples of a locus become
// polyline runs, the highlight dots of selected dotted families, end
// markers, the device lines of axis-parallel straight families, and the
// thinning of selected circle and arc families.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "constructions/arc.h"
#include "constructions/circle.h"
#include "constructions/locus.h"
#include "constructions/point_trace.h"
#include "constructions/trace_samples.h"
#include "draw_test_support.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "render/draw_rules.h"
#include "render/layer_buffer.h"
#include "render/object_drawing.h"
#include "render/polyline_builder.h"

namespace vel {
namespace {

using testing::PaintTarget;

constexpr ColorRef kFamilyColour = Rgb(0, 0, 255);

// --- polyline runs ---

struct PolyRun {
  // Held by value: RecordRun copies the builder's points, so a run stays readable after the
  // builder has gone on or ended.
  std::vector<PointD> points;
  ColorRef colour;
};

// The callback PolylineBuilder calls once for each run it hands over. The data pointer is the
// vector that Runs gave the builder, so runs land there in drawing order.
void RecordRun(void* data, const PointD* points, int32_t count, ColorRef colour) {
  static_cast<std::vector<PolyRun>*>(data)->push_back(
      PolyRun{std::vector<PointD>(points, points + count), colour});
}

struct Sample {
  double x;
  double y;
  // As the cases below use it, 0 is a sample not shown, 1 starts a run, 2 continues it and is
  // kept, and 3 continues it but may be left out where the curve goes straight on.
  int32_t penCode;
  // Counts only with per-sample colours; otherwise the run carries the family colour, whatever
  // stands here.
  ColorRef colour = 0;
};

// Feeds the samples through a builder with a 100 by 100 view and returns what it handed to
// RecordRun. Without perSampleColour, each run is expected in kFamilyColour.
std::vector<PolyRun> Runs(const std::vector<Sample>& samples, bool perSampleColour = false) {
  std::vector<PolyRun> runs;
  PolylineBuilder builder(ShortRect{0, 0, 100, 100}, kFamilyColour, perSampleColour, &RecordRun,
                          &runs);
  EXPECT_TRUE(builder.Ready());
  for (const Sample& s : samples) builder.AddSample(s.x, s.y, s.penCode, s.colour);
  // A run still open at the last sample has no break or new start after it to end it, so it
  // depends on this call.
  builder.Finish();
  return runs;
}

std::vector<double> Xs(const PolyRun& run) {
  std::vector<double> xs;
  for (const PointD& p : run.points) xs.push_back(p.x);
  return xs;
}

TEST(PolylineRuns, BreaksAndViewEdgesCutTheCurveIntoRuns) {
  struct Case {
    const char* what;
    std::vector<Sample> samples;
    std::vector<std::vector<double>> runs;  // x of each run's points
  };
  // A step is left out when both its ends lie beyond the same side. In the case that goes out to
  // the left and back, 60 to -50 crosses the edge and is kept, the steps from -50 to -80 are not,
  // and -80 to 40 crosses back, so -80 opens the second run.
  const Case cases[] = {
      {"a sample not shown breaks the curve",
       {{10, 50, 1}, {20, 50, 2}, {30, 50, 2}, {40, 50, 0}, {50, 50, 1}, {60, 50, 2}},
       {{10, 20, 30}, {50, 60}}},
      {"a lone point before a break is not joined to what follows",
       {{10, 50, 1}, {20, 50, 0}, {30, 50, 2}, {40, 50, 2}},
       {{30, 40}}},
      {"a run start ends the run before it",
       {{10, 50, 1}, {20, 50, 2}, {30, 50, 1}, {40, 50, 2}},
       {{10, 20}, {30, 40}}},
      {"samples on a straight continuation are left out",
       {{10, 50, 1}, {20, 50, 3}, {30, 50, 2}},
       {{10, 30}}},
      // Out to the left and back: the steps beyond the left edge are not
      // drawn, and the curve goes on from the last point out there.
      {"steps beyond one side of the view collapse",
       {{50, 50, 1},
        {60, 50, 2},
        {-50, 50, 2},
        {-60, 50, 2},
        {-70, 50, 2},
        {-80, 50, 2},
        {40, 50, 2},
        {50, 50, 2}},
       {{50, 60, -50}, {-80, 40, 50}}},
      {"a curve wholly left of the view draws nothing",
       {{-50, 50, 1}, {-40, 50, 2}, {-30, 60, 2}, {-20, 70, 2}},
       {}},
      {"points within the margin count as inside", {{-5, 50, 1}, {105, 50, 2}}, {{-5, 105}}},
  };
  for (const Case& c : cases) {
    const std::vector<PolyRun> runs = Runs(c.samples);
    std::vector<std::vector<double>> xs;
    for (const PolyRun& r : runs) xs.push_back(Xs(r));
    // Comparing the whole nested list also checks the number and order of runs; an empty
    // expectation means the callback was not called at all.
    EXPECT_EQ(xs, c.runs) << c.what;
    for (const PolyRun& r : runs) EXPECT_EQ(r.colour, kFamilyColour) << c.what;
  }
}

TEST(PolylineRuns, LongCurvesGoInRunsOf400EachStartingWhereTheLastEnded) {
  std::vector<Sample> samples;
  for (int i = 0; i < 1000; ++i) {
    // The y alternates between 50 and 51 so that no three neighbours lie on a straight line, and x
    // runs from 10 to 89.92, so neither thinning nor the view's edges can change the count.
    samples.push_back(Sample{10 + 0.08 * i, 50.0 + (i % 2), i == 0 ? 1 : 2});
  }
  const std::vector<PolyRun> runs = Runs(samples);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].points.size(), 400u);
  EXPECT_EQ(runs[1].points.size(), 400u);
  // Each later run repeats the last point of the one before, so 1000 samples give 1002 points: 400
  // + 400 + 202.
  EXPECT_EQ(runs[2].points.size(), 202u);
  // The shared point closes the gap between runs; if a run began at the next sample instead, the
  // curve would miss a step at each seam.
  for (size_t i = 1; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].points.front().x, runs[i - 1].points.back().x);
  }
  EXPECT_EQ(runs[2].points.back().x, samples.back().x);
}

// A step takes the colour of the sample it leads to. 0x11 and 0x55 start runs and 0x44 is not
// shown, so none of the three appears in a result. The sample at 20 has pen code 3 on a straight
// line, yet it must stay, because the steps on its two sides differ in colour.
TEST(PolylineRuns, PerSampleColoursDrawEachStepInItsSamplesColour) {
  const std::vector<PolyRun> runs = Runs({{10, 50, 1, 0x11},
                                          {20, 50, 3, 0x22},
                                          {30, 50, 2, 0x33},
                                          {40, 50, 0, 0x44},
                                          {50, 50, 1, 0x55},
                                          {60, 50, 2, 0x66}},
                                         true);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(Xs(runs[0]), (std::vector<double>{10, 20}));
  EXPECT_EQ(runs[0].colour, 0x22u);  // kept for its colour
  EXPECT_EQ(Xs(runs[1]), (std::vector<double>{20, 30}));
  EXPECT_EQ(runs[1].colour, 0x33u);
  EXPECT_EQ(Xs(runs[2]), (std::vector<double>{50, 60}));
  EXPECT_EQ(runs[2].colour, 0x66u);
}

// --- families painted ---

// Point samples of a locus in one buffer (closed: the first once more).
struct PointFamily {
  std::vector<uint8_t> bytes;
  // Set it before the first Add: samples are packed at this distance, and Iterate works out their
  // places from the current value.
  int32_t stride = sizeof(PlotSample);
  int32_t count = 0;
  bool closed = false;
  TraceScratch scratch;

  // Appends one sample; state is the pen code. withColour puts four more bytes right behind the
  // PlotSample, so it needs a stride at least that much larger than the default.
  void Add(double x, double y, int32_t state, uint32_t colour = 0, bool withColour = false) {
    const size_t at = bytes.size();
    bytes.resize(at + static_cast<size_t>(stride));
    WriteTraceSample(bytes.data() + at, PlotSample{x, y, 0, state, 0});
    if (withColour) std::memcpy(bytes.data() + at + sizeof(PlotSample), &colour, 4);
    ++count;
  }
  // Walks the samples in the order added until the visitor returns false, which also skips the
  // closing repeat.
  static void Iterate(void* data, TraceSampleVisit visit, void* state) {
    auto* f = static_cast<PointFamily*>(data);
    for (int32_t i = 0; i < f->count; ++i) {
      if (!visit(state, f->bytes.data() + static_cast<size_t>(i) * f->stride)) return;
    }
    // The repeat is not in count: a closed family of 500 samples is visited 501 times, the last
    // time with sample 1.
    if (f->closed && f->count > 0) visit(state, f->bytes.data());
  }
  // Copies nothing: the result points at this object and its scratch, so the PointFamily must
  // outlive it, and samples are to be added before it is walked.
  TraceFamily View(GObj* owner, int32_t colours = 0) {
    return TraceFamily{owner, &scratch, &PointFamily::Iterate, this, colours};
  }
};

// Fills in by hand the fields the drawing reads, without placing the locus in a sketch. Tests set
// sampleCount and, where it matters, the domain, marks and flags themselves.
std::unique_ptr<Locus> ShapesMakeLocus(ColorRef colour = kFamilyColour) {
  auto locus = std::make_unique<Locus>();
  locus->classIndex = ToIndex(ObjectClass::Locus);
  locus->allocatedSize = sizeof(Locus);
  locus->genus = ToIndex(Genus::Locus);
  locus->opacity = 1.0f;
  locus->lineWidth = 1;
  locus->lineStyle = 2;
  locus->pointStyle = 1;
  locus->color = colour;
  return locus;
}

// The margins allow for antialiased pixels. kFamilyColour passes too, so a test that must tell the
// highlight from the shape itself draws the shape in another colour, as the parallels test does
// with black.
bool IsHighlight(const QColor& c) {
  return c.blue() > 200 && c.red() < 80 && c.green() < 80;
}
// An exact match, so even a faint antialiased trace of ink makes a pixel count as painted.
bool IsWhite(const QColor& c) {
  return c == QColor(Qt::white);
}

class SampledShapes : public testing::SketchScene {
 protected:
  void TearDown() override {
    ResetTraceKinds();
    SketchScene::TearDown();
  }
  // Runs a row's operation into a fresh picture.
  template <typename Op>
  QImage Paint(int w, int h, Op op) {
    PaintTarget target(w, h);
    // The family drawing looks up its traced object through this sketch, so it has to be set
    // before op runs.
    target.context.sketch = sketch;
    // A null area leaves the paint unrestricted; the overlay test below passes a small one
    // instead.
    target.context.BeginPaint(nullptr, nullptr);
    op(&target.context);
    target.context.EndPaint();
    // The picture is read only after the paint is closed and the device context finished.
    target.dc.Finish();
    return target.image;
  }
};

// Samples laid out on a grid 12 pixels apart, 25 to a row: which of them
// carry a highlight dot.
std::vector<int32_t> DottedSamples(const QImage& image, int32_t count) {
  std::vector<int32_t> dotted;
  for (int32_t i = 0; i < count; ++i) {
    // Must use the same layout as the test that adds the samples. For i = 49 the centre is (298,
    // 22), column 24 of row 1, and is reported as sample 50.
    if (IsHighlight(image.pixelColor(10 + 12 * (i % 25), 10 + 12 * (i / 25)))) {
      dotted.push_back(i + 1);  // counted from 1
    }
  }
  return dotted;
}

TEST_F(SampledShapes, SelectedDottedLociShowAFewDotsSpreadEvenly) {
  struct Case {
    ShortRect box;
    int32_t domainMode;
    std::vector<int32_t> dotted;
  };
  // The spacing follows from the intervals between samples. Bounded, 499 / 2 gives steps of 249
  // and 499 / 10 steps of 49, so ten steps make eleven dots, from 1 to 491. Closed, 500 / 2 gives
  // 250, and the third dot would fall on the repeat of sample 1, so only two places show.
  const Case cases[] = {
      // A small locus: two or three dots.
      {{0, 0, 15, 15}, kDomainClosed, {1, 251}},
      {{0, 0, 15, 15}, kDomainBounded, {1, 250, 499}},
      // Large enough for ten.
      {{0, 0, 40, 15}, kDomainBounded, {1, 50, 99, 148, 197, 246, 295, 344, 393, 442, 491}},
  };
  for (const Case& c : cases) {
    PointFamily f;
    // 25 columns end at x 298 and 20 rows at y 238, inside the 310 by 250 picture, and 12 pixels
    // keep a dot off its neighbours' centres.
    for (int32_t i = 0; i < 500; ++i) f.Add(10 + 12 * (i % 25), 10 + 12 * (i / 25), 1);
    f.closed = c.domainMode == kDomainClosed;
    auto locus = ShapesMakeLocus();
    locus->showAsPoints = 1;
    locus->sampleCount = 500;
    locus->domainMode = c.domainMode;
    // The box alone decides how many dots there are; it need not match where the samples lie,
    // which is the same in all cases.
    locus->screenRect = c.box;
    const QImage image = Paint(310, 250, [&](DrawContext* dc) {
      GetTraceKind(kTraceKindPoint)->drawFamilySelected(dc, f.View(locus.get()));
    });
    EXPECT_EQ(DottedSamples(image, 500), c.dotted) << c.box.right << " " << c.domainMode;
  }
}

TEST_F(SampledShapes, DotsOfIteratedImagesAndDottedLociSkipHiddenSamples) {
  // An iterated image (owner not a locus): 24-byte samples, a dot on every
  // shown one, and selected, a highlight dot on every shown one.
  std::vector<uint8_t> bytes(3 * sizeof(IteratedPointSample));
  WriteTraceSample(bytes.data(), IteratedPointSample{10, 10, 1, 0});
  // State 0 makes this the hidden sample. The literal offsets 24 and 48 have to agree with
  // sizeof(IteratedPointSample), by which the buffer was sized.
  WriteTraceSample(bytes.data() + 24, IteratedPointSample{30, 10, 0, 0});
  WriteTraceSample(bytes.data() + 48, IteratedPointSample{50, 10, 1, 0});
  struct Walk {
    static void Iterate(void* data, TraceSampleVisit visit, void* state) {
      auto* b = static_cast<std::vector<uint8_t>*>(data);
      for (size_t i = 0; i < 3; ++i) visit(state, b->data() + 24 * i);
    }
  };
  // A free point as owner takes the path for iterated images; it sits at the origin, away from the
  // pixels checked.
  GObj* owner = FreePoint(0, 0, kFamilyColour);
  owner->pointStyle = 3;
  TraceScratch scratch;
  const TraceFamily family{owner, &scratch, &Walk::Iterate, &bytes, 0};
  const TraceKind* row = GetTraceKind(kTraceKindPoint);
  const QImage plain = Paint(60, 20, [&](DrawContext* dc) { row->drawFamily(dc, family); });
  EXPECT_EQ(plain.pixelColor(10, 10), QColor(0, 0, 255));
  EXPECT_TRUE(IsWhite(plain.pixelColor(30, 10)));
  EXPECT_EQ(plain.pixelColor(50, 10), QColor(0, 0, 255));
  EXPECT_TRUE(IsWhite(plain.pixelColor(40, 10)));  // not joined
  const QImage selected =
      Paint(60, 20, [&](DrawContext* dc) { row->drawFamilySelected(dc, family); });
  EXPECT_TRUE(IsHighlight(selected.pixelColor(10, 10)));
  EXPECT_TRUE(IsWhite(selected.pixelColor(30, 10)));
  EXPECT_TRUE(IsHighlight(selected.pixelColor(50, 10)));
}

TEST_F(SampledShapes, EndMarkersOnlyOnShownEndsOfLociThatCarryThem) {
  // A horizontal run from x 20 to 80 with a square at its start and an
  // arrowhead pointing right at its end.
  auto draw = [&](Locus* locus, bool lastShown) {
    // Seven samples from x 20 to 80. With lastShown false the sample at 80 gets pen code 0, so the
    // curve stops at 70 and its end is not shown.
    PointFamily f;
    for (int32_t i = 0; i <= 6; ++i)
      f.Add(20 + 10 * i, 20, i == 0 ? 1 : (i == 6 && !lastShown ? 0 : 2));
    locus->sampleCount = f.count;
    return Paint(100, 40, [&](DrawContext* dc) {
      GetTraceKind(kTraceKindPoint)->drawFamily(dc, f.View(locus));
    });
  };
  auto locus = ShapesMakeLocus();
  locus->lineWidth = 2;  // 3-pixel pen, squares of half-size 2.5, arrows 8 long
  locus->domainMode = kDomainBounded;
  locus->endpointMarks = 1;
  locus->startEnd = kEndPlain;
  locus->endEnd = kEndMarked;
  locus->endDirection = 0;
  QImage image = draw(locus.get(), true);
  // The square reaches above the 3-pixel line; the arrow's wings reach
  // further still, behind its tip at x 83.
  EXPECT_EQ(image.pixelColor(20, 22), QColor(0, 0, 255));
  // Row 22 lies just outside the 3-pixel line, as the checks without marks confirm, so ink there
  // comes from a marker. Pixel (50, 23) is the control in mid-run and x 86 lies past the arrow's
  // tip.
  EXPECT_FALSE(IsWhite(image.pixelColor(78, 22)));
  EXPECT_TRUE(IsWhite(image.pixelColor(50, 23)));
  EXPECT_TRUE(IsWhite(image.pixelColor(86, 20)));
  // Without marks, in the trace look, or with the last sample not shown.
  locus->endpointMarks = 0;
  image = draw(locus.get(), true);
  EXPECT_TRUE(IsWhite(image.pixelColor(20, 22)));
  EXPECT_TRUE(IsWhite(image.pixelColor(78, 22)));
  // The marks are switched on again so that only the trace look can be what suppresses them.
  locus->endpointMarks = 1;
  locus->displayFlags = kDisplayTraceLook;
  image = draw(locus.get(), true);
  EXPECT_TRUE(IsWhite(image.pixelColor(20, 22)));
  locus->displayFlags = 0;
  image = draw(locus.get(), false);
  // The two ends are judged separately: hiding the last sample takes the arrow away but leaves the
  // square at the start.
  EXPECT_FALSE(IsWhite(image.pixelColor(20, 22)));
  EXPECT_TRUE(IsWhite(image.pixelColor(78, 22)));
}

TEST_F(SampledShapes, ATraceDrawnIntoItsOverlayDuringASmallPaintIsDrawnWhole) {
  PointFamily f;
  // The trace runs from x 10 to 190, far beyond the 20-pixel paint area set below.
  for (int32_t i = 0; i < 19; ++i) f.Add(10 + 10 * i, 50, i == 0 ? 1 : 2);
  auto locus = ShapesMakeLocus();
  locus->sampleCount = f.count;
  locus->displayFlags = kDisplayTraceLook;
  PaintTarget target(200, 100);
  LayerBuffer overlay;
  overlay.EnsureCovers(0, 0, 200, 100);
  target.context.overlays[1].buffer = &overlay;
  const ShortRect area{0, 0, 20, 20};
  target.context.BeginPaint(&area, nullptr);
  // Has to succeed before the family is drawn, and is closed before EndPaint, so that the drawing
  // goes into the overlay and not the paint target.
  ASSERT_TRUE(target.context.BeginTraceDrawing(5));
  GetTraceKind(kTraceKindPoint)->drawFamily(&target.context, f.View(locus.get()));
  target.context.EndTraceDrawing();
  target.context.EndPaint();
  // x 150 is outside the paint area, so any alpha here shows that the area did not cut the trace.
  EXPECT_GT(overlay.bitmap->Image().pixelColor(150, 50).alpha(), 0);
}

// Straight samples of horizontal (or, with a slanted one, mixed) segments.
struct StraightFamily {
  std::vector<StraightTraceSample> samples;
  TraceScratch scratch;
  // Hands out the addresses of the stored samples themselves, so no segment may be added during a
  // walk.
  static void Iterate(void* data, TraceSampleVisit visit, void* state) {
    auto* f = static_cast<StraightFamily*>(data);
    for (StraightTraceSample& s : f->samples) {
      if (!visit(state, reinterpret_cast<uint8_t*>(&s))) return;
    }
  }
  void Add(double x0, double y0, double x1, double y1) {
    samples.push_back(StraightTraceSample{x0, y0, x1, y1, {}, {}, 1, 0});
  }
  TraceFamily View(GObj* owner) { return TraceFamily{owner, &scratch, &Iterate, this, 0}; }
};

TEST_F(SampledShapes, AxisParallelStraightFamiliesDrawPixelExactDeviceLines) {
  auto locus = ShapesMakeLocus(Rgb(0, 0, 0));
  locus->lineWidth = 2;  // 3 pixels, odd
  struct Case {
    bool slanted;
    int32_t lineStyle;
    bool exact;
  };
  // The segment from x 10 to 50 at y 10: a device line covers pixel 10
  // fully; the vector form's flat cap covers half of it.
  const Case cases[] = {{false, 2, true}, {true, 2, false}, {false, 1, false}};
  for (const Case& c : cases) {
    StraightFamily f;
    f.Add(10, 10, 50, 10);
    f.Add(10, 30, 50, 30);
    // The slanted segment lies at x 60 to 90, clear of the checked pixels. It can alter pixel (10,
    // 10) only by moving the whole family from device lines to the vector form.
    if (c.slanted) f.Add(60, 10, 90, 30);
    locus->lineStyle = c.lineStyle;
    const QImage image = Paint(100, 40, [&](DrawContext* dc) {
      GetTraceKind(kTraceKindStraight)->drawFamily(dc, f.View(locus.get()));
    });
    const QColor end = image.pixelColor(10, 10);
    EXPECT_EQ(end == QColor(Qt::black), c.exact) << c.slanted << " " << c.lineStyle;
    // The second segment at y 30 covers rows 29 to 31, so ink in row 31 shows that later members
    // are drawn too, at full width, in either form.
    EXPECT_FALSE(IsWhite(image.pixelColor(20, 31))) << c.slanted << " " << c.lineStyle;
  }
}

TEST_F(SampledShapes, SelectedStraightFamiliesShowParallels) {
  // Black, so that the blue found beside the segment can only be the highlight.
  auto locus = ShapesMakeLocus(Rgb(0, 0, 0));
  locus->lineWidth = 2;
  StraightFamily f;
  f.Add(10, 20, 90, 20);
  const QImage image = Paint(100, 40, [&](DrawContext* dc) {
    GetTraceKind(kTraceKindStraight)->drawFamilySelected(dc, f.View(locus.get()));
  });
  const int offset = static_cast<int>(SelectionOffset(locus.get()));
  EXPECT_TRUE(IsHighlight(image.pixelColor(50, 20 - offset)));
  EXPECT_TRUE(IsHighlight(image.pixelColor(50, 20 + offset)));
  // The segment's own row stays empty: the selected drawing adds the two parallels and does not
  // redraw the line between them.
  EXPECT_TRUE(IsWhite(image.pixelColor(50, 20)));
}

// Counts the members a selected family's class slot was asked to draw, and
// those it drew after the thinning's turn.
int g_asked = 0;
int g_drawn = 0;
// Takes the place of a class's DrawSelection and paints nothing. The slot is a plain function
// pointer with no room for user data, hence the global counters, which must be zeroed before each
// paint.
void CountTurns(DrawContext* dc, GObj*) {
  ++g_asked;
  if (TakePointTurn(AsRenderContext(dc))) ++g_drawn;
}

TEST_F(SampledShapes, SelectedCircleAndArcFamiliesAreThinnedButSectorsAreNot) {
  GObj* circle = Make(ConstraintRow::CircleCenterPoint, {FreePoint(50, 50), FreePoint(60, 50)});
  GObj* arc = Make(ConstraintRow::ArcCenterPoints,
                   {FreePoint(50, 50), FreePoint(60, 50), FreePoint(50, 40)});
  GObj* sector = Make(ConstraintRow::Sector, {arc});
  for (GObj* traced : {circle, arc, sector}) {
    // Arc and sector share one trace kind, so the sector's exemption has to come from the traced
    // object's class.
    const int32_t kind = traced == circle ? kTraceKindCircle : kTraceKindArc;
    const TraceKind* row = GetTraceKind(kind);
    const int32_t stride = row->sampleSize(traced, kTraceForLocus);
    std::vector<uint8_t> bytes(static_cast<size_t>(stride) * 32, 0);
    // The writer and the later TraceFamily are given the same scratch, so it has to live until the
    // paint is over.
    TraceScratch scratch;
    TraceSampleWriter write = row->beginWriting(traced, kTraceForLocus, &scratch, 32);
    // The traced object does not move between writes; only the number of members matters here.
    for (int32_t i = 0; i < 32; ++i) write(traced, bytes.data() + i * stride, &scratch);
    struct Walk {
      std::vector<uint8_t>* bytes;
      int32_t stride;
      static void Iterate(void* data, TraceSampleVisit visit, void* state) {
        auto* w = static_cast<Walk*>(data);
        for (int32_t i = 0; i < 32; ++i) visit(state, w->bytes->data() + i * w->stride);
      }
    } walk{&bytes, stride};
    auto locus = ShapesMakeLocus();
    // The thinning step comes from this count, so it has to match the 32 samples written.
    locus->sampleCount = 32;
    GObjClass* cls = MutableClass(traced->classIndex);
    // The class table outlives the test, so the slot is put back right after the paint, before any
    // expectation is checked.
    const auto saved = cls->DrawSelection;
    cls->DrawSelection = &CountTurns;
    g_asked = 0;
    g_drawn = 0;
    Paint(100, 100, [&](DrawContext* dc) {
      row->drawFamilySelected(dc, TraceFamily{locus.get(), &scratch, &Walk::Iterate, &walk, 0});
      // The bracket is closed again: single objects draw.
      EXPECT_TRUE(TakePointTurn(AsRenderContext(dc)));
    });
    cls->DrawSelection = saved;
    EXPECT_EQ(g_asked, 32);
    // Every third member (32 / 16 + 1), the first included; sectors all.
    EXPECT_EQ(g_drawn, traced == sector ? 32 : 11) << traced->classIndex;
  }
}

// A family finds its traced object in the sketch the context draws, not in
// another open sketch, which holds a point at the sector's handle.
TEST_F(SampledShapes, ASectorFamilyOfASketchBesideAnotherIsNotThinned) {
  GObj* arc = Make(ConstraintRow::ArcCenterPoints,
                   {FreePoint(50, 50), FreePoint(60, 50), FreePoint(50, 40)});
  GObj* sector = Make(ConstraintRow::Sector, {arc});
  const TraceKind* row = GetTraceKind(kTraceKindArc);
  const int32_t stride = row->sampleSize(sector, kTraceForLocus);
  std::vector<uint8_t> bytes(static_cast<size_t>(stride) * 32, 0);
  TraceScratch scratch;
  TraceSampleWriter write = row->beginWriting(sector, kTraceForLocus, &scratch, 32);
  for (int32_t i = 0; i < 32; ++i) write(sector, bytes.data() + i * stride, &scratch);
  struct SectorWalk {
    std::vector<uint8_t>* bytes;
    int32_t stride;
    static void Iterate(void* data, TraceSampleVisit visit, void* state) {
      auto* w = static_cast<SectorWalk*>(data);
      for (int32_t i = 0; i < 32; ++i) visit(state, w->bytes->data() + i * w->stride);
    }
  } walk{&bytes, stride};
  auto locus = ShapesMakeLocus();
  locus->sampleCount = 32;

  Sketch* shown = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(shown, nullptr);
  // Adds points until the sector's handle is taken in the second sketch as well; the class check
  // after the loop makes sure that it names a point there.
  while (shown->At(sector->self) == nullptr) {
    ASSERT_NE(fakes::CreatePlacedPoint(*shown, 5, 5), nullptr);
  }
  ASSERT_EQ(ClassOf(shown->At(sector->self)), ObjectClass::Point);

  GObjClass* points = MutableClass(ObjectClass::Point);
  GObjClass* sectors = MutableClass(ObjectClass::ArcInterior);
  const auto savedPoints = points->DrawSelection;
  const auto savedSectors = sectors->DrawSelection;
  // Both classes count, so a lookup in the wrong sketch would still be recorded, as a point family
  // that is thinned.
  points->DrawSelection = &CountTurns;
  sectors->DrawSelection = &CountTurns;
  g_asked = 0;
  g_drawn = 0;
  // Paint draws the fixture's sketch although the other one was created later and is still open.
  Paint(100, 100, [&](DrawContext* dc) {
    row->drawFamilySelected(dc, TraceFamily{locus.get(), &scratch, &SectorWalk::Iterate, &walk, 0});
  });
  points->DrawSelection = savedPoints;
  sectors->DrawSelection = savedSectors;
  DestroySketch(shown);
  EXPECT_EQ(g_asked, 32);
  // The deciding check: taken for points, the family would be thinned to 11, while sectors draw
  // all 32.
  EXPECT_EQ(g_drawn, 32);
}

}  // namespace
}  // namespace vel
