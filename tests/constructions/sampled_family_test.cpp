// The point, straight, circle and text rows of the trace kinds: the samples
// their writers keep, the families' hit tests, their output drawing (moved
// copies handed to the drawing layer) and the families drawn through the
// traced object's own class slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "construction_fixture.h"
#include "constructions/caption.h"
#include "constructions/locus.h"
#include "constructions/point_trace.h"
#include "constructions/trace_samples.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/services/draw_services.h"
#include "fakes/recording_draw_context.h"
#include "fakes/scoped_service.h"
#include "free_objects.h"

namespace vel::testing {
namespace {

// Samples in one buffer, visited in order (a closed family visits its
// first sample once more at the end).
struct SampledFamily {
  // One block holds the samples end to end, stride bytes apart. When colours are kept, stride
  // covers the sample and the colour bytes after it, so 48 + 4 gives 52.
  std::vector<uint8_t> buffer;
  int32_t stride = 0;
  int32_t count = 0;
  bool closed = false;
  TraceScratch scratch;

  // Widening i before the multiplication keeps the offset out of 32-bit arithmetic.
  uint8_t* At(int32_t i) { return buffer.data() + static_cast<size_t>(i) * stride; }
  // The visitor can end the walk by returning false, and that return also skips the closing visit.
  // An empty family makes no visit, even when closed.
  static void Iterate(void* data, TraceSampleVisit visit, void* state) {
    auto* f = static_cast<SampledFamily*>(data);
    for (int32_t i = 0; i < f->count; ++i) {
      if (!visit(state, f->At(i))) return;
    }
    if (f->closed && f->count > 0) visit(state, f->At(0));
  }
  // The view borrows this object's scratch and buffer, so the SampledFamily must outlive it and
  // must not be moved while the view is in use.
  TraceFamily View(GObj* owner, int32_t colours = 0) {
    return TraceFamily{owner, &scratch, &SampledFamily::Iterate, this, colours};
  }
};

// Writes the traced object into a zeroed family (as the row's allocator
// gives it) once per placement.
template <typename Place>
SampledFamily RecordFamily(GObj* traced, int32_t kind, int32_t count, Place place,
                           int32_t colourBytes = 0) {
  // The order matters: the sample size fixes the stride, beginWriting fills the scratch and
  // returns the writer, and then each placement is written while the traced object still stands
  // there.
  const TraceKind* row = GetTraceKind(kind);
  SampledFamily f;
  f.stride = row->sampleSize(traced, kTraceForLocus) + colourBytes;
  f.count = count;
  // The zeros matter to writers that release what a sample held before: a zeroed text sample has
  // nothing to free.
  f.buffer.assign(static_cast<size_t>(f.stride * count), 0);
  TraceSampleWriter write = row->beginWriting(traced, kTraceForLocus, &f.scratch, count);
  for (int32_t i = 0; i < count; ++i) {
    place(i);
    // The writer must stop right after its own bytes. With 4 colour bytes and a stride of 52 it
    // returns At(i) + 48, leaving the colour for the caller to fill.
    EXPECT_EQ(write(traced, f.At(i), &f.scratch), f.At(i) + f.stride - colourBytes);
  }
  return f;
}

// Compares exactly, with no tolerance, so the tests using it choose coordinates whose expected
// results are exact doubles.
MATCHER_P2(IsAt, x, y, "") {
  return arg.x == x && arg.y == y;
}
PointD PointAt(double x, double y) {
  return PointD{x, y};
}

// A locus record standing on its own, as owner of a family.
std::unique_ptr<Locus> MakeLocus() {
  // This record is not part of a sketch, so the class index, size and genus that the engine reads
  // from an object are filled in by hand.
  auto locus = std::make_unique<Locus>();
  locus->classIndex = ToIndex(ObjectClass::Locus);
  locus->allocatedSize = sizeof(Locus);
  locus->genus = ToIndex(Genus::Locus);
  locus->opacity = 1.0f;
  locus->lineWidth = 1;
  return locus;
}

// Moves every sample the drawing layer is handed into output pixels at
// scale 2 after an offset of (10, 0).
struct Output : DrawServices {
  // An x of 100 becomes 2 * (100 + 10) = 220 and a y of 100 becomes 200, so a test can tell a
  // missing offset from a missing scale.
  OutputTransform CurrentOutputTransform() override { return OutputTransform{2.0, 10, 0, 1}; }
};

// What a row's drawFamily was handed.
struct Handed {
  // The bytes are copied during the visit, so the tests can examine them after the drawing call
  // has returned.
  std::vector<std::vector<uint8_t>> samples;
  ShortRect ownerRect;
  // Must be set before drawing, because the recorder copies this many bytes from each sample.
  int32_t bytes = 0;
};
// The recorder is installed as a plain function pointer and has no place for test state, hence one
// shared record.
Handed& LastHanded() {
  static Handed handed;
  return handed;
}
void RecordHanded(DrawContext*, const TraceFamily& family) {
  // The owner's rectangle is read during the call because it is back at its sketch value once
  // drawing ends.
  LastHanded().ownerRect = family.owner->screenRect;
  family.iterate(
      family.iteratorData,
      [](void*, uint8_t* sample) {
        // The visitor captures nothing so that it converts to a function pointer, which is why the
        // size comes from the shared record too.
        LastHanded().samples.emplace_back(sample, sample + LastHanded().bytes);
        return true;
      },
      nullptr);
}

// Replaces the row's drawFamily with the recorder and then calls drawFamilyScaled, so what arrives
// is what the scaled path passes on after its transform.
class SampledFamilyTest : public ConstructionFixture {
 protected:
  // Draws the family for output through the row, recording what its
  // drawing layer gets.
  Handed DrawForOutput(int32_t kind, const TraceFamily& family, int32_t bytes) {
    Output output;
    // The transform has to be in place before drawFamilyScaled runs and stays installed until this
    // function returns.
    fakes::ScopedService<DrawServices> scoped(&output);
    // Clears what an earlier call left behind; the size is set after this, or the reset would wipe
    // it.
    LastHanded() = Handed{};
    LastHanded().bytes = bytes;
    MutableTraceKind(kind)->drawFamily = &RecordHanded;
    std::vector<std::string> log;
    fakes::RecordingDrawContext dc(&log);
    dc.sketch = sketch;
    GetTraceKind(kind)->drawFamilyScaled(&dc, family, nullptr);
    return LastHanded();
  }
};

// --- straights ---

TEST_F(SampledFamilyTest, StraightSamplesKeepWhatEachKindShows) {
  const TraceKind* row = GetTraceKind(kTraceKindStraight);
  EXPECT_EQ(row->weight, 8);
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 150);
  for (const ConstraintRow kind :
       {ConstraintRow::Segment, ConstraintRow::Ray, ConstraintRow::Line}) {
    GObj* straight = Build(kind, {a, b});
    ASSERT_EQ(row->sampleSize(straight, kTraceForLocus), 48);
    // Only the defined flag changes between the two placements, so the second sample shows how an
    // undefined member is stored.
    SampledFamily f = RecordFamily(straight, kTraceKindStraight, 2,
                                   [&](int32_t i) { straight->defined = i == 0 ? 1 : 0; });
    // beginWriting leaves the genus in the scratch, which tells segment, ray and line samples
    // apart although they share one layout.
    EXPECT_EQ(f.scratch.genus, straight->genus);
    const auto s = ReadTraceSample<StraightTraceSample>(f.At(0));
    EXPECT_EQ(s.defined, 1) << ToIndex(kind);
    const ScreenPoint start = AsStraight(straight)->screenStart;
    const ScreenPoint end = AsStraight(straight)->screenEnd;
    // Segments keep their ends, rays their start and where they leave the
    // clip square, lines where they enter and leave it.
    const PointD first =
        kind == ConstraintRow::Line ? PointAt(start.x, start.y) : PointAt(100, 100);
    // A segment's second point is b itself, while rays and lines take the clipped screen end.
    const PointD second =
        kind == ConstraintRow::Segment ? PointAt(200, 150) : PointAt(end.x, end.y);
    EXPECT_THAT(PointAt(s.x0, s.y0), IsAt(first.x, first.y)) << ToIndex(kind);
    EXPECT_THAT(PointAt(s.x1, s.y1), IsAt(second.x, second.y)) << ToIndex(kind);
    if (kind != ConstraintRow::Segment) {
      // From (100, 100) the direction (100, 50) reaches x 20000 at y 10050, so the x side of the
      // square is met first.
      EXPECT_EQ(std::abs(end.x), 20000) << ToIndex(kind);  // at the clip square
    }
    EXPECT_EQ(s.screenEnd, end);
    // An undefined member still takes up its slot, marked 0, so sample indexes stay in step with
    // placements.
    EXPECT_EQ(ReadTraceSample<StraightTraceSample>(f.At(1)).defined, 0);
  }
}

TEST_F(SampledFamilyTest, StraightFamilyHitsItsShownMembers) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 100);
  GObj* segment = Build(ConstraintRow::Segment, {a, b});
  // Members at y 100, 200 (not shown) and 300.
  SampledFamily f = RecordFamily(segment, kTraceKindStraight, 3, [&](int32_t i) {
    // Point a moves with no dependents listed and the segment is named only with b, so it follows
    // once both ends are in place.
    Drag(a, 100, 100 + 100 * i, {});
    Drag(b, 200, 100 + 100 * i, {segment});
    // Set after the drags so that nothing they do to the segment can overwrite it.
    segment->defined = i == 1 ? 0 : 1;
  });
  auto owner = MakeLocus();
  const TraceFamily family = f.View(owner.get());
  const TraceKind* row = GetTraceKind(kTraceKindStraight);
  // A point exactly this far from the member at y 300 must still count as a hit, so the reach is
  // inclusive.
  const auto reach = static_cast<int16_t>(GetHitRadius());
  EXPECT_EQ(
      row->hitTestFamily(*sketch, family, ScreenPoint{150, static_cast<int16_t>(300 + reach)}), 1);
  // Lies right on the middle member, which is a miss because its sample is marked undefined.
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{150, 200}), 0);
  // Halfway between two members: straights are tested one by one and the gap between them is not
  // filled.
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{150, 250}), 0);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{250, 300}), 0);  // beyond its end
  // The rectangle contains neither end of the segment from x 100 to 200, so crossing its middle is
  // enough.
  EXPECT_EQ(row->hitTestFamilyRect(*sketch, family, ShortRect{140, 290, 160, 310}), 1);
  EXPECT_EQ(row->hitTestFamilyRect(*sketch, family, ShortRect{140, 190, 160, 210}), 0);
}

