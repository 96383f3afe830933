// Hit testing over real classes: layer order, the pick radius, cycling
// through stacked objects, filters, the label fallback and the crossings
// offered for intersection points.
#include "interaction/hit_testing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "constructions/style_metrics.h"
#include "engine/services/modules.h"
#include "fakes/scoped_service.h"
#include "interaction_fixture.h"

namespace vel::testing {
namespace {

// The tests place objects in the fixture's sketch, call HitTestSketch with a screen point and
// compare the returned object, or null, with the pointers they kept. The arguments after the point
// are an out pointer for the selected object, a switch that admits undraggable objects, an out
// pointer for the hit flags and a filter; null or false leaves that part out. Results depend on
// creation order, on the selection and on the pick radius preference. A crossing is not returned
// by the call itself but read from LastIntersectionCandidate right after it.
class HitTestingTest : public InteractionFixture {};

TEST_F(HitTestingTest, APointIsHitAboveTheSegmentItLiesOnAndTheSegmentElsewhere) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(300, 100);
  GObj* s = Segment(a, b);
  GObj* onTop = Pt(200, 100);
  EXPECT_EQ(HitTestSketch(sketch, At(200, 100), nullptr, false, nullptr, nullptr), onTop);
  // 50 pixels from the nearest point and 1 below the line, so only the segment is within reach; at
  // 40 below nothing is.
  EXPECT_EQ(HitTestSketch(sketch, At(250, 101), nullptr, false, nullptr, nullptr), s);
  EXPECT_EQ(HitTestSketch(sketch, At(250, 140), nullptr, false, nullptr, nullptr), nullptr);
}

TEST_F(HitTestingTest, RepeatedClicksCycleThroughStackedPoints) {
  GObj* lower = Pt(100, 100);
  // One pixel apart, so a click at (100, 100) reaches both. The point created later wins although
  // the earlier one lies exactly under the click: order decides here, not distance.
  GObj* upper = Pt(101, 100);
  GObj* hit = HitTestSketch(sketch, At(100, 100), nullptr, false, nullptr, nullptr);
  ASSERT_EQ(hit, upper);
  SelectObject(*sketch, hit);
  // With the upper point selected, the same click moves on to the one below it.
  hit = HitTestSketch(sketch, At(100, 100), nullptr, false, nullptr, nullptr);
  EXPECT_EQ(hit, lower);
  // The selection is replaced, not extended: with the lower point alone selected the walk has come
  // to the end of the stack and starts again at the top.
  ClearSelection(*sketch);
  SelectObject(*sketch, hit);
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), nullptr, false, nullptr, nullptr), upper);
}

TEST_F(HitTestingTest, TheSelectedObjectOfTheHitLayerIsReportedWithTheResult) {
  GObj* lower = Pt(100, 100);
  GObj* upper = Pt(101, 100);
  GObj* elsewhere = Pt(400, 400);
  // Starts non-null, so the null check below proves that the call wrote to it.
  GObj* selected = elsewhere;
  // Nothing selected: the out value is cleared.
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), &selected, false, nullptr, nullptr), upper);
  EXPECT_EQ(selected, nullptr);
  // The selected object lies below the result: the walk goes on to it.
  SelectObject(*sketch, elsewhere);
  SelectObject(*sketch, lower);
  // Empties the record of the last selected object in each layer, so that the result below does
  // not depend on what the two selections left there.
  sketch->lastSelectedInLayer.fill(kNoObject);
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), &selected, false, nullptr, nullptr), upper);
  EXPECT_EQ(selected, lower);
  // A selection that is not under the point gives no selected hit.
  ClearSelection(*sketch);
  SelectObject(*sketch, elsewhere);
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), &selected, false, nullptr, nullptr), upper);
  EXPECT_EQ(selected, nullptr);
}

TEST_F(HitTestingTest, TheEdgeOfThePickRadiusDecidesASegmentHit) {
  // A small base radius makes the pen width a visible part of the reach.
  services.document.preferences.basePickRadius = 1;
  GObj* s = Segment(Pt(100, 100), Pt(300, 100));
  // The segment is hit within the radius plus half its pen width.
  const int32_t reach = 1 + static_cast<int32_t>(LineMetrics(s->lineWidth).penWidth / 2);
  struct Case {
    int distance;
    bool hit;
  };
  // No case sits at exactly reach: half the pen width is cut to a whole number (a width of 3
  // counts as 1), so the true edge may lie a fraction of a pixel beyond it.
  for (const Case& c :
       {Case{0, true}, Case{reach - 1, true}, Case{reach + 1, false}, Case{reach + 3, false}}) {
    // The tested points keep to the middle of the segment, 100 pixels from either end, so the end
    // points cannot be what is hit.
    EXPECT_EQ(
        HitTestSketch(sketch, At(200, 100 + c.distance), nullptr, false, nullptr, nullptr) == s,
        c.hit)
        << "distance " << c.distance;
  }
  // A larger preference widens the reach.
  services.document.preferences.basePickRadius = 5;
  // The radius grows from 1 to 5, so the reach grows by 4 and the distance reach + 3, a miss
  // above, is now inside.
  EXPECT_EQ(HitTestSketch(sketch, At(200, 100 + reach + 3), nullptr, false, nullptr, nullptr), s);
}

