// Loci and plots before evaluation: parents and chain, creation and its
// refusals, initialisation defaults, default and remembered domains, the
// sample count rules, the document record, the sample walk of the class
// slots, and the trace kind of a locus of a locus (copies, release and
// family drawing by lending).
#include "constructions/locus_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "class_access_stand_in.h"
#include "construction_fixture.h"
#include "constructions/plot_domain_undo.h"
#include "coord_system_builder.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/objects/appearance.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/transfer_context.h"
#include "fakes/failing_allocator.h"
#include "fakes/recording_draw_context.h"

namespace vel::testing {
namespace {

// The tests build small constructions in a sketch, make loci and plots from them through the
// engine's creation calls, and check the fields, sample buffers and byte records that result.
// LocusTest puts EvaluateInPlace in three locus rows; it counts its runs in g_evaluations and
// writes samples without moving the driver, so set-up is seen apart from real sampling. The other
// fixtures derive from LocusTest and add a coordinate system, record helpers or a locus traced by
// another locus. The evaluation count, the form table and the preferences are shared state, which
// LocusTest::SetUp resets before the body of a test runs.
constexpr double kTwoPi = 6.2831853071796;

// What the evaluation does to the samples, in the small: every sample is
// written from the traced object as it stands (the driver does not move).
int g_evaluations = 0;
// Since the driver stays put, the samples of one run all describe the same state of the traced
// object. Without a trace kind, a beginWriting entry or a buffer no sample is written, but the run
// is still counted and the locus still ends up defined.
void EvaluateInPlace(Sketch& sketch, GObj* obj, GObj**) {
  ++g_evaluations;
  Locus* l = AsLocus(obj);
  GObj* traced = ParentAt(sketch, obj, 0);
  if (l->traceKind != nullptr && l->traceKind->beginWriting != nullptr && l->samples != nullptr) {
    // beginWriting prepares the kind's scratch for this run and hands back the function that
    // writes one sample. The same scratch has to go to each write, and a null result ends the loop
    // before its first pass.
    TraceSampleWriter write =
        l->traceKind->beginWriting(traced, kTraceForLocus, &l->kindScratch, l->sampleCount);
    for (int32_t i = 0; i < l->sampleCount && write != nullptr; ++i) {
      // The index is widened before the multiplication, so the byte offset is worked out in 64
      // bits and a large count times a large stride cannot overflow an int32_t. Sample 3 at stride
      // 32 starts at byte 96.
      write(traced, l->samples + static_cast<int64_t>(i) * l->sampleStride, &l->kindScratch);
    }
  }
  obj->screenRect = traced != nullptr ? traced->screenRect : ShortRect{};
  obj->defined = 1;
}

// The table is keyed by object address, so an entry that outlived its object could match a later
// object at the same address. That is why both SetUp and TearDown of LocusTest clear it.
std::map<const GObj*, int32_t>& Forms() {
  static std::map<const GObj*, int32_t> forms;
  return forms;
}
// An object that is not in the table gives false and leaves *form untouched. SetUp installs this
// as functionPlotForm, through which the plot code learns the form that PlotTest::Plot registered.
bool ReadForm(const GObj* f, int32_t* form) {
  auto it = Forms().find(f);
  if (it == Forms().end()) return false;
  *form = it->second;
  return true;
}

class LocusTest : public ConstructionFixture {
 protected:
  // The base fixture has to run first, because everything after it works on the sketch and the
  // class tables.
  void SetUp() override {
    ConstructionFixture::SetUp();
    // FunctionPlot is not in this list, so plots keep the Evaluate entry they had, and
    // g_evaluations counts loci but not plots.
    for (int32_t row : {ToIndex(ConstraintRow::Locus), ToIndex(ConstraintRow::ValueLocus),
                        ToIndex(ConstraintRow::TransformLocus)}) {
      MutableConstraint(row)->Evaluate = &EvaluateInPlace;
    }
    // The current access table is copied, one entry is changed and the whole is put back, so the
    // other entries stay as they were.
    ClassAccess access = Access(*sketch);
    access.functionPlotForm = &ReadForm;
    ReplaceClassAccess(access);
    g_evaluations = 0;
    Forms().clear();
    // Fresh preferences keep a limit set by one test, such as a maxSampleCount of 3, from reaching
    // the counts expected by the next.
    Prefs() = EnginePreferences{};
    sketch->defaults.colors[7] = 0xFFFFFF;  // a white background
    sketch->defaults.colors[4] = 0x00AA00;  // plots
    sketch->defaults.colors[5] = 0x0000CC;  // loci
  }
  void TearDown() override {
    Forms().clear();
    // Loci free their samples through their trace kind, which the base
    // fixture resets before the sketch goes: they go first, newest first.
    std::vector<GObj*> loci;
    // The loci are collected before the first one is destroyed, because destroying objects during
    // the walk would pull the links from under it.
    for (GObj* o = sketch->At(sketch->firstObject); o != nullptr; o = sketch->At(o->next)) {
      if (IsLocus(o)) loci.push_back(o);
    }
    // A family traced from another locus was created after it, so going backwards removes the
    // family while its inner locus still exists.
    for (auto it = loci.rbegin(); it != loci.rend(); ++it) GObj::Destroy(*sketch, *it, true, true);
    ConstructionFixture::TearDown();
  }
  EnginePreferences& Prefs() { return services.document.preferences; }

