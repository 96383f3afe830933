/*
 * Checks helpers that read or restyle one sketch object, from mapping its rectangle and marking
 * coincident lines to sample buffers, style bits and shadow copies. Each test makes objects
 * through the fixture, writes the fields a helper looks at, calls it and reads back fields or out
 * parameters. Class, genus and row are often overwritten by hand to steer a helper, so an object
 * need not have been made as what it claims to be.
 */
#include "engine/objects/shared_slots.h"

#include <gtest/gtest.h>

#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "fakes/engine_fixture.h"

namespace vel {
namespace {

using fakes::EngineFixture;

class SharedSlotsTest : public EngineFixture {};

// Adds the pair in argument to count points stored as x, y, x, y. Each coordinate is read before
// its own slot is written, so source and destination may be the same array.
int32_t Shift(const double* source, double* destination, int32_t count, void* argument) {
  const double* by = static_cast<const double*>(argument);
  for (int32_t i = 0; i < count; ++i) {
    destination[2 * i] = source[2 * i] + by[0];
    destination[2 * i + 1] = source[2 * i + 1] + by[1];
  }
  return 1;
}

TEST_F(SharedSlotsTest, TranslatedCaptionKeepsItsSizeAndMovesItsCentre) {
  GObj* caption = FreePoint();
  caption->screenRect = ShortRect{10, 20, 50, 40};
  double by[2] = {100.4, -10.6};
  ASSERT_EQ(ApplyPointMapToRect(*sketch, caption, caption, by, &Shift), 1);
  // The centre (30, 30) goes to (130.4, 19.4), which rounds to (130, 19); the 40 by 20 size laid
  // around it gives 110..150 and 9..29.
  EXPECT_EQ(caption->screenRect, (ShortRect{110, 9, 150, 29}));
  double far[2] = {1e9, 0};
  ApplyPointMapToRect(*sketch, caption, caption, far, &Shift);
  EXPECT_EQ(caption->screenRect.left, 30110);  // the shift is clamped to 30000
}

TEST_F(SharedSlotsTest, ASegmentOnALineMakesTheLineSolidAndOnAnAxisThicker) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  a->defined = b->defined = 1;
  GObj* line = Make(ConstraintRow::Line, {a, b});
  line->defined = 1;
  line->lineStyle = 2;
  GObj* seg = Make(ConstraintRow::Segment, {a, b});
  seg->defined = 1;
  seg->nextInChain = kNoObject;
  MarkCoincidentObjects(*sketch, seg);
  EXPECT_EQ(line->lineStyle, 1);

  // An axis through both end points: the new segment gets wider, up to 3.
  line->classIndex = ToIndex(ObjectClass::Axis);
  // Widths build up over the calls: the first leaves 2, the second 3, and the third stays at the
  // cap.
  for (int32_t expected : {2, 3, 3}) {
    seg->nextInChain = kNoObject;
    MarkCoincidentObjects(*sketch, seg);
    EXPECT_EQ(seg->lineWidth, expected);
  }
}

TEST_F(SharedSlotsTest, OnlyIncidentCandidatesCount) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* c = FreePoint();
  a->defined = b->defined = c->defined = 1;
  GObj* other = Make(ConstraintRow::Line, {a, c});  // through a but not b
  other->defined = 1;
  other->lineStyle = 2;
  GObj* seg = Make(ConstraintRow::Segment, {a, b});
  seg->defined = 1;
  seg->nextInChain = kNoObject;
  MarkCoincidentObjects(*sketch, seg);
  // The line keeps style 2 since it shares only a with the segment; matching on one end point
  // would have made it 1, as in the test above.
  EXPECT_EQ(other->lineStyle, 2);
}

TEST_F(SharedSlotsTest, RandomInteriorColourComesFromThePalette) {
  sketch->defaults.colors[3] = 0xabcdef;
  services.document.preferences.interiorPaletteCount = 1;
  services.document.preferences.interiorPalette[0] = 0x111111;
  PickRandomInteriorColor(*sketch);
  EXPECT_EQ(sketch->defaults.colors[3], 0xabcdefu);  // one colour: unchanged
  services.document.preferences.interiorPaletteCount = 3;
  services.document.preferences.interiorPalette = {0x1, 0x2, 0x3};
  SetInteriorColorSeed(7);
  for (int i = 0; i < 20; ++i) {
    PickRandomInteriorColor(*sketch);
    EXPECT_GE(sketch->defaults.colors[3], 1u);
    EXPECT_LE(sketch->defaults.colors[3], 3u);
  }
}

TEST_F(SharedSlotsTest, SampleBuffersBelongToLociOnly) {
  GObj* point = FreePoint();
  SetPlotSamples(*sketch, point, AllocPlotSamples(10, 16));  // freed, not kept (ASan checks)
  // Starts non-null so that the check below proves the refused copy clears it.
  void* copy = reinterpret_cast<void*>(1);
  EXPECT_EQ(CopyPlotSamples(*sketch, point, &copy), 0);
  EXPECT_EQ(copy, nullptr);

  // Static, because the hook is a lambda without captures and still has to hand out these
  // addresses.
  static void* buffer = nullptr;
  static int32_t count = 4;
  static int32_t size = 8;
  ProgramModules().Hooks<SampleBufferLocator>().Install({[](GObj* obj, SampleBuffer* out) {
    if (ClassOf(obj) != ObjectClass::Locus) return false;
    *out = SampleBuffer{&buffer, &count, &size};
    return true;
  }});
  point->classIndex = ToIndex(ObjectClass::Locus);
  SetPlotSamples(*sketch, point, AllocPlotSamples(4, 8));
  static_cast<double*>(buffer)[3] = 2.5;
  ASSERT_EQ(CopyPlotSamples(*sketch, point, &copy), 1);
  EXPECT_EQ(static_cast<double*>(copy)[3], 2.5);
  FreePlotSamples(copy);
  // Has to run while the class is still Locus: the locator turns down other classes, and the
  // stored buffer would be out of reach.
  SetPlotSamples(*sketch, point, nullptr);
  point->classIndex = ToIndex(ObjectClass::Point);
}