TEST_F(SampledFamilyTest, StraightFamilyIsDrawnForOutputFromMovedCopies) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 150);
  GObj* segment = Build(ConstraintRow::Segment, {a, b});
  SampledFamily f = RecordFamily(
      segment, kTraceKindStraight, 2, [&](int32_t i) { segment->defined = i == 0 ? 1 : 0; }, 4);
  // Closing the family makes the walk visit sample 0 again, giving three visits for two samples.
  f.closed = true;
  auto owner = MakeLocus();
  owner->screenRect = ShortRect{100, 100, 200, 150};
  const std::vector<uint8_t> before = f.buffer;
  // 52 is the 48-byte sample plus the 4 colour bytes, so the copies must carry the colour along.
  const Handed handed = DrawForOutput(kTraceKindStraight, f.View(owner.get(), 1), 52);
  // The undefined second sample is handed on too; leaving it out is not the job of the moving
  // step.
  ASSERT_EQ(handed.samples.size(), 3u);
  const auto s = ReadTraceSample<StraightTraceSample>(handed.samples[0].data());
  // (100, 100) gives 2 * (100 + 10) and 2 * 100; the far end (200, 150) gives (420, 300) in the
  // same way.
  EXPECT_THAT(PointAt(s.x0, s.y0), IsAt(220, 200));
  EXPECT_THAT(PointAt(s.x1, s.y1), IsAt(420, 300));
  EXPECT_EQ(s.screenEnd, (ScreenPoint{420, 300}));
  // The closing visit must start again from the stored sample. Moving an already moved copy would
  // turn x 220 into 2 * (220 + 10) = 460.
  EXPECT_EQ(handed.samples[2], handed.samples[0]);
  EXPECT_EQ(handed.ownerRect, (ShortRect{220, 200, 420, 300}));
  // The family itself is untouched.
  EXPECT_EQ(f.buffer, before);
  EXPECT_EQ(owner->screenRect, (ShortRect{100, 100, 200, 150}));
}