  // The second point lies r to the right of the centre, which makes r the radius: Circle(100, 100,
  // 50) passes through (150, 100).
  GObj* Circle(double cx, double cy, double r) {
    return Build(ConstraintRow::CircleCenterPoint, {Pt(cx, cy), Pt(cx + r, cy)});
  }
  // The position is stored as a unit direction from an angle in radians, not as the angle itself:
  // 0.5 becomes about (0.878, 0.479).
  GObj* OnCircle(GObj* circle, double angle) {
    return Build(ConstraintRow::PointOnPath, {circle}, Params({std::cos(angle), std::sin(angle)}));
  }
  // A point made on two objects: only who depends on whom matters here
  // (the midpoint row on two points leaves it undefined).
  GObj* Mid(GObj* a, GObj* b) { return Build(ConstraintRow::Midpoint, {a, b}); }
  // Tests take this count before and after a refused creation to show that no half-made object
  // stays in the sketch.
  int32_t ObjectCount() {
    int32_t n = 0;
    for (GObj* o = sketch->At(sketch->firstObject); o != nullptr; o = sketch->At(o->next)) ++n;
    return n;
  }
  // Order and duplicates are kept, since the tests compare whole lists in which the traced object
  // can stand both first and last.
  std::vector<GObj*> ParentsOf(HeapHandle block) {
    std::vector<GObj*> out;
    uint32_t count = 0;
    sketch->heap.GetBlockData(block, &count);
    for (uint32_t i = 0; i < count; ++i) {
      out.push_back(sketch->At(static_cast<ObjRef>(sketch->heap.GetPointerAt(block, int32_t(i)))));
    }
    return out;
  }
  std::vector<GObj*> ParentsOf(const GObj* obj) { return ParentsOf(obj->parents); }
  // A locus of `traced` driven by a point on a circle, with a block.
  GObj* LocusWithBlock(GObj* path, GObj* driver, GObj* traced, const LocusBlock& block) {
    HeapHandle parents =
        LocusBuildParentList(*sketch, ToIndex(ConstraintRow::Locus), path, driver, traced);
    EXPECT_NE(parents, 0u);
    // Creation takes a pointer to a block it may write to, so it gets a copy and the caller's
    // const block can serve for further calls.
    LocusBlock copy = block;
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Locus), parents, 0, &copy,
                                         0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    return obj;
  }
  // A value object of a genus (a parameter of some kind).
  GObj* ValueOfGenus(int32_t genus) {
    GObj* v = Value(1.0);
    // The genus is overwritten after creation, so one plain value can act as a number, an angle or
    // a distance. Set-up chooses the starting domain of a value locus by this field.
    v->genus = genus;
    return v;
  }
};

// --- Parents and chain -------------------------------------------------------

TEST_F(LocusTest, ParentsHoldTracedPathDriverThenTheChainInSketchOrder) {
  // The dependences run from p to a, from a to d, and from both d and a to t. Creation order is a,
  // aside, d, t, so a list in sketch order that took in every dependent of p would show aside
  // between a and d.
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* q = Pt(300, 300);
  GObj* r = Pt(0, 300);
  GObj* a = Mid(p, q);
  GObj* aside = Mid(p, r);  // depends on the driver, but the traced object does not need it
  GObj* d = Mid(a, r);
  GObj* t = Mid(d, a);
  // t opens the list as the traced object and closes it as the last link of the chain. The fixed
  // slots are traced, path and driver, so the chain starts at index 3.
  const std::vector<GObj*> expected = {t, circle, p, a, d, t};
  EXPECT_EQ(ParentsOf(LocusBuildParentList(*sketch, ToIndex(ConstraintRow::Locus), circle, p, t)),
            expected);
  (void)aside;

  GObj* chain = nullptr;
  // The chain is handed back as a list linked through nextInChain. It leaves out the driver
  // itself, so its head is a, the first object that must follow p.
  ASSERT_TRUE(
      LocusBuildDependencyPath(*sketch, ToIndex(ConstraintRow::Locus), circle, p, t, &chain));
  std::vector<GObj*> linked;
  for (GObj* at = chain; at != nullptr; at = sketch->At(at->nextInChain)) linked.push_back(at);
  EXPECT_EQ(linked, (std::vector<GObj*>{a, d, t}));
}

TEST_F(LocusTest, AValueDriverHasNoPathAndTheDriverMayTraceItself) {
  GObj* v = ValueOfGenus(ToIndex(Genus::DistanceParameter));
  GObj* centre = Pt(100, 100);
  GObj* circle = Build(ConstraintRow::CircleCenterRadius, {centre, v});
  // Without a path no slot is left empty for it: the driver moves up to index 1 and the chain
  // starts at index 2. Code that reads the list must know from the row which layout it has.
  EXPECT_EQ(ParentsOf(LocusBuildParentList(*sketch, ToIndex(ConstraintRow::ValueLocus), nullptr, v,
                                           circle)),
            (std::vector<GObj*>{circle, v, circle}));

  // A point on a circle traced by itself: nothing lies between.
  GObj* path = Circle(0, 0, 10);
  GObj* p = OnCircle(path, 1.0);
  // When the driver traces itself the chain is empty, so p is not repeated at the end. The last
  // entry here is the driver slot, not a link of the chain.
  EXPECT_EQ(ParentsOf(LocusBuildParentList(*sketch, ToIndex(ConstraintRow::Locus), path, p, p)),
            (std::vector<GObj*>{p, path, p}));
}

TEST_F(LocusTest, CreationIsRefusedWithoutADependenceAndWhenThePathMovesWithTheDriver) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* unrelated = Mid(Pt(1, 1), Pt(5, 5));
  GObj* free = Pt(400, 400);
  GObj* traced = Mid(free, Pt(10, 10));
  GObj* alongFree = Build(ConstraintRow::Segment, {free, Pt(500, 400)});
  GObj* fixedPath = Build(ConstraintRow::Segment, {Pt(0, 500), Pt(500, 500)});
  const int32_t before = ObjectCount();

  // The arguments are path, carried flag, traced object, driver and status. The first call fails
  // because unrelated is built from fixed points and does not depend on p. The second fails
  // because alongFree ends in free, so the path would move while its own driver runs along it.
  EXPECT_EQ(CreateLocus(*sketch, circle, false, unrelated, p, nullptr), nullptr);
  EXPECT_EQ(CreateLocus(*sketch, alongFree, false, traced, free, nullptr), nullptr);
  EXPECT_EQ(ObjectCount(), before);
  EXPECT_EQ(g_evaluations, 0);

  // The same driver along a path of its own makes a locus, computed once.
  uint16_t status = 0xffff;
  // status starts at 0xffff, so the 0 checked below must have been written by the call. The driver
  // is a free point that does not lie on fixedPath, which is no obstacle.
  GObj* locus = CreateLocus(*sketch, fixedPath, false, traced, free, &status);
  ASSERT_NE(locus, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(locus->row, ToIndex(ConstraintRow::Locus));
  EXPECT_EQ(g_evaluations, 1);
  EXPECT_EQ(locus->defined, 1);
  // Asked again, the same construction comes back.
  EXPECT_EQ(CreateLocus(*sketch, fixedPath, false, traced, free, &status), locus);
  EXPECT_NE(status & kCreateReused, 0);
}

// The rule tested here keeps objects built on a locus out of the dependents of its driver: the
// locus already covers all positions of the driver on that path, so its shape does not change as
// the driver moves.
TEST_F(LocusTest, TheDriverWalkStopsAtALocusThatSamplesTheSameDriverOnTheSamePath) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* t = Mid(p, Pt(300, 300));
  GObj* locus = CreateLocus(*sketch, circle, false, t, p, nullptr);
  ASSERT_NE(locus, nullptr);
  // Something built on the locus does not move with the driver.
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::Midpoint);
  basics.classIndex = ToIndex(ObjectClass::Point);
  GObj* onLocus =
      CreateConstrainedObject(*sketch, basics, nullptr, Block(*sketch, {locus, Pt(0, 0)}), 0,
                              nullptr, true, false, nullptr, false);
  ASSERT_NE(onLocus, nullptr);

  // The walk marks each dependent by writing a fresh number into its generation, so comparing
  // generation with the returned stamp tells whether the walk reached it. The locus is marked, but
  // the walk does not go on to its children.
  const uint32_t stamp = StampLocusDriverDependents(*sketch, p, circle);
  EXPECT_EQ(t->generation, stamp);
  EXPECT_EQ(locus->generation, stamp);
  EXPECT_NE(onLocus->generation, stamp);
  // Along another path the locus is an ordinary dependent.
  const uint32_t other = StampLocusDriverDependents(*sketch, p, Circle(0, 0, 5));
  EXPECT_EQ(onLocus->generation, other);
}

// --- Initialisation ------------------------------------------------------------

TEST_F(LocusTest, ALocusOfAPointTakesItsPathsDomainAndThePointDefaults) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* t = Mid(p, Pt(300, 300));
  GObj* obj = CreateLocus(*sketch, circle, false, t, p, nullptr);
  ASSERT_NE(obj, nullptr);
  const Locus* l = AsLocus(obj);
  EXPECT_EQ(l->form, kFormLocus);
  EXPECT_EQ(l->domainMode, kDomainClosed);
  EXPECT_DOUBLE_EQ(l->domainMin, 0.0);
  // kTwoPi is rounded to 13 decimals and lies about 1.4e-14 above two pi. That is more than the
  // four units in the last place EXPECT_DOUBLE_EQ allows, so a maximum computed from a fuller pi
  // needs this tolerance.
  EXPECT_NEAR(l->domainMax, kTwoPi, 1e-9);
  EXPECT_EQ(l->tracedClass, ToIndex(ObjectClass::Point));
  EXPECT_EQ(l->traceKind, GetTraceKind(0));
  // A locus of a point starts with the full default of 500 samples. At 32 bytes each the buffer
  // takes 16000 bytes.
  EXPECT_EQ(l->sampleCount, 500);
  EXPECT_EQ(l->sampleStride, 32);
  EXPECT_EQ(l->endpointMarks, 1);
  EXPECT_EQ(l->showAsPoints, 0);
  EXPECT_EQ(GObj::GetLayer(*sketch, obj), 5);
  EXPECT_EQ(GenusOf(obj), Genus::Locus);
  EXPECT_EQ(obj->color, 0x0000CCu);
  EXPECT_NE(l->samples, nullptr);

  // Along a segment: bounded, [0, 1].
  GObj* seg = Build(ConstraintRow::Segment, {Pt(0, 500), Pt(500, 500)});
  GObj* free = Pt(50, 50);
  // free is not constructed on the segment. The domain comes from the path handed to CreateLocus,
  // not from a path the driver might already have among its parents.
  GObj* onSeg = CreateLocus(*sketch, seg, false, Mid(free, Pt(0, 0)), free, nullptr);
  ASSERT_NE(onSeg, nullptr);
  EXPECT_EQ(AsLocus(onSeg)->domainMode, kDomainBounded);
  EXPECT_DOUBLE_EQ(AsLocus(onSeg)->domainMin, 0.0);
  EXPECT_DOUBLE_EQ(AsLocus(onSeg)->domainMax, 1.0);
}