TEST_F(SharedSlotsTest, DefaultSampleCounts) {
  services.document.preferences.locusSampleCount = 500;
  services.document.preferences.plotSampleCount = 750;
  EXPECT_EQ(DefaultSampleCount(0, 4), 500);
  EXPECT_EQ(DefaultSampleCount(0, 55), 750);
  EXPECT_EQ(DefaultSampleCount(0, 84), 500);  // compound genera use the locus count
  SetShapeSampleFactor(2, 8, 22);
  // A factor of 8 halves 500 to 250; genus 22, named in the call, gets a quarter of that, 62.5 cut
  // to 62.
  EXPECT_EQ(DefaultSampleCount(2, 16), 250);
  EXPECT_EQ(DefaultSampleCount(2, 22), 62);
  SetShapeSampleFactor(3, 0, -1);
  // Even a factor of 0 leaves 5 samples.
  EXPECT_EQ(DefaultSampleCount(3, 15), 5);
  // The factors outlive the calls that set them, so later tests would see 8 and 0 without this.
  SetShapeSampleFactor(2, 16, -1);
  SetShapeSampleFactor(3, 16, -1);
}

TEST_F(SharedSlotsTest, StyleAnswersAndAnchors) {
  GObj* obj = FreePoint();
  obj->genus = ToIndex(Genus::Polygon);
  obj->styleFlags = 1;
  EXPECT_EQ(InteriorStyleAttributes(*sketch, obj), 0x41u | 0x08u | 0x02u | 0x20u);
  obj->row = ToIndex(ConstraintRow::DynamicColor);
  EXPECT_EQ(InteriorStyleAttributes(*sketch, obj) & 0x02u, 0u);
  EXPECT_EQ(StraightStyleAttributes(*sketch, obj), 13u);
  obj->row = ToIndex(ConstraintRow::Free);
  obj->screenRect = ShortRect{0, 0, 30, 10};
  ScreenPoint p;
  EXPECT_EQ(GetRectAnchorPoint(*sketch, obj, 1, &p), 1);
  EXPECT_EQ(p.x, 10);
  // Anchors 1 and 2 sit at a third and two thirds of the 30-wide box. The 0 returned here still
  // comes with a filled point, so it does not mean failure.
  EXPECT_EQ(GetRectAnchorPoint(*sketch, obj, 2, &p), 0);
  EXPECT_EQ(p.x, 20);
  obj->screenRect = ShortRect{-500, -500, -400, -400};  // off the canvas
  EXPECT_EQ(GetRectAnchorPoint(*sketch, obj, 0, &p), 0);
  EXPECT_EQ(p.x, 400);
  EXPECT_EQ(p.y, 300);
}

TEST_F(SharedSlotsTest, ShadowCopiesShareTheParameterBlock) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* seg = Make(ConstraintRow::Segment, {a, b});
  ASSERT_EQ(sketch->heap.AllocCounted(2, &seg->params, 2), 1);
  GObj* shadow = CreateShadowCopy(*sketch, seg);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->params, seg->params);
  EXPECT_EQ(shadow->isShadow, 1);
  EXPECT_FALSE(GObj::IsLinked(shadow));
  EXPECT_EQ(sketch->heap.GetBlockInfo(a->dependents).count, 1);  // not registered
  const HeapHandle params = seg->params;
  // Freeing its own copy of the parents only; never the shared block.
  sketch->heap.Free(&shadow->parents);
  shadow->parents = 0;
  GObj::Destroy(*sketch, shadow, false, true);
  // A count of 2 shows the block outlived the shadow, which held the same handle.
  EXPECT_EQ(sketch->heap.GetBlockInfo(params).count, 2);
}

TEST_F(SharedSlotsTest, UsingDependentsAndValueNeed) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* user = Make(ConstraintRow::Table, {a});  // a table uses its parents' values
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(GObj::HasUsingDependent(*sketch, a));
  EXPECT_FALSE(GObj::HasUsingDependent(*sketch, b));
  int32_t needed = -1;
  EXPECT_EQ(GObj::IsValueNeeded(*sketch, a, &needed), 0);  // shown: no decision
  a->hidden = 2;
  EXPECT_EQ(GObj::IsValueNeeded(*sketch, a, &needed), 0);  // hidden but used
  b->hidden = 2;
  // b is hidden and nothing uses it, so the call decides: it returns 1 and overwrites the -1 in
  // needed.
  EXPECT_EQ(GObj::IsValueNeeded(*sketch, b, &needed), 1);
  EXPECT_EQ(needed, 1);
}

}  // namespace
}  // namespace vel