// --- circles ---

struct DrawnCircle {
  double cx;
  double radius;
  uint32_t colour;
  float opacity;
  ShortRect screenRect;
};
std::vector<DrawnCircle>& DrawnCircles() {
  static std::vector<DrawnCircle> drawn;
  return drawn;
}
void RecordCircleDraw(DrawContext*, GObj* obj) {
  const Circle* c = AsCircle(obj);
  // Values are copied while the slot runs, since the circle only stands in for the member and gets
  // its own state back afterwards.
  DrawnCircles().push_back(
      DrawnCircle{c->cx, c->radius, obj->color, obj->opacity, obj->screenRect});
}

TEST_F(SampledFamilyTest, CircleFamilyIsDrawnThroughTheCircleInTheOwnersLook) {
  GObj* centre = Pt(100, 100);
  GObj* rim = Pt(130, 100);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {centre, rim});
  const TraceKind* row = GetTraceKind(kTraceKindCircle);
  EXPECT_EQ(row->sampleSize(circle, kTraceForLocus), 40);
  // Members of radius 30 at x 100, (not shown), 300.
  SampledFamily f = RecordFamily(
      circle, kTraceKindCircle, 3,
      [&](int32_t i) {
        // Centre and rim shift by the same amount, so each member keeps radius 30; the circle is
        // listed only with the second drag, when both points are in place.
        Drag(centre, 100 + 100 * i, 100, {});
        Drag(rim, 130 + 100 * i, i == 1 ? 100 : 100, {circle});
        circle->defined = i == 1 ? 0 : 1;
      },
      4);
  for (int32_t i = 0; i < 3; ++i) {
    const uint32_t colour = 0x101010u * static_cast<uint32_t>(i + 1);
    // The colour sits directly behind the 40-byte sample. The members get 0x101010, 0x202020 and
    // 0x303030, so a drawn colour names its member.
    std::memcpy(f.At(i) + 40, &colour, 4);
  }
  const auto first = ReadTraceSample<CircleTraceSample>(f.At(0));
  EXPECT_EQ(first.radius, 30);
  EXPECT_EQ(first.screenRect, (ShortRect{70, 70, 130, 130}));

  // Back where it was; its own look differs from the owner's.
  circle->defined = 1;
  Drag(centre, 100, 100, {});
  Drag(rim, 130, 100, {circle});
  // This colour matches no sample, so drawing with the circle's own colour would show up in the
  // checks below.
  circle->color = 0x7777;
  const ShortRect rect = circle->screenRect;
  // The family is drawn through the class slot, so replacing Draw is enough to see each member as
  // the circle presents it.
  MutableClass(ObjectClass::Circle)->Draw = &RecordCircleDraw;
  auto owner = MakeLocus();
  owner->opacity = 0.5f;
  // The list is static and would otherwise keep entries from an earlier run.
  DrawnCircles().clear();
  std::vector<std::string> log;
  fakes::RecordingDrawContext dc(&log);
  dc.sketch = sketch;
  DrawCircleFamily(&dc, f.View(owner.get(), 1), 0, nullptr);
  // Three samples but two draws: the undefined middle member is passed over, so index 1 is the
  // member at x 300.
  ASSERT_EQ(DrawnCircles().size(), 2u);
  EXPECT_EQ(DrawnCircles()[1].cx, 300);
  // The rectangle comes from the sample: 300 - 30 to 300 + 30 across and 100 - 30 to 100 + 30
  // down.
  EXPECT_EQ(DrawnCircles()[1].screenRect, (ShortRect{270, 70, 330, 130}));
  EXPECT_EQ(DrawnCircles()[1].colour, 0x303030u);
  EXPECT_FLOAT_EQ(DrawnCircles()[1].opacity, 0.5f);
  // From here on the circle must be exactly as it was before drawing, although its record was
  // borrowed for each member.
  EXPECT_EQ(AsCircle(circle)->cx, 100);
  EXPECT_EQ(circle->screenRect, rect);
  EXPECT_EQ(circle->color, 0x7777u);
  EXPECT_EQ(circle->defined, 1);
}