TEST_F(LocusTest, AFamilyOfObjectsIsLighterThanItsMemberAndTakesItsLines) {
  GObj* path = Circle(100, 100, 50);
  GObj* p = OnCircle(path, 0.5);
  // The centre moves with p while the circle goes on passing through (300, 300), so the members
  // differ in both place and size.
  GObj* traced = Build(ConstraintRow::CircleCenterPoint, {p, Pt(300, 300)});
  traced->color = 0x204080;  // red 0x80, green 0x40, blue 0x20
  traced->lineWidth = 3;
  traced->lineStyle = 1;
  GObj* obj = CreateLocus(*sketch, path, false, traced, p, nullptr);
  ASSERT_NE(obj, nullptr);
  const Locus* l = AsLocus(obj);
  // Each channel 0.4 x 255 + 0.6 x c, truncated.
  const auto mix = [](uint32_t c) { return static_cast<uint32_t>(0.4 * 255 + 0.6 * c); };
  // Red sits in the low byte. 0x80 is 128, giving 102 + 76.8 = 178; 0x40 gives 102 + 38.4 = 140;
  // 0x20 gives 102 + 19.2 = 121. Packed together that is 0x798CB2.
  EXPECT_EQ(obj->color, mix(0x80) | mix(0x40) << 8 | mix(0x20) << 16);
  EXPECT_EQ(obj->lineWidth, 3);
  EXPECT_EQ(obj->lineStyle, 1);
  EXPECT_EQ(GenusOf(obj), Genus::LocusSet);
  EXPECT_EQ(l->endpointMarks, 0);
  // A family of circles takes 8/16 of the default: 8 * 500 / 16 = 250. The product comes first, so
  // the integer division drops nothing here.
  EXPECT_EQ(l->sampleCount, 8 * 500 / 16);
  EXPECT_EQ(l->sampleStride, 40);
  EXPECT_EQ(GObj::GetLayer(*sketch, obj), 2);  // circles paint in 5, their families in 2
}

TEST_F(LocusTest, SampleCountsStridesAndLayersFollowTheTracedKind) {
  GObj* path = Circle(100, 100, 50);
  GObj* p = OnCircle(path, 0.5);
  GObj* a = Mid(p, Pt(200, 0));
  GObj* b = Pt(250, 250);
  GObj* c = Pt(0, 250);
  GObj* polygon = Build(ConstraintRow::Polygon, {a, b, c});
  GObj* pointCopy = Mid(p, Pt(0, 0));
  // Only the row is changed, after creation; the parents stay those of a midpoint, so the object
  // still depends on p and a locus of it is accepted.
  pointCopy->row = ToIndex(ConstraintRow::DynamicColor);  // stands for a value-coloured copy

  struct Case {
    GObj* traced;
    int32_t count;
    int32_t stride;
    int32_t layer;
    int32_t perSampleColor;
  };
  // The polygon gets 4 * 500 / 16 = 125 samples of 4 * (3 + 1) = 16 bytes, so its stride grows
  // with the number of corners. The coloured point keeps the 500 samples of a point, but each is 4
  // bytes longer, 36 instead of 32, and perSampleColor is set.
  const Case cases[] = {
      {polygon, 4 * 500 / 16, 4 * (3 + 1), 1, 0},
      {pointCopy, 500, 32 + 4, 5, 1},
  };
  for (const Case& k : cases) {
    GObj* obj = CreateLocus(*sketch, path, false, k.traced, p, nullptr);
    ASSERT_NE(obj, nullptr);
    const Locus* l = AsLocus(obj);
    EXPECT_EQ(l->sampleCount, k.count);
    EXPECT_EQ(l->sampleStride, k.stride);
    EXPECT_EQ(GObj::GetLayer(*sketch, obj), k.layer);
    EXPECT_EQ(l->perSampleColor, k.perSampleColor);
  }
  // A polygon's family style leaves out what only a polygon carries.
  GObj* family = CreateLocus(*sketch, path, false, polygon, p, nullptr);
  const uint32_t attributes = GetClass(ObjectClass::Locus)->GetStyleAttributes(*sketch, family);
  // Both bits of 0x28 must be clear, while 0x02 must be set. The second check shows that the mask
  // removes selected attributes and does not simply return nothing.
  EXPECT_EQ(attributes & 0x28u, 0u);
  EXPECT_NE(attributes & 0x02u, 0u);
}

TEST_F(LocusTest, StoredCountsAreClampedAndTheLowerBoundWins) {
  GObj* path = Circle(100, 100, 50);
  GObj* p = OnCircle(path, 0.5);
  GObj* point = Mid(p, Pt(0, 0));
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {p, Pt(300, 300)});
  struct Case {
    GObj* traced;
    int32_t stored;
    int32_t maximum;
    int32_t expected;
  };
  // The minimum is 20 for a point and 5 for a circle. A stored 40 with a maximum of 30 gives 30.
  // With a maximum of 10 it is first cut to 10 and then raised to 20, so the result can exceed the
  // preference; the circle with a maximum of 3 ends at 5 in the same way.
  const Case cases[] = {
      {point, 3, 250000, 20}, {circle, 3, 250000, 5}, {point, 1000000, 250000, 250000},
      {point, 40, 30, 30},    {point, 40, 10, 20},    {circle, 40, 3, 5},
  };
  for (const Case& k : cases) {
    // The limit must be in place before the locus is made, because creation is where the stored
    // count is clamped.
    Prefs().maxSampleCount = k.maximum;
    LocusBlock block;
    block.domainMin = 0;
    block.domainMax = 1;
    block.sampleCount = k.stored;
    block.domainMode = kDomainBounded;
    // A stored count is taken in documents; tools take the default.
    GObj* obj = LocusWithBlock(path, p, k.traced, block);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(AsLocus(obj)->sampleCount, k.expected) << k.stored << " max " << k.maximum;
    // The next case can use the same path, driver and traced object with another count, so this
    // locus has to be gone before the construction is asked for again.
    GObj::Destroy(*sketch, obj, true, true);
  }
}

TEST_F(LocusTest, AStoredBlockIsKeptAndShowAsPointsPaintsBelowThePoints) {
  GObj* path = Circle(100, 100, 50);
  GObj* p = OnCircle(path, 0.5);
  LocusBlock block;
  block.domainMin = 0.25;
  block.domainMax = 2.0;
  block.sampleCount = 64;
  block.domainMode = kDomainBounded;
  block.showAsPoints = 1;
  block.endpointMarks = 0;
  // The stored block says bounded although the path is a circle, whose own domain is closed. The
  // mode and range below can therefore come only from the block.
  GObj* obj = LocusWithBlock(path, p, Mid(p, Pt(0, 0)), block);
  const Locus* l = AsLocus(obj);
  EXPECT_DOUBLE_EQ(l->domainMin, 0.25);
  EXPECT_DOUBLE_EQ(l->domainMax, 2.0);
  EXPECT_EQ(l->domainMode, kDomainBounded);
  EXPECT_EQ(l->sampleCount, 64);
  EXPECT_EQ(l->endpointMarks, 0);
  EXPECT_EQ(GObj::GetLayer(*sketch, obj), 10);

  // A tool refreshes the domain from the path and takes the default count.
  sketch->creationContext = kCreateTool;
  // The same block goes in, but in tool context its range of 0.25 to 2.0 gives way to the circle's
  // full turn, and its 64 samples give way to 500.
  GObj* fromTool = LocusWithBlock(path, p, Mid(p, Pt(5, 5)), block);
  // The context belongs to the sketch and would apply to any later creation, so it is put back
  // straight after the one call that needs it.
  sketch->creationContext = kCreateOrdinary;
  EXPECT_EQ(AsLocus(fromTool)->domainMode, kDomainClosed);
  EXPECT_NEAR(AsLocus(fromTool)->domainMax, kTwoPi, 1e-9);
  EXPECT_EQ(AsLocus(fromTool)->sampleCount, 500);
}