TEST_F(HitTestingTest, HiddenObjectsAreNeverHitAndUndraggableOnesOnlyOnRequest) {
  GObj* p = Pt(100, 100);
  p->hidden = 1;
  // Undraggable objects are admitted in this call, so it is the hidden mark alone that rejects the
  // point.
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), nullptr, true, nullptr, nullptr), nullptr);
  p->hidden = 0;
  p->draggable = 0;
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), nullptr, false, nullptr, nullptr), nullptr);
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), nullptr, true, nullptr, nullptr), p);
  // A reference area hit makes it a candidate all the same.
  ProgramModules().Hooks<HitTestHooks>().Set(
      &HitTestHooks::referenceHit, +[](GObj*, ScreenPoint) { return true; });
  // The hook answers true for whatever it is asked, so the point is found although undraggable
  // objects are not requested.
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), nullptr, false, nullptr, nullptr), p);
}

TEST_F(HitTestingTest, FiltersRejectCandidatesBeforeAndAfterTheClassTest) {
  GObj* lower = Pt(100, 100);
  GObj* upper = Pt(101, 100);
  HitFilter filter;
  // The datum reaches the filter functions as their third argument; here it names the object to
  // reject, which the captureless lambdas could not know otherwise.
  filter.datum = upper;
  filter.preFilter = [](GObj* obj, ScreenPoint, void* datum) { return obj != datum; };
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), nullptr, false, nullptr, &filter), lower);
  // Cleared so that the second run can reach the lower point only by way of postCheck.
  filter.preFilter = nullptr;
  filter.postCheck = [](GObj* obj, ScreenPoint, void* datum) { return obj != datum; };
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), nullptr, false, nullptr, &filter), lower);
  // A genus the points do not descend from (straight objects) rejects both.
  HitFilter straights;
  straights.genus = ToIndex(Genus::Line);
  EXPECT_EQ(HitTestSketch(sketch, At(100, 100), nullptr, false, nullptr, &straights), nullptr);
}

// Gives one object a label rectangle from (300, 300) to (340, 315) and every other object none.
// That is some 280 pixels from the point at (100, 100), so a hit there can come only from the
// label.
class LabelText : public fakes::FakeLabels {
 public:
  using FakeLabels::FakeLabels;
  bool GetLabelRect(const Sketch*, const GObj* obj, ShortRect* out) override {
    if (obj != labelled) return false;
    *out = ShortRect{300, 300, 340, 315};
    return true;
  }
  const GObj* labelled = nullptr;
};

TEST_F(HitTestingTest, ALabelUnderThePointIsTheFallbackOnlyWhenFlagsAreAsked) {
  GObj* p = Pt(100, 100);
  p->label.shown = 1;
  // Must outlive useText, which is given its address; locals are destroyed in reverse order of
  // declaration, so it is declared first.
  LabelText text(&services.log);
  text.labelled = p;
  fakes::ScopedService<LabelServices> useText(&text);
  // Preset to all ones, so the exact comparison below shows that the whole byte was written and
  // not just one bit added.
  uint8_t flags = 0xff;
  EXPECT_EQ(HitTestSketch(sketch, At(310, 305), nullptr, false, &flags, nullptr), p);
  EXPECT_EQ(flags, kHitLabel);
  EXPECT_EQ(HitTestSketch(sketch, At(310, 305), nullptr, false, nullptr, nullptr), nullptr);
  p->label.shown = 0;
  EXPECT_EQ(HitTestSketch(sketch, At(310, 305), nullptr, false, &flags, nullptr), nullptr);
  EXPECT_EQ(flags, 0);
}

TEST_F(HitTestingTest, NoSketchOrNoObjectsHitsNothing) {
  uint8_t flags = 0xff;
  EXPECT_EQ(HitTestSketch(sketch, At(0, 0), nullptr, true, &flags, nullptr), nullptr);
  EXPECT_EQ(flags, 0);
  // Set again because the call before has cleared it.
  flags = 0xff;
  EXPECT_EQ(HitTestSketch(nullptr, At(0, 0), nullptr, true, &flags, nullptr), nullptr);
  EXPECT_EQ(flags, 0);
}