TEST_F(SampledFamilyTest, CircleFamilyHitsOutlinesOrInteriors) {
  GObj* centre = Pt(100, 100);
  GObj* rim = Pt(140, 100);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {centre, rim});
  GObj* disc = Build(ConstraintRow::CircleInterior, {circle});
  GObj* dot = Build(ConstraintRow::CircleCenterPoint, {Pt(300, 100), Pt(301, 100)});
  auto owner = MakeLocus();
  const TraceKind* row = GetTraceKind(kTraceKindCircle);
  // Outline and disc share the row and the geometry, so only the traced object's kind can account
  // for different answers.
  for (GObj* traced : {circle, disc}) {
    SampledFamily f = RecordFamily(traced, kTraceKindCircle, 1, [](int32_t) {});
    const bool interior = traced == disc;
    const TraceFamily family = f.View(owner.get());
    EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{140, 100}), 1);
    // The centre is 40 away from the rim: a miss for the outline but inside the disc.
    EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{100, 100}), interior ? 1 : 0);
    EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{160, 100}), 0);
  }
  // A member smaller than the pick band is hit at its centre too.
  SampledFamily small = RecordFamily(dot, kTraceKindCircle, 1, [](int32_t) {});
  EXPECT_EQ(row->hitTestFamily(*sketch, small.View(owner.get()), ScreenPoint{300, 100}), 1);
}