TEST_F(LocusTest, ACarriedPathLendsItsLookAndItsEndsToItsImage) {
  // The image of a driver point under a mapping (here a midpoint with a
  // fixed point) traced while the driver runs along the carried path.
  GObj* driver = Pt(10, 10);
  GObj* image = Mid(driver, Pt(200, 200));
  struct Case {
    GObj* carried;
    int32_t endpointMarks;
    int32_t domainMode;
  };
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 400), Pt(300, 400)});
  GObj* line = Build(ConstraintRow::Line, {Pt(0, 500), Pt(300, 520)});
  // This driver and its circle serve only to make a locus that can itself be the carried path, the
  // third case below.
  GObj* p = OnCircle(Circle(600, 100, 40), 0.0);
  GObj* carriedLocus =
      CreateLocus(*sketch, ParentAt(*sketch, p, 0), false, Mid(p, Pt(0, 0)), p, nullptr);
  AsLocus(carriedLocus)->endpointMarks = 0;
  // The segment is bounded and its image shows no endpoint marks; the line is unbounded and the
  // marks stay on. A carried locus hands on its own setting, which was cleared just above. A mode
  // of -1 means the domain mode is not checked for that case.
  const Case cases[] = {
      {segment, 0, kDomainBounded},
      {line, 1, kDomainUnbounded},
      {carriedLocus, 0, -1},
  };
  for (const Case& k : cases) {
    k.carried->color = 0x3366AA;
    k.carried->lineStyle = 1;
    k.carried->lineWidth = 3;
    // The carried flag is true here, which gives the TransformLocus row and makes the new locus
    // take colour, line style and width from the path. They are set on the path first because they
    // are copied at creation.
    GObj* obj = CreateLocus(*sketch, k.carried, true, image, driver, nullptr);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->row, ToIndex(ConstraintRow::TransformLocus));
    const Locus* l = AsLocus(obj);
    EXPECT_EQ(l->endpointMarks, k.endpointMarks);
    if (k.domainMode >= 0) {
      EXPECT_EQ(l->domainMode, k.domainMode);
    }
    EXPECT_EQ(obj->color, 0x3366AAu);
    EXPECT_EQ(obj->lineStyle, 1);
    EXPECT_EQ(obj->lineWidth, 3);
  }
}

// --- Value loci and remembered domains -------------------------------------

TEST_F(LocusTest, ValueLociStartWithTheRememberedDomainOfTheirKind) {
  struct Case {
    int32_t genus;
    int32_t lengthUnit;
    double min;
    double max;
    int32_t angle;
    int32_t distance;
  };
  // At most one of the two flags is set, and a plain parameter sets neither. Distances are kept in
  // pixels, so the last case starts with a maximum of unitFactors[1] pixels and not of 1.
  const Case cases[] = {
      {ToIndex(Genus::Parameter), 0, 0.0, 1.0, 0, 0},
      {ToIndex(Genus::AngleParameter), 0, 0.0, kTwoPi, 1, 0},
      {ToIndex(Genus::DistanceParameter), 0, 0.0, 100.0, 0, 1},  // pixels: 0 to 100
      {ToIndex(Genus::DistanceParameter), 1, 0.0, Prefs().unitFactors[1], 0, 1},  // one centimetre
  };
  for (const Case& k : cases) {
    // The unit has to be set before creation, since a distance locus works out its starting
    // maximum from it at that moment.
    sketch->defaults.lengthUnit = k.lengthUnit;
    GObj* v = ValueOfGenus(k.genus);
    GObj* traced = Build(ConstraintRow::CircleCenterRadius, {Pt(100, 100), v});
    GObj* obj = CreateLocus(*sketch, nullptr, false, traced, v, nullptr);
    ASSERT_NE(obj, nullptr) << k.genus;
    const Locus* l = AsLocus(obj);
    EXPECT_EQ(obj->row, ToIndex(ConstraintRow::ValueLocus));
    EXPECT_DOUBLE_EQ(l->domainMin, k.min) << k.genus;
    EXPECT_DOUBLE_EQ(l->domainMax, k.max) << k.genus;
    EXPECT_EQ(l->domainMode, kDomainUnbounded);
    EXPECT_EQ(l->angleDomain, k.angle);
    EXPECT_EQ(l->distanceDomain, k.distance);
  }
}

TEST_F(LocusTest, AnAcceptedDomainBecomesTheNextStartButTheDistanceDefaultStaysADefault) {
  GObj* v = ValueOfGenus(ToIndex(Genus::Parameter));
  GObj* traced = Build(ConstraintRow::CircleCenterRadius, {Pt(100, 100), v});
  GObj* first = CreateLocus(*sketch, nullptr, false, traced, v, nullptr);
  AsLocus(first)->domainMin = 0.0;
  AsLocus(first)->domainMax = 5.0;
  LocusRememberDomain(sketch, first);
  // A new value and a new circle make this a different construction; with the old ones CreateLocus
  // would hand back the first locus and show nothing about the remembered domain.
  GObj* w = ValueOfGenus(ToIndex(Genus::Parameter));
  GObj* second = CreateLocus(*sketch, nullptr, false,
                             Build(ConstraintRow::CircleCenterRadius, {Pt(9, 9), w}), w, nullptr);
  EXPECT_DOUBLE_EQ(AsLocus(second)->domainMax, 5.0);
  // The angle entry is untouched.
  EXPECT_DOUBLE_EQ(RememberedLocusDomain(sketch, kLocusDomainAngle).max, kTwoPi);

  // A distance locus accepted on the default keeps the entry a default:
  // it follows the unit afterwards.
  sketch->defaults.lengthUnit = 1;
  GObj* d = ValueOfGenus(ToIndex(Genus::DistanceParameter));
  GObj* onDefault = CreateLocus(
      *sketch, nullptr, false, Build(ConstraintRow::CircleCenterRadius, {Pt(7, 7), d}), d, nullptr);
  EXPECT_DOUBLE_EQ(AsLocus(onDefault)->domainMax, Prefs().unitFactors[1]);
  LocusRememberDomain(sketch, onDefault);
  // The default is in the unit of the sketch asked, pixels without one.
  EXPECT_DOUBLE_EQ(RememberedLocusDomain(sketch, kLocusDomainDistance).max, Prefs().unitFactors[1]);
  EXPECT_DOUBLE_EQ(RememberedLocusDomain(nullptr, kLocusDomainDistance).max, 100.0);
  sketch->defaults.lengthUnit = 0;
  EXPECT_DOUBLE_EQ(RememberedLocusDomain(sketch, kLocusDomainDistance).max, 100.0);
  // Now the range differs from the default, so remembering it turns the entry into a fixed domain:
  // 42 is returned where the default for this unit was 100.
  AsLocus(onDefault)->domainMax = 42.0;
  LocusRememberDomain(sketch, onDefault);
  EXPECT_DOUBLE_EQ(RememberedLocusDomain(sketch, kLocusDomainDistance).max, 42.0);
}

// --- Function plots --------------------------------------------------------------

class PlotTest : public LocusTest {
 protected:
  // LocusTest::SetUp has to come first, as it installs ReadForm, without which the forms
  // registered by Plot would not be found.
  void SetUp() override {
    LocusTest::SetUp();
    system = BuildUnitPointSystem(*sketch, 400, 300, 50, 50, kGridSquare).system;  // 50 px a unit
  }
  // A plot of a new function of the form (plots of one function on one
  // system are one construction).
  GObj* Plot(int32_t form, const LocusBlock* block = nullptr, GObj* on = nullptr,
             GObj* fn = nullptr) {
    // The function is left in the member so that a test can pass it back as fn and plot it again
    // on another system.
    function = fn != nullptr
                   ? fn
                   : fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::Calculation), 54);
    // The form must be in the table before the plot is created, because set-up asks for it to
    // choose the default domain.
    Forms()[function] = form;
    // Without a block creation is given null rather than a block of defaults, since a stored
    // domain and a missing one are treated differently. With a block it works on this copy.
    LocusBlock copy = block != nullptr ? *block : LocusBlock{};
    GObj* obj =
        CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::FunctionPlot),
                                 Block(*sketch, {function, on != nullptr ? on : system}), 0,
                                 block != nullptr ? &copy : nullptr, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    return obj;
  }
  GObj* system = nullptr;
  // The function of the latest plot; the next call of Plot overwrites it.
  GObj* function = nullptr;
};