TEST_F(HitTestingTest, CrossingSegmentsOfferTheirIntersectionNearThePointer) {
  // The two diagonals of a square, which meet in its centre (200, 200).
  GObj* s = Segment(Pt(100, 100), Pt(300, 300));
  GObj* t = Segment(Pt(100, 300), Pt(300, 100));
  uint8_t flags = 0;
  // One pixel right of the crossing both segments are within reach; which of them is returned is
  // left open.
  GObj* hit = HitTestSketch(sketch, At(201, 200), nullptr, false, &flags, nullptr);
  ASSERT_TRUE(hit == s || hit == t);
  EXPECT_EQ(flags, kHitOnObject | kHitIntersection);
  const IntersectionCandidate& c = LastIntersectionCandidate();
  EXPECT_EQ(c.row, ToIndex(ConstraintRow::IntersectStraights));
  EXPECT_TRUE((c.first == s && c.second == t) || (c.first == t && c.second == s));
  // The crossing is computed from the segments, not taken from the pointer: x is 200 although the
  // pointer was at 201.
  EXPECT_NEAR(c.point.x, 200.0, 1e-9);
  EXPECT_NEAR(c.point.y, 200.0, 1e-9);
  // Far from the crossing only the segment is hit.
  EXPECT_EQ(HitTestSketch(sketch, At(150, 150), nullptr, false, &flags, nullptr), s);
  EXPECT_EQ(flags, kHitOnObject);
  // A call that finds no crossing clears the candidate left by the call before.
  EXPECT_EQ(LastIntersectionCandidate().first, nullptr);
}

TEST_F(HitTestingTest, ASegmentAcrossACircleOffersTheNearerCrossingWithTheCircleSecond) {
  GObj* centre = Pt(200, 200);
  // The radius is 50, so the horizontal segment through the centre cuts the circle at x = 150 and
  // x = 250.
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {centre, Pt(200, 250)});
  GObj* s = Segment(Pt(100, 200), Pt(300, 200));
  for (int x : {150, 250}) {
    uint8_t flags = 0;
    ASSERT_NE(HitTestSketch(sketch, At(x, 200), nullptr, false, &flags, nullptr), nullptr);
    ASSERT_EQ(flags & kHitIntersection, kHitIntersection) << x;
    const IntersectionCandidate& c = LastIntersectionCandidate();
    // Unlike with two segments the order is fixed. The row tells the two crossings apart, but
    // which number belongs to which side is left open.
    EXPECT_EQ(c.first, s);
    EXPECT_EQ(c.second, circle);
    EXPECT_TRUE(c.row == ToIndex(ConstraintRow::IntersectLineCircle1) ||
                c.row == ToIndex(ConstraintRow::IntersectLineCircle2));
    EXPECT_NEAR(c.point.x, x, 1e-9);
    EXPECT_NEAR(c.point.y, 200.0, 1e-9);
  }
}

TEST_F(HitTestingTest, TwoCirclesOfferTheirCrossingNearestThePointer) {
  GObj* a = Build(ConstraintRow::CircleCenterPoint, {Pt(200, 200), Pt(250, 200)});
  // Both radii are 50 and the centres are 60 apart, so the crossings lie 30 along and sqrt(50 * 50
  // - 30 * 30) = 40 to either side.
  GObj* b = Build(ConstraintRow::CircleCenterPoint, {Pt(260, 200), Pt(210, 200)});
  // The circles meet at x = 230, y = 200 -+ 40.
  uint8_t flags = 0;
  // Exactly on the lower crossing; the other one, at y = 160, is 80 pixels away and must not be
  // offered.
  ASSERT_NE(HitTestSketch(sketch, At(230, 240), nullptr, false, &flags, nullptr), nullptr);
  ASSERT_EQ(flags & kHitIntersection, kHitIntersection);
  const IntersectionCandidate& c = LastIntersectionCandidate();
  EXPECT_TRUE((c.first == a && c.second == b) || (c.first == b && c.second == a));
  EXPECT_TRUE(c.row == ToIndex(ConstraintRow::IntersectCircles1) ||
              c.row == ToIndex(ConstraintRow::IntersectCircles2));
  EXPECT_NEAR(c.point.x, 230.0, 1e-9);
  EXPECT_NEAR(c.point.y, 240.0, 1e-9);
}

}  // namespace
}  // namespace vel::testing