TEST_F(SampledFamilyTest, CircleFamilyOutputDrawingGoesThroughTheScaledSlot) {
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(100, 100), Pt(130, 100)});
  SampledFamily f = RecordFamily(circle, kTraceKindCircle, 2, [](int32_t) {});
  static int scaled = 0;
  // The initialiser of a static runs once per process, so the count is reset for repeated runs of
  // the test.
  scaled = 0;
  // The replacement must convert to a plain function pointer, so it captures nothing and counts in
  // the static.
  MutableClass(ObjectClass::Circle)->DrawScaled = [](DrawContext*, GObj*, OutputRecord*) {
    ++scaled;
  };
  auto owner = MakeLocus();
  std::vector<std::string> log;
  fakes::RecordingDrawContext dc(&log);
  dc.sketch = sketch;
  GetTraceKind(kTraceKindCircle)->drawFamilyScaled(&dc, f.View(owner.get()), nullptr);
  // One call per member, through DrawScaled rather than Draw.
  EXPECT_EQ(scaled, 2);
}

// --- points ---

// Writes point samples by hand: locus samples (x, y, state) or, for an
// iterated image, (x, y, defined).
SampledFamily PlotSamples(std::initializer_list<PlotSample> samples) {
  SampledFamily f;
  f.stride = sizeof(PlotSample);
  f.count = static_cast<int32_t>(samples.size());
  f.buffer.resize(samples.size() * sizeof(PlotSample));
  int32_t i = 0;
  // Samples are written in list order, which is the order the walk visits them and therefore
  // decides what a run joins.
  for (const PlotSample& s : samples) WriteTraceSample(f.At(i++), s);
  return f;
}