TEST_F(PlotTest, DefaultDomainsByFormFollowTheView) {
  ASSERT_NE(system, nullptr);
  struct Case {
    int32_t form;
    double min;
    double max;
  };
  // The view is (0, 0)-(800, 600); the origin at (400, 300), 50 pixels a unit.
  const Case cases[] = {
      {kFormYOfX, -8.0, 8.0},
      {kFormXOfY, -6.0, 6.0},
      {kFormROfTheta, 0.0, kTwoPi},
      {kFormThetaOfR, 0.0, 8.0},
  };
  // With y = f(x) the edges of the view give (0 - 400) / 50 = -8 and (800 - 400) / 50 = 8. With x
  // = f(y) the vertical edges lie 300 pixels from the origin, giving -6 and 6. A radius starts at
  // 0 and reaches the right edge at 8, while r = f(theta) takes a full turn whatever the view.
  for (const Case& k : cases) {
    GObj* obj = Plot(k.form);
    const Locus* l = AsLocus(obj);
    EXPECT_EQ(l->form, k.form);
    EXPECT_DOUBLE_EQ(l->domainMin, k.min) << k.form;
    EXPECT_DOUBLE_EQ(l->domainMax, k.max) << k.form;
    EXPECT_EQ(l->domainMode, kDomainUnbounded);
    // Plots start with 750 samples, against 500 for a locus of a point.
    EXPECT_EQ(l->sampleCount, 750);
    EXPECT_EQ(obj->color, 0x00AA00u);
    EXPECT_EQ(GObj::GetLayer(*sketch, obj), 5);
  }
  // theta = f(r) with the origin right of the view: half the view's width.
  sketch->visibleRect = ShortRect{-1000, 0, -200, 600};
  double min = 0;
  double max = 0;
  // The view runs from -1000 to -200, so it lies wholly left of the origin at 400 and its right
  // edge would give a negative radius. Half of its 800 pixels is 400, and 400 / 50 = 8.
  PlotDefaultDomain(sketch, Plot(kFormThetaOfR), kFormThetaOfR, &min, &max);
  EXPECT_DOUBLE_EQ(max, 8.0);
}

TEST_F(PlotTest, WithoutAViewThePlotCoversMinusTenToTenAndPolarStaysAFullTurn) {
  // A zero rectangle has no extent, so the Cartesian default cannot be taken from its edges and
  // falls back to ten units on either side.
  sketch->visibleRect = ShortRect{};
  GObj* y = Plot(kFormYOfX);
  EXPECT_DOUBLE_EQ(AsLocus(y)->domainMin, 10.0);  // evaluation swaps the pair
  EXPECT_DOUBLE_EQ(AsLocus(y)->domainMax, -10.0);
  GObj* r = Plot(kFormROfTheta);
  EXPECT_DOUBLE_EQ(AsLocus(r)->domainMin, 0.0);
  EXPECT_DOUBLE_EQ(AsLocus(r)->domainMax, kTwoPi);
}

TEST_F(PlotTest, AStoredDomainStaysExceptForAToolPlotThatIsNotPolar) {
  LocusBlock block;
  block.domainMin = 1.0;
  block.domainMax = 3.0;
  block.sampleCount = 100;
  block.showAsPoints = 1;
  GObj* stored = Plot(kFormYOfX, &block);
  EXPECT_DOUBLE_EQ(AsLocus(stored)->domainMax, 3.0);
  EXPECT_EQ(AsLocus(stored)->sampleCount, 100);
  EXPECT_EQ(GObj::GetLayer(*sketch, stored), 10);
  EXPECT_EQ(GetClass(ObjectClass::Locus)->GetStyleAttributes(*sketch, stored), 19u);

  sketch->creationContext = kCreateTool;
  GObj* tool = Plot(kFormYOfX, &block);
  // Both plots are made in tool context from the same block. The Cartesian one drops the stored 1
  // to 3 for the range of the view, but the polar one keeps it, because its natural range does not
  // depend on the view.
  GObj* polar = Plot(kFormROfTheta, &block);
  sketch->creationContext = kCreateOrdinary;
  EXPECT_DOUBLE_EQ(AsLocus(tool)->domainMax, 8.0);
  EXPECT_EQ(AsLocus(tool)->sampleCount, 750);
  EXPECT_DOUBLE_EQ(AsLocus(polar)->domainMax, 3.0);
}

TEST_F(PlotTest, PlanningDomainResetsWritesOneRecordPerPlotAndChangesNothing) {
  GObj* a = Plot(kFormYOfX);
  GObj* other = BuildUnitPointSystem(*sketch, 100, 100, 20, 20, kGridSquare).system;
  // function still names the function of a here, so b is a second plot of it on another system.
  // This must come before the next call of Plot, which replaces the member.
  GObj* b = Plot(kFormYOfX, nullptr, other, function);
  Plot(kFormYOfX);  // a plot of another function
  // A value no default would produce, so that the check at the end can tell whether planning wrote
  // to the plot.
  AsLocus(b)->domainMax = 99.0;
  GObj* f = ParentAt(*sketch, a, 0);
  uint32_t size = 0;
  // A null cursor makes this a measuring pass: it returns the number of plots and the bytes their
  // records need, so the caller can allocate before the writing pass.
  EXPECT_EQ(PlotPlanDomainResets(*sketch, f, nullptr, kFormROfTheta, &size), 2);
  EXPECT_EQ(size, 2 * kPlotDomainUndoBytes);

  // The filler makes a field the writer leaves out visible, such as the word checked against zero
  // below.
  std::vector<uint8_t> bytes(size, 0xEE);
  uint8_t* cursor = bytes.data();
  size = 0;
  // The second pass makes the same selection but writes through the cursor and leaves it just past
  // the last record. Both passes must agree on the size, or the buffer would be overrun.
  EXPECT_EQ(PlotPlanDomainResets(*sketch, f, &cursor, kFormROfTheta, &size), 2);
  EXPECT_EQ(cursor, bytes.data() + bytes.size());
  for (int i = 0; i < 2; ++i) {
    const uint8_t* at = bytes.data() + i * kPlotDomainUndoBytes;
    // Each record opens with a four-byte header word holding kind and payload size, so the payload
    // starts at offset 4. The records follow sketch order, a before b.
    EXPECT_EQ(le::Get32(at), UndoHeaderWord(UndoKind::PlotDomain, kPlotDomainUndoPayload));
    PlotDomainUndo record;
    ASSERT_TRUE(ReadPlotDomainUndo(at + 4, kPlotDomainUndoPayload, &record));
    EXPECT_EQ(record.plot, (i == 0 ? a : b)->self);
    EXPECT_EQ(le::Get32(at + 8), 0u);
    EXPECT_DOUBLE_EQ(record.domainMin, 0.0);
    // The planned range is that of the form passed in, a full turn for r = f(theta), although the
    // plots themselves still have the form y = f(x).
    EXPECT_DOUBLE_EQ(record.domainMax, kTwoPi);
  }
  EXPECT_DOUBLE_EQ(AsLocus(b)->domainMax, 99.0);
  EXPECT_EQ(AsLocus(a)->form, kFormYOfX);
}

// --- Sample count changes --------------------------------------------------------

TEST_F(LocusTest, SampleCountChangesReallocateAndKeepTheirBounds) {
  GObj* path = Circle(100, 100, 50);
  GObj* p = OnCircle(path, 0.5);
  GObj* obj = CreateLocus(*sketch, path, false, Mid(p, Pt(0, 0)), p, nullptr);
  Locus* l = AsLocus(obj);
  // Creating the locus already ran the evaluation once, so the counter restarts here to show only
  // what the count changes cause.
  g_evaluations = 0;
  ASSERT_TRUE(LocusSetSampleCount(*sketch, obj, 100));
  EXPECT_EQ(l->sampleCount, 100);
  EXPECT_EQ(g_evaluations, 1);
  // The new buffer holds every sample (ASan checks the last one).
  std::memset(l->samples + 99 * l->sampleStride, 0x5A, l->sampleStride);
  // Setting the count it already has succeeds without a new evaluation, so callers need not
  // compare first.
  ASSERT_TRUE(LocusSetSampleCount(*sketch, obj, 100));  // unchanged: nothing happens
  EXPECT_EQ(g_evaluations, 1);

  // Scaling up multiplies by 4/3 and truncates: 100 becomes 133. Scaling down goes to three
  // quarters, so 20 would become 15 and the clamp for points lifts it back to 20.
  ASSERT_TRUE(LocusScaleSampleCount(*sketch, obj, true));
  EXPECT_EQ(l->sampleCount, 133);
  ASSERT_TRUE(LocusSetSampleCountClamped(*sketch, obj, 20));
  ASSERT_TRUE(LocusScaleSampleCount(*sketch, obj, false));  // 15 is below the minimum
  EXPECT_EQ(l->sampleCount, 20);

  uint8_t* kept = l->samples;
  {
    // With allocation failing, the change must return false and leave both count and buffer as
    // they were. The new buffer therefore has to be obtained before the old one is released. The
    // block limits the failure to this one call.
    fakes::FailingAllocator failing(0);
    EXPECT_FALSE(LocusSetSampleCount(*sketch, obj, 5000));
  }
  EXPECT_EQ(l->sampleCount, 20);
  EXPECT_EQ(l->samples, kept);
}

TEST_F(LocusTest, TheSampleWalkVisitsTheFirstSampleAgainOnAClosedDomain) {
  // A drawing routine that counts what the walk hands it.
  static std::vector<uint8_t*> seen;
  // The list is static because the drawing routine is a plain function pointer and its lambda
  // cannot capture. It outlives a single run of the test, so it is emptied before use.
  seen.clear();
  // The routine of trace kind 0, the kind of points, is replaced. It gets the samples only through
  // family.iterate, so the list records exactly what the walk offers to a drawing routine.
  MutableTraceKind(0)->drawFamily = [](DrawContext*, const TraceFamily& family) {
    family.iterate(
        family.iteratorData,
        [](void*, uint8_t* sample) {
          seen.push_back(sample);
          return true;
        },
        nullptr);
  };
  std::vector<std::string> log;
  fakes::RecordingDrawContext dc(&log);

  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.5);
  GObj* closed = CreateLocus(*sketch, circle, false, Mid(p, Pt(0, 0)), p, nullptr);
  ASSERT_TRUE(LocusSetSampleCount(*sketch, closed, 20));
  GetClass(ObjectClass::Locus)->Draw(&dc, closed);
  // Twenty samples make 21 visits on a closed domain. The first sample comes round again at the
  // end, so a curve drawn from one visit to the next closes without the drawing routine knowing
  // about the domain.
  ASSERT_EQ(seen.size(), 21u);
  EXPECT_EQ(seen.front(), AsLocus(closed)->samples);
  EXPECT_EQ(seen.back(), AsLocus(closed)->samples);

  seen.clear();
  GObj* seg = Build(ConstraintRow::Segment, {Pt(0, 500), Pt(500, 500)});
  GObj* free = Pt(1, 1);
  GObj* open = CreateLocus(*sketch, seg, false, Mid(free, Pt(0, 0)), free, nullptr);
  ASSERT_TRUE(LocusSetSampleCount(*sketch, open, 20));
  GetClass(ObjectClass::Locus)->Draw(&dc, open);
  EXPECT_EQ(seen.size(), 20u);

  // Without samples there is nothing to walk.
  seen.clear();
  FreeTraceSamples(AsLocus(open)->samples, 0, 0);
  // The pointer must be cleared along with the free, both to show the walk an empty locus and to
  // keep teardown from freeing the same buffer again.
  AsLocus(open)->samples = nullptr;
  GetClass(ObjectClass::Locus)->Draw(&dc, open);
  EXPECT_TRUE(seen.empty());
}

// --- The document record ---------------------------------------------------------

class LocusRecordTest : public LocusTest {
 protected:
  GObj* MakeLocus() {
    GObj* path = Circle(100, 100, 50);
    GObj* p = OnCircle(path, 0.5);
    return CreateLocus(*sketch, path, false, Mid(p, Pt(0, 0)), p, nullptr);
  }
  static Status Transfer(TransferContext* c) {
    return GetClass(ObjectClass::Locus)->TransferClassData(c);
  }
  // Writes the object's record for a document version (0 current).
  Status Write(GObj* obj, uint32_t version, std::vector<uint8_t>* out) {
    // The write takes two passes over the same object: a sizing pass that leaves the byte count in
    // destination.size, then the real one into a buffer of exactly that size. The version has to
    // be the same in both, since it decides the length.
    TransferContext size(*sketch);
    size.op = kTransferSize;
    size.source.object = obj->self;
    size.destination.kind = kEndpointFile;
    size.destination.callerWord = version;
    EXPECT_EQ(Transfer(&size), kStatusOk);
    // The buffer is filled with 0xCC so that reserved bytes read as zero only if the writer really
    // cleared them.
    out->assign(static_cast<size_t>(size.destination.size), 0xCC);
    TransferContext c(*sketch);
    c.source.object = obj->self;
    c.destination.kind = kEndpointFile;
    c.destination.callerWord = version;
    c.destination.position = out->data();
    c.destination.size = static_cast<int32_t>(out->size());
    return Transfer(&c);
  }
  // Reads a record into a creation record, as the document reader does.
  Status Read(std::vector<uint8_t> bytes, LocusBlock* out, int32_t kind = kEndpointCreation) {
    TransferContext c(*sketch);
    c.source.kind = kEndpointFile;
    c.source.position = bytes.data();
    c.source.size = static_cast<int32_t>(bytes.size());
    // The memory target is a scratch block that is thrown away, so for that kind only the returned
    // status tells anything and *out keeps its old contents.
    std::vector<uint8_t> memory(kLocusBlockBytes);
    c.destination.kind = kind;
    c.destination.position =
        kind == kEndpointCreation ? reinterpret_cast<uint8_t*>(out) : memory.data();
    c.destination.size =
        kind == kEndpointCreation ? static_cast<int32_t>(sizeof *out) : kLocusBlockBytes;
    return Transfer(&c);
  }
  static std::vector<uint8_t> Record(double min, double max, int32_t count, uint16_t form,
                                     uint16_t mode, size_t size = kLocusRecordBytes) {
    // The layout is minimum at 0, maximum at 8, count at 16, form at 20 and mode at 22, so a size
    // must be at least 24. The bytes in between and after stay zero.
    std::vector<uint8_t> r(size, 0);
    le::PutDouble(r.data(), min);
    le::PutDouble(r.data() + 8, max);
    le::PutI32(r.data() + 16, count);
    le::Put16(r.data() + 20, form);
    le::Put16(r.data() + 22, mode);
    // The endpoint mark at offset 32 exists only in the 40-byte form, so a shorter record must not
    // be written there.
    if (size >= kLocusRecordBytes) le::Put16(r.data() + 32, 1);
    return r;
  }
};