TEST_F(SampledFamilyTest, ConnectedLociAreHitAlongTheirRunsAndNotAcrossBreaks) {
  auto locus = MakeLocus();
  locus->lineWidth = 1;
  // A run from (100, 100) to (200, 100) whose middle sample may be left
  // out, a break, and a run start standing alone at (300, 100) followed by
  // a run from (100, 300) to (200, 300).
  SampledFamily f = PlotSamples({{100, 100, 0, kSampleRunStart, 0},
                                 {150, 100, 0, kSampleStraight, 0},
                                 {200, 100, 0, kSampleJoined, 0},
                                 {250, 100, 0, kSampleNone, 0},
                                 {300, 100, 0, kSampleRunStart, 0},
                                 {100, 300, 0, kSampleRunStart, 0},
                                 {200, 300, 0, kSampleJoined, 0}});
  const TraceFamily family = f.View(locus.get());
  const TraceKind* row = GetTraceKind(kTraceKindPoint);
  const int16_t reach = static_cast<int16_t>(GetHitRadius());
  struct Case {
    ScreenPoint at;
    int32_t hit;
  };
  const Case cases[] = {
      {{170, static_cast<int16_t>(100 + reach)}, 1},  // on the run, the skipped sample spanned
      {{250, 100}, 0},                                // the break is not joined
      {{300, 103}, 1},                                // a lone run start, within its square
      {{300, 110}, 0},
      {{150, 200}, 0},  // the runs are not joined to each other
      {{150, 300}, 1},
  };
  // The same samples answer every case, and the message gives the point, since several cases share
  // an expected value.
  for (const Case& c : cases) {
    EXPECT_EQ(row->hitTestFamily(*sketch, family, c.at), c.hit) << c.at.x << "," << c.at.y;
  }
  // Spans x 240 to 260 around the unshown sample, where a line drawn across the break would be
  // caught.
  EXPECT_EQ(row->hitTestFamilyRect(*sketch, family, ShortRect{240, 90, 260, 110}), 0);
  EXPECT_EQ(row->hitTestFamilyRect(*sketch, family, ShortRect{140, 90, 160, 110}), 1);
  EXPECT_EQ(row->hitTestFamilyRect(*sketch, family, ShortRect{295, 95, 305, 105}), 1);
  // Shown as points, only the samples themselves are hit.
  locus->showAsPoints = 1;
  // Between the samples at 150 and 200: hit while the run was connected, a miss once only the
  // points count.
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{170, 100}), 0);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{150, 101}), 1);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{250, 100}), 0);  // not shown
  EXPECT_EQ(row->hitTestFamilyRect(*sketch, family, ShortRect{140, 90, 160, 110}), 1);
}

TEST_F(SampledFamilyTest, IteratedPointsAreSeparatePoints) {
  // The owner's class decides how the samples are read, so a plain point here selects the iterated
  // layout instead of the locus one.
  GObj* owner = Pt(0, 0);  // not a locus: samples of 24 bytes
  owner->pointStyle = 1;
  SampledFamily f;
  f.stride = sizeof(IteratedPointSample);
  f.count = 2;
  f.buffer.resize(48);
  WriteTraceSample(f.At(0), IteratedPointSample{50, 50, 1, 0});
  WriteTraceSample(f.At(1), IteratedPointSample{90, 50, 0, 0});
  const TraceKind* row = GetTraceKind(kTraceKindPoint);
  EXPECT_EQ(row->hitTestFamily(*sketch, f.View(owner), ScreenPoint{52, 49}), 1);
  // Midway between the two positions, which shows that iterated points are not joined into a run.
  EXPECT_EQ(row->hitTestFamily(*sketch, f.View(owner), ScreenPoint{70, 50}), 0);
  EXPECT_EQ(row->hitTestFamily(*sketch, f.View(owner), ScreenPoint{90, 50}), 0);
}