TEST_F(LocusRecordTest, TheFortyByteRecordRoundTripsThroughACreationRecord) {
  GObj* obj = MakeLocus();
  Locus* l = AsLocus(obj);
  l->domainMin = -1.5;
  l->domainMax = 2.25;
  l->showAsPoints = 7;  // written as 1
  l->endpointMarks = 0;
  l->angleDomain = 1;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(Write(obj, 0, &bytes), kStatusOk);
  ASSERT_EQ(bytes.size(), 40u);
  EXPECT_DOUBLE_EQ(le::GetDouble(bytes.data()), -1.5);
  EXPECT_DOUBLE_EQ(le::GetDouble(bytes.data() + 8), 2.25);
  EXPECT_EQ(le::GetI32(bytes.data() + 16), l->sampleCount);
  EXPECT_EQ(le::Get16(bytes.data() + 20), kFormLocus);
  EXPECT_EQ(le::Get16(bytes.data() + 22), kDomainClosed);
  EXPECT_EQ(le::Get16(bytes.data() + 24), 1);
  // Bytes 26 to 31 hold no field and must be written as zero; left unwritten they would still show
  // the 0xCC filler.
  for (int i = 26; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(le::Get16(bytes.data() + 32), 0);
  // The two flags of the locus share one field on file: 0 is a plain domain, 1 an angle and 2 a
  // distance. Reading splits the code into the two flags again.
  EXPECT_EQ(le::Get16(bytes.data() + 34), 1);  // angle
  EXPECT_EQ(le::Get32(bytes.data() + 36), 0u);

  LocusBlock block;
  ASSERT_EQ(Read(bytes, &block), kStatusOk);
  EXPECT_DOUBLE_EQ(block.domainMin, -1.5);
  EXPECT_DOUBLE_EQ(block.domainMax, 2.25);
  EXPECT_EQ(block.sampleCount, l->sampleCount);
  EXPECT_EQ(block.showAsPoints, 1);
  EXPECT_EQ(block.endpointMarks, 0);
  EXPECT_EQ(block.angleDomain, 1);
  EXPECT_EQ(block.distanceDomain, 0);

  // The distance kind travels as 2.
  l->angleDomain = 0;
  l->distanceDomain = 1;
  ASSERT_EQ(Write(obj, 0, &bytes), kStatusOk);
  EXPECT_EQ(le::Get16(bytes.data() + 34), 2);
  ASSERT_EQ(Read(bytes, &block), kStatusOk);
  EXPECT_EQ(block.distanceDomain, 1);
}

TEST_F(LocusRecordTest, OlderDocumentsCarryTheThirtyTwoByteRecord) {
  GObj* obj = MakeLocus();
  AsLocus(obj)->endpointMarks = 0;
  AsLocus(obj)->distanceDomain = 1;
  std::vector<uint8_t> bytes;
  // Version 4 gets the short form, which ends at byte 32, just where the endpoint marks and the
  // domain kind would begin. Their values in the locus are not stored.
  ASSERT_EQ(Write(obj, 4, &bytes), kStatusOk);
  ASSERT_EQ(bytes.size(), 32u);
  // Read back: endpoint marks on, a plain domain.
  LocusBlock block;
  // Both fields start opposite to what is expected, so a reader that left them alone for a short
  // record would fail the checks.
  block.endpointMarks = 0;
  block.distanceDomain = 1;
  ASSERT_EQ(Read(bytes, &block), kStatusOk);
  EXPECT_EQ(block.endpointMarks, 1);
  EXPECT_EQ(block.angleDomain, 0);
  EXPECT_EQ(block.distanceDomain, 0);
  EXPECT_EQ(block.blockReserved, 0);
}

TEST_F(LocusRecordTest, BadRecordsGetTheirCodes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t target;
    Status expected;
  };
  // Four bytes beyond the 40 known ones give kStatusLongRecord, while 31, 33 and 39 bytes are
  // malformed: only the exact lengths of 32 and 40 are complete forms.
  std::vector<uint8_t> longer = Record(0, 1, 50, 4, 1, 44);
  std::vector<uint8_t> oddKind = Record(0, 1, 50, 4, 1);
  le::Put16(oddKind.data() + 34, 9);
  const Case cases[] = {
      {"too short", Record(0, 1, 50, 4, 1, 31), kEndpointCreation, kStatusMalformed},
      {"between the forms", Record(0, 1, 50, 4, 1, 33), kEndpointCreation, kStatusMalformed},
      {"one short", Record(0, 1, 50, 4, 1, 39), kEndpointCreation, kStatusMalformed},
      {"longer", longer, kEndpointCreation, kStatusLongRecord},
      {"unknown domain kind", oddKind, kEndpointCreation, kStatusLongRecord},
      {"domain mode 4", Record(0, 1, 50, 4, 4), kEndpointCreation, kStatusUnknownCode},
      {"form 7 into an object", Record(0, 1, 50, 7, 1), kEndpointCreation, kStatusLongRecord},
      {"form 5 into memory", Record(0, 1, 50, 5, 1), kEndpointMemory, kStatusUnknownCode},
      {"NaN minimum", Record(nan, 1, 50, 4, 1), kEndpointCreation, kStatusUnknownCode},
      {"infinite maximum", Record(0, inf, 50, 4, 1), kEndpointCreation, kStatusUnknownCode},
      {"NaN into memory", Record(0, nan, 50, 4, 1), kEndpointMemory, kStatusUnknownCode},
  };
  for (const Case& k : cases) {
    LocusBlock block;
    EXPECT_EQ(Read(k.bytes, &block, k.target), k.expected) << k.what;
  }
  LocusBlock lowered;
  // kStatusLongRecord does not mean the block is empty. The unknown form 7 is lowered to
  // kFormLocus and the caller can use the result.
  ASSERT_EQ(Read(Record(0, 1, 50, 7, 1), &lowered), kStatusLongRecord);
  EXPECT_EQ(lowered.form, kFormLocus);

  // Copied into a file of an older format, what it cannot hold is refused.
  const auto copyToOlder = [this](std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out(kLocusOldRecordBytes);
    TransferContext c(*sketch);
    c.source.kind = kEndpointFile;
    c.source.position = bytes.data();
    c.source.size = static_cast<int32_t>(bytes.size());
    c.destination.kind = kEndpointFile;
    c.destination.callerWord = 4;
    c.destination.position = out.data();
    c.destination.size = static_cast<int32_t>(out.size());
    return GetClass(ObjectClass::Locus)->TransferClassData(&c);
  };
  // The short record format takes form 5 but refuses form 6 and domain mode 4. The case with both
  // NaN and mode 4 reports kStatusNotInVersion, so the version limit is decided ahead of the check
  // for finite numbers.
  EXPECT_EQ(copyToOlder(Record(0, 1, 50, 6, 1)), kStatusNotInVersion);
  EXPECT_EQ(copyToOlder(Record(0, 1, 50, 4, 4)), kStatusNotInVersion);
  EXPECT_EQ(copyToOlder(Record(0, nan, 50, 4, 4)), kStatusNotInVersion);
  EXPECT_EQ(copyToOlder(Record(0, 1, 50, 5, 1)), kStatusOk);

  // Class data is never swapped.
  TransferContext swap(*sketch);
  swap.op = kTransferSwap;
  EXPECT_EQ(Transfer(&swap), kStatusNoSwap);
}

TEST_F(LocusRecordTest, ABlockReadIntoALiveLocusResizesItsSamples) {
  GObj* obj = MakeLocus();
  std::vector<uint8_t> bytes = Record(0, 1, 1000, 4, 1);
  TransferContext c(*sketch);
  c.source.kind = kEndpointFile;
  c.source.position = bytes.data();
  c.source.size = static_cast<int32_t>(bytes.size());
  // Naming a live object as destination, instead of a block, applies the record to the locus
  // itself, so its buffer has to follow the new count.
  c.destination.object = obj->self;
  ASSERT_EQ(Transfer(&c), kStatusOk);
  const Locus* l = AsLocus(obj);
  // The locus was made with 500 samples. The count may grow to 1000 only together with the buffer,
  // or the write to sample 999 below would land past its end.
  EXPECT_EQ(l->sampleCount, 1000);
  EXPECT_EQ(l->domainMode, kDomainBounded);
  std::memset(l->samples + 999 * l->sampleStride, 0, l->sampleStride);  // ASan: in bounds
}

TEST_F(LocusRecordTest, AKindThatOlderFormatsCannotHoldRefusesTheLegacyWrite) {
  GObj* obj = MakeLocus();
  const GObjClass* cls = GetClass(ObjectClass::Locus);
  EXPECT_EQ(cls->PrepareLegacyWrite(*sketch, obj, 4), kStatusOk);
  // The trace kind has the last word on whether its locus fits an older format. The same call that
  // passed above is now refused, before any record is written.
  MutableTraceKind(0)->legacyWritable = [](GObj*) { return false; };
  EXPECT_EQ(cls->PrepareLegacyWrite(*sketch, obj, 4), kStatusNotInVersion);
}

// --- A locus of a locus --------------------------------------------------------

class LocusOfLocusTest : public LocusTest {
 protected:
  void SetUp() override {
    LocusTest::SetUp();
    // The inner locus: a point driven round one circle, also depending on
    // a point on a second circle, which drives the family.
    GObj* c1 = Circle(100, 100, 50);
    p1 = OnCircle(c1, 0.5);
    c2 = Circle(400, 100, 30);
    p2 = OnCircle(c2, 1.0);
    GObj* t = Mid(p1, p2);
    inner = CreateLocus(*sketch, c1, false, t, p1, nullptr);
    // A fatal assertion in SetUp keeps the test body from running, so the tests can use inner and
    // family without checking them again.
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(LocusSetSampleCount(*sketch, inner, 20));
    // The marks go in after the resize, which writes the samples anew, and before the family is
    // made, whose members copy these bytes.
    Fill(1);
    family = CreateLocus(*sketch, c2, false, inner, p2, nullptr);
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(LocusSetSampleCount(*sketch, family, 6));
  }
  // The inner samples, marked with a pattern.
  void Fill(uint8_t mark) {
    // This writes straight into the buffer without a recompute, so the marks last only until the
    // inner locus is next evaluated. The family sees them once it is evaluated itself.
    Locus* l = AsLocus(inner);
    std::memset(l->samples, mark, static_cast<size_t>(l->sampleCount) * l->sampleStride);
  }
  // The sample is copied out of the raw byte buffer. Its samples pointer still refers to memory
  // owned by the family, so it is valid only while the family keeps that copy.
  LocusTraceSample Member(int32_t i) {
    LocusTraceSample s;
    std::memcpy(&s, AsLocus(family)->samples + i * AsLocus(family)->sampleStride, sizeof s);
    return s;
  }
  GObj* p1 = nullptr;
  GObj* c2 = nullptr;
  GObj* p2 = nullptr;
  GObj* inner = nullptr;
  GObj* family = nullptr;
};

TEST_F(LocusOfLocusTest, EachMemberKeepsAPrivateCopyReusedWhileItsSizeStays) {
  const Locus* f = AsLocus(family);
  EXPECT_EQ(f->traceKind, GetTraceKind(5));
  EXPECT_EQ(f->sampleStride, sizeof(LocusTraceSample));
  EXPECT_EQ(GObj::GetLayer(*sketch, family), GObj::GetLayer(*sketch, inner));
  const LocusTraceSample first = Member(0);
  ASSERT_EQ(first.defined, 1);
  ASSERT_NE(first.samples, nullptr);
  EXPECT_NE(first.samples, AsLocus(inner)->samples);
  // The inner locus has 20 point samples of 32 bytes, so each member owns a copy of 640 bytes.
  EXPECT_EQ(first.byteSize, 20 * AsLocus(inner)->sampleStride);
  EXPECT_EQ(first.samples[0], 1);
  EXPECT_NE(Member(1).samples, first.samples);

  // Written again at the same size: the same copy, new contents.
  Fill(2);
  GObj::Recompute(*sketch, family, nullptr, false);
  EXPECT_EQ(Member(0).samples, first.samples);
  // The last byte is checked as well as the pointer, to show that the whole copy was rewritten and
  // not just its start.
  EXPECT_EQ(Member(0).samples[first.byteSize - 1], 2);

  // A new size: a new copy of the new size.
  ASSERT_TRUE(LocusSetSampleCount(*sketch, inner, 40));
  // Changing the count evaluated the inner locus and overwrote its bytes, so the pattern has to be
  // laid down again before the family copies it.
  Fill(3);
  GObj::Recompute(*sketch, family, nullptr, false);
  // With 40 samples of 32 bytes the copy is now 1280 bytes; the old 640-byte one could not be
  // reused.
  EXPECT_EQ(Member(0).byteSize, 40 * AsLocus(inner)->sampleStride);
  EXPECT_EQ(Member(0).samples[Member(0).byteSize - 1], 3);

  // An undefined traced locus makes undefined members; the copies stay
  // owned and go with the family.
  inner->defined = 0;
  GObj::Recompute(*sketch, family, nullptr, false);
  EXPECT_EQ(Member(0).defined, 0);
  GObj::Destroy(*sketch, family, true, true);  // LeakSanitizer: every copy freed
}

TEST_F(LocusOfLocusTest, TheFamilyDrawsByLendingEachCopyToTheTracedLocusInTheFamilysLook) {
  // The values are recorded while the routine runs, because the loan to the traced locus is undone
  // afterwards and nothing could be read from it then.
  struct Seen {
    uint8_t* samples;
    int32_t count;
    uint32_t color;
    int32_t showAsPoints;
    int32_t endpointMarks;
    int32_t nesting;
  };
  static std::vector<Seen> seen;
  seen.clear();
  // Kind 0 is the kind of the inner locus, not of the family. It is called once for each member
  // drawn, with the inner locus as owner while that locus holds the member's samples.
  MutableTraceKind(0)->drawFamily = [](DrawContext*, const TraceFamily& f) {
    const Locus* l = AsLocus(f.owner);
    seen.push_back({l->samples, l->sampleCount, f.owner->color, l->showAsPoints, l->endpointMarks,
                    AppearanceNestingLevel()});
  };
  Locus* in = AsLocus(inner);
  uint8_t* own = in->samples;
  const uint32_t innerColor = inner->color;
  family->color = 0x123456;
  AsLocus(family)->showAsPoints = 1;
  // One member undefined: skipped.
  LocusTraceSample off = Member(2);
  // Only the flag changes; the pointer and size are written back as they were, so the family still
  // owns the copy and frees it later.
  off.defined = 0;
  std::memcpy(AsLocus(family)->samples + 2 * AsLocus(family)->sampleStride, &off, sizeof off);

  std::vector<std::string> log;
  fakes::RecordingDrawContext dc(&log);
  dc.sketch = sketch;
  GetClass(ObjectClass::Locus)->Draw(&dc, family);
  // Five defined members; the family runs round a circle, so the walk
  // comes back to the first.
  ASSERT_EQ(seen.size(), 6u);
  // The order of visits is members 0, 1, 3, 4, 5 and then 0 again, so index 2 of the list already
  // holds member 3.
  EXPECT_EQ(seen[0].samples, Member(0).samples);
  EXPECT_EQ(seen[1].samples, Member(1).samples);
  EXPECT_EQ(seen[2].samples, Member(3).samples);
  EXPECT_EQ(seen[5].samples, Member(0).samples);
  // The count stays that of the inner locus, while colour, point display and endpoint marks are
  // those of the family: the marks are 0 here although the inner locus has them on. A nesting
  // level above zero shows that the changed look is in force during the call.
  for (const Seen& s : seen) {
    EXPECT_EQ(s.count, 20);
    EXPECT_EQ(s.color, 0x123456u);
    EXPECT_EQ(s.showAsPoints, 1);
    EXPECT_EQ(s.endpointMarks, 0);
    EXPECT_GT(s.nesting, 0);
  }
  // Everything comes back.
  EXPECT_EQ(in->samples, own);
  // The inner locus is an object of its own in the sketch, so a value left over from the loan
  // would show up when it is next drawn or freed.
  EXPECT_EQ(in->sampleCount, 20);
  EXPECT_EQ(inner->color, innerColor);
  EXPECT_EQ(in->showAsPoints, 0);
  EXPECT_EQ(in->endpointMarks, 1);
  EXPECT_EQ(AppearanceNestingLevel(), 0);

  // Hit testing asks each member in turn and stops at the first hit.
  static uint8_t* hitOn = nullptr;
  static int asked = 0;
  hitOn = Member(1).samples;
  asked = 0;
  MutableTraceKind(0)->hitTestFamily = [](Sketch&, const TraceFamily& f, ScreenPoint) {
    ++asked;
    return AsLocus(f.owner)->samples == hitOn ? 1 : 0;
  };
  EXPECT_EQ(GetClass(ObjectClass::Locus)->HitTest(*sketch, ScreenPoint{1, 1}, family), 1);
  // Member 0 misses and member 1 hits, so two calls are enough and the remaining members are not
  // asked.
  EXPECT_EQ(asked, 2);
  // The early stop must undo the loan too; otherwise the inner locus would keep pointing at the
  // family's copy, and both would free it.
  EXPECT_EQ(in->samples, own);
}

TEST_F(LocusOfLocusTest, ALocusOfAFamilyIsRefused) {
  // The family depends on its driver; tracing it again would copy copies.
  const int32_t before = ObjectCount();
  EXPECT_EQ(CreateLocus(*sketch, c2, false, family, p2, nullptr), nullptr);
  EXPECT_EQ(ObjectCount(), before);
}

}  // namespace
}  // namespace vel::testing