TEST_F(SampledFamilyTest, PointFamilyIsDrawnForOutputFromRoundedCopies) {
  auto locus = MakeLocus();
  // A rectangle of no height, as a level locus has; it must still be moved and not be treated as
  // empty.
  locus->screenRect = ShortRect{100, 100, 200, 100};
  SampledFamily f = PlotSamples({{100.2, 100, 0, kSampleRunStart, 0},
                                 {7, 8, 0, kSampleNone, 0},
                                 {200, 100.3, 0, kSampleJoined, 0}});
  const std::vector<uint8_t> before = f.buffer;
  const Handed handed = DrawForOutput(kTraceKindPoint, f.View(locus.get()), 32);
  ASSERT_EQ(handed.samples.size(), 3u);
  const auto a = ReadTraceSample<PlotSample>(handed.samples[0].data());
  const auto hidden = ReadTraceSample<PlotSample>(handed.samples[1].data());
  const auto b = ReadTraceSample<PlotSample>(handed.samples[2].data());
  EXPECT_THAT(PointAt(a.x, a.y), IsAt(220, 200));  // 220.4 rounded
  EXPECT_THAT(PointAt(b.x, b.y), IsAt(420, 201));  // 200.6 rounded
  // A sample that is not shown passes through unmoved; the transform would have made it (34, 16).
  EXPECT_THAT(PointAt(hidden.x, hidden.y), IsAt(7, 8));
  EXPECT_EQ(b.state, kSampleJoined);
  EXPECT_EQ(handed.ownerRect, (ShortRect{220, 200, 420, 200}));
  EXPECT_EQ(f.buffer, before);
}

// --- texts ---

// Text copies as distinct addresses, with the clones and frees counted.
class CountedTexts : public TextNodeServices {
 public:
  // A clone is a fresh address, not a real text. Null or a forced failure gives null without using
  // up a slot.
  TextNode* CloneTextNode(TextNode* node) override {
    if (node == nullptr || failClones) return nullptr;
    TextNode* copy = Node(next++);
    live.insert(copy);
    return copy;
  }
  void FreeTextNode(TextNode* node) override {
    // A pointer that is not live counts as stray: a second free, a foreign node, and null as well.
    if (live.erase(node) == 0) ++strayFrees;
  }
  // Slots repeat after 64, so addresses are distinct only while fewer are handed out.
  TextNode* Node(size_t i) { return reinterpret_cast<TextNode*>(&storage[i % storage.size()]); }

  std::array<uint64_t, 64> storage{};
  // Starts at 1 because slot 0 is kept for the caption's own text.
  size_t next = 1;
  std::set<TextNode*> live;
  int32_t strayFrees = 0;
  bool failClones = false;
};

struct DrawnText {
  TextNode* root;
  ShortRect box;
};
std::vector<DrawnText>& DrawnTexts() {
  static std::vector<DrawnText> drawn;
  return drawn;
}

TEST_F(SampledFamilyTest, TextSamplesOwnTheirCopiesAndStandInWhileDrawn) {
  CountedTexts texts;
  fakes::ScopedService<TextNodeServices> scoped(&texts);
  GObj* text =
      fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::Caption), ToIndex(Genus::Caption));
  ASSERT_NE(text, nullptr);
  // Not entered in live, so freeing the caption's own text by mistake would count as a stray free.
  TextNode* own = texts.Node(0);
  AsCaption(text)->text.root = own;
  const TraceKind* row = GetTraceKind(kTraceKindOther);
  EXPECT_EQ(row->sampleSize(text, kTraceForLocus), 16);
  // Boxes at x 10, (none: the copy fails), 110.
  SampledFamily f = RecordFamily(text, kTraceKindOther, 3, [&](int32_t i) {
    // Runs just before the write, so only the middle member's copy fails.
    texts.failClones = i == 1;
    text->screenRect =
        ShortRect{static_cast<int16_t>(10 + 50 * i), 10, static_cast<int16_t>(40 + 50 * i), 30};
  });
  texts.failClones = false;
  EXPECT_EQ(texts.live.size(), 2u);
  EXPECT_EQ(ReadTraceSample<TextTraceSample>(f.At(1)).text, nullptr);
  // Writing again over the same samples frees what they held.
  const TextNode* before = ReadTraceSample<TextTraceSample>(f.At(2)).text;
  TraceSampleWriter write = row->beginWriting(text, kTraceForLocus, &f.scratch, 3);
  for (int32_t i = 0; i < 3; ++i) {
    texts.failClones = i == 1;
    text->screenRect =
        ShortRect{static_cast<int16_t>(10 + 50 * i), 10, static_cast<int16_t>(40 + 50 * i), 30};
    write(text, f.At(i), &f.scratch);
  }
  texts.failClones = false;
  EXPECT_EQ(texts.live.size(), 2u);
  // Null counts as stray in the fake, so this also shows that the empty middle sample is not
  // passed to FreeTextNode.
  EXPECT_EQ(texts.strayFrees, 0);
  const auto last = ReadTraceSample<TextTraceSample>(f.At(2));
  EXPECT_NE(last.text, before);
  EXPECT_EQ(texts.live.count(last.text), 1u);
  text->screenRect = ShortRect{10, 10, 40, 30};

  auto owner = MakeLocus();
  const TraceFamily family = f.View(owner.get());
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{120, 20}), 1);
  // Inside the middle member's box of x 60 to 90, but a member without a text cannot be hit.
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{80, 20}), 0);
  EXPECT_EQ(row->hitTestFamilyRect(*sketch, family, ShortRect{135, 25, 150, 40}), 1);
  EXPECT_EQ(row->hitTestFamilyRect(*sketch, family, ShortRect{45, 0, 55, 5}), 0);

  // Root and box are noted during the call, since the caption gets its own text and rectangle back
  // after the drawing.
  MutableClass(ObjectClass::Caption)->DrawSelection = [](DrawContext*, GObj* obj) {
    DrawnTexts().push_back(DrawnText{AsCaption(obj)->text.root, obj->screenRect});
  };
  DrawnTexts().clear();
  std::vector<std::string> log;
  fakes::RecordingDrawContext dc(&log);
  dc.sketch = sketch;
  DrawTextFamily(&dc, family, 1, nullptr);
  ASSERT_EQ(DrawnTexts().size(), 2u);  // the member without a text is not drawn
  EXPECT_EQ(DrawnTexts()[1].root, last.text);
  EXPECT_EQ(DrawnTexts()[1].box, (ShortRect{110, 10, 140, 30}));
  EXPECT_EQ(AsCaption(text)->text.root, own);
  EXPECT_EQ(text->screenRect, (ShortRect{10, 10, 40, 30}));

  uint8_t* buffer = row->allocate(f.stride, 3);
  ASSERT_NE(buffer, nullptr);
  // The copied bytes carry the text pointers, so ownership passes to the new buffer and the old
  // one must not be freed as well.
  std::memcpy(buffer, f.buffer.data(), f.buffer.size());
  row->freeBuffer(buffer, f.stride, 3);
  // freeBuffer has to release each sample's text along with the memory; the null one must again
  // cause no stray free.
  EXPECT_TRUE(texts.live.empty());
  EXPECT_EQ(texts.strayFrees, 0);
  // The caption's root is an address inside texts, which ends with this test, so the caption must
  // not go on pointing there.
  AsCaption(text)->text.root = nullptr;
}

}  // namespace
}  // namespace vel::testing
