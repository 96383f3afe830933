// The marker tool on paths and tick marks (click to add a mark or a
// stroke, drag to move a mark, each one undo step), crossings of polygon
// boundaries offered under the pointer, and the construction on two
// straights that share an endpoint.
#include <gtest/gtest.h>

#include <vector>

#include "constructions/angle_marker.h"
#include "constructions/path_samplers.h"
#include "constructions/polygon.h"
#include "constructions/tick_mark.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "fakes/fake_clock.h"
#include "fakes/scoped_service.h"
#include "interaction/marker_tool.h"
#include "interaction/object_pair_construction.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "interaction_fixture.h"
#include "support/test_workspace.h"

namespace vel::testing {
namespace {

// The fake time, in milliseconds. The clock hook takes a plain function, which cannot carry state,
// so the value lives here. SetUp sets it back to 1000 because the held-press test leaves it 600
// higher.
int64_t g_tickNow = 0;
int64_t TickClock() {
  return g_tickNow;
}

class TickMarkToolTest : public InteractionFixture {
 protected:
  // The clock and pointer services are replaced before the marker tool goes in, and the machine is
  // reset to the fixture's sketch after that, so a test starts from known settings whatever ran
  // before it.
  void SetUp() override {
    InteractionFixture::SetUp();
    AllocateReserves();
    fakes::UseClock(2, 1000, &TickClock);
    g_tickNow = 1000;
    // A plain click on a mark writes its new count into the shared defaults. They are saved here
    // and put back in TearDown, or a count of 2 would leak into later tests.
    saved = DefaultTickMarkSettings();
    SetDefaultTickMarkSettings(TickMarkSettings{});
    fakes::ReplaceService<PointerServices>(nullptr);
    InstallPointerStateMachine(ProgramModules(), TestWorkspace());
    InstallMarkerTool(ProgramModules());
    Machine().Reset(sketch);
    // Assigning the whole struct overwrites the tool as well, so the marker has to be chosen after
    // it.
    Machine().Settings() = PointerSettings{};
    Machine().Settings().tool = kToolMarker;
  }
  void TearDown() override {
    Machine().Reset(sketch);
    UninstallMarkerTool();
    SetDefaultTickMarkSettings(saved);
    InteractionFixture::TearDown();
  }
  static PointerStateMachine& Machine() { return TestMachine(); }
  // Collected afresh on each call, so a call after an undo shows the sketch as it then is; a
  // vector taken earlier does not follow.
  std::vector<GObj*> Marks() {
    std::vector<GObj*> out;
    for (GObj* obj : ListOrder()) {
      if (ClassOf(obj) == ObjectClass::TickMark) out.push_back(obj);
    }
    return out;
  }
  // The move comes first so that the press finds the hover already worked out at that place. Fake
  // time stands still between press and release, which makes this a click and not a held press.
  void Click(int x, int y, int32_t flags = 0) {
    Machine().OnPointerMove(sketch, flags, At(x, y));
    Machine().OnPointerDown(sketch, flags, At(x, y));
    Machine().OnPointerUp(sketch, flags, At(x, y));
  }

  TickMarkSettings saved;
};

TEST_F(TickMarkToolTest, AClickOnAPathAddsAMarkWhereItComesNearest) {
  GObj* segment = Segment(Pt(100, 100), Pt(300, 100));
  Machine().OnPointerMove(sketch, 0, At(150, 102));
  EXPECT_EQ(Machine().State(), PointerStateId::TrackerHover);
  EXPECT_EQ(Machine().CursorKind(), 26);
  Click(150, 102);
  const std::vector<GObj*> marks = Marks();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(ParentAt(*sketch, marks[0], 0), segment);
  // The pointer was 2 units off the segment, and its nearest point there is (150, 100). Position
  // is the fraction along the path: (150 - 100) / 200 = 0.25.
  EXPECT_DOUBLE_EQ(AsTickMark(marks[0])->data.position, 0.25);
  EXPECT_TRUE(IsSelected(marks[0]));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_TRUE(Marks().empty());
  // Over empty space the tool waits for free ink, which adds no mark.
  Machine().OnPointerMove(sketch, 0, At(400, 400));
  // The state is the same hover as over the path, so the cursor kind (23 here, 26 there) is what
  // tells the two cases apart.
  EXPECT_EQ(Machine().CursorKind(), 23);
  EXPECT_EQ(Machine().State(), PointerStateId::TrackerHover);
  Click(400, 400);
  EXPECT_TRUE(Marks().empty());
}

TEST_F(TickMarkToolTest, APressHeldPastHalfASecondOnAPathAddsNothing) {
  Segment(Pt(100, 100), Pt(300, 100));
  Machine().OnPointerMove(sketch, 0, At(150, 100));
  Machine().OnPointerDown(sketch, 0, At(150, 100));
  // Time has to advance between press and release, since the length of the hold decides the
  // outcome: 600 ms is past the half second.
  g_tickNow += 600;
  Machine().OnPointerUp(sketch, 0, At(150, 100));
  EXPECT_TRUE(Marks().empty());
  // Nothing left to undo means that the held press did not record an empty step either.
  EXPECT_NE(StepUndoRedo(*sketch, true), kStatusOk);
}

TEST_F(TickMarkToolTest, AClickOnAMarkAddsAStrokeAndADragMovesIt) {
  GObj* segment = Segment(Pt(100, 100), Pt(300, 100));
  // Made directly, not by a click, so the defaults are still untouched. The place is the middle of
  // the segment: (200 - 100) / 200 = 0.5.
  GObj* mark = TickMark::CreateOnPath(*sketch, segment, At(200, 100), 0);
  ASSERT_NE(mark, nullptr);
  Machine().OnPointerMove(sketch, 0, At(200, 100));
  EXPECT_EQ(Machine().CursorKind(), 28);
  Click(200, 100);
  // The mark goes from one stroke to two, and the default follows it. The Shift click below takes
  // the mark to three while the default stays at two.
  EXPECT_EQ(AsTickMark(mark)->data.count, 2);
  EXPECT_EQ(DefaultTickMarkSettings().count, 2);
  Click(200, 100, 0x100);  // Shift keeps the default
  EXPECT_EQ(AsTickMark(mark)->data.count, 3);
  EXPECT_EQ(DefaultTickMarkSettings().count, 2);
  ASSERT_EQ(Marks().size(), 1u);

  // A drag slides it along the segment; one undo step puts it back.
  Machine().OnPointerMove(sketch, 0, At(200, 100));
  Machine().OnPointerDown(sketch, 0, At(200, 100));
  Machine().OnPointerMove(sketch, 0, At(204, 104));  // within the slack: still a press
  EXPECT_DOUBLE_EQ(AsTickMark(mark)->data.position, 0.5);
  // This move leaves the slack and turns the press into a drag; from here on the mark follows the
  // pointer.
  Machine().OnPointerMove(sketch, 0, At(250, 120));
  Machine().OnPointerMove(sketch, 0, At(260, 90));
  Machine().OnPointerUp(sketch, 0, At(260, 90));
  // The last pointer place (260, 90) projects to (260, 100), so the position is 160 / 200 = 0.8.
  // The distance off the segment plays no part.
  EXPECT_DOUBLE_EQ(AsTickMark(mark)->data.position, 0.8);
  // A press that became a drag adds no stroke on release.
  EXPECT_EQ(AsTickMark(mark)->data.count, 3);
  // Several moves made one step, so a single undo goes from 0.8 back to 0.5. The next undo takes
  // back the Shift click, from three strokes to two.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_DOUBLE_EQ(AsTickMark(mark)->data.position, 0.5);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(AsTickMark(mark)->data.count, 2);
}

TEST_F(TickMarkToolTest, AnInteriorTakesMarksOnItsBoundaryOnly) {
  GObj* square =
      Build(ConstraintRow::Polygon, {Pt(100, 100), Pt(200, 100), Pt(200, 200), Pt(100, 200)});
  Machine().OnPointerMove(sketch, 0, At(150, 150));
  EXPECT_EQ(Machine().CursorKind(), 23);
  Click(150, 150);
  EXPECT_TRUE(Marks().empty());
  // Two units inside the right edge, near enough to catch the boundary; the centre, 50 units from
  // each edge, was not.
  Click(198, 150);
  const std::vector<GObj*> marks = Marks();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(ParentAt(*sketch, marks[0], 0), square);
  // Measured along the perimeter of 400 from the first vertex: the whole first edge (100) plus
  // half of the second (50) gives 150 / 400 = 0.375.
  EXPECT_DOUBLE_EQ(AsTickMark(marks[0])->data.position, 0.375);
}

TEST_F(TickMarkToolTest, ASegmentCrossingAPolygonEdgeOffersTheGeneralCrossing) {
  GObj* square =
      Build(ConstraintRow::Polygon, {Pt(100, 100), Pt(200, 100), Pt(200, 200), Pt(100, 200)});
  GObj* segment = Segment(Pt(50, 150), Pt(250, 140));
  uint8_t flags = 0;
  // The segment falls 10 over 200 units, so at the edge x = 200 it has dropped 7.5, from 150 to
  // 142.5. The pointer at 143 is half a unit from that crossing.
  GObj* hit = HitTestSketch(sketch, At(200, 143), nullptr, true, &flags, nullptr);
  ASSERT_EQ(hit, segment);
  EXPECT_NE(flags & kHitIntersection, 0);
  // Held by reference, so it is read before the next hit test runs.
  const IntersectionCandidate& c = LastIntersectionCandidate();
  EXPECT_EQ(c.row, ToIndex(ConstraintRow::IntersectGeneral));
  EXPECT_EQ(c.first, segment);
  EXPECT_EQ(c.second, square);
  EXPECT_NEAR(c.point.x, 200, 1e-9);
  EXPECT_NEAR(c.point.y, 142.5, 1e-9);
  // Away from the edges the segment is only itself.
  HitTestSketch(sketch, At(150, 145), nullptr, true, &flags, nullptr);
  EXPECT_EQ(flags & kHitIntersection, 0);
}

// These tests call the construction directly with two straights, so no pointer machine or tool is
// set up.
class SharedEndpointTest : public InteractionFixture {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    AllocateReserves();
    InstallObjectPairConstruction(ProgramModules());
  }
  // Follows the chain of selected objects until a link resolves to null. Each one is put in front,
  // which reverses the chain, so the result reads in the order of selection.
  std::vector<GObj*> Selection() {
    std::vector<GObj*> out;
    for (GObj* o = sketch->At(sketch->selectionHead); o != nullptr;
         o = sketch->At(o->nextSelected)) {
      out.insert(out.begin(), o);
    }
    return out;
  }
};

TEST_F(SharedEndpointTest, ASegmentAndARayFromItsEndGetAMarkerOnTheirPoints) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 100);
  GObj* c = Pt(200, 50);
  GObj* segment = Segment(a, b);
  GObj* ray = Build(ConstraintRow::Ray, {b, c});
  const size_t before = ListOrder().size();
  ObjectPairResult made;
  ASSERT_TRUE(ConstructFromSharedEndpoint(*sketch, segment, ray, kPairMakesMarker, &made));
  EXPECT_EQ(made.firstFar, a);
  EXPECT_EQ(made.vertex, b);
  EXPECT_EQ(made.secondFar, c);
  ASSERT_NE(made.marker, nullptr);
  // The marker's parents run arm, vertex, arm; the vertex must be the middle one.
  EXPECT_EQ(ParentAt(*sketch, made.marker, 0), a);
  EXPECT_EQ(ParentAt(*sketch, made.marker, 1), b);
  EXPECT_EQ(ParentAt(*sketch, made.marker, 2), c);
  EXPECT_EQ(Selection(), (std::vector<GObj*>{a, b, c}));
  // All three points existed already, so the marker is the one object added.
  EXPECT_EQ(ListOrder().size(), before + 1);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(ListOrder().size(), before);

  // A ray shares only its start; lines share nothing.
  GObj* other = Build(ConstraintRow::Ray, {Pt(300, 300), b});
  EXPECT_FALSE(ConstructFromSharedEndpoint(*sketch, segment, other, kPairMakesPoints, nullptr));
  GObj* line = Build(ConstraintRow::Line, {b, Pt(300, 100)});
  EXPECT_FALSE(ConstructFromSharedEndpoint(*sketch, segment, line, kPairMakesPoints, nullptr));
  // Two new points, one ray and one line make four; the refused calls added nothing.
  EXPECT_EQ(ListOrder().size(), before + 4);  // only what the test made
}

TEST_F(SharedEndpointTest, AHiddenDefiningPointIsShownForTheBatch) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 100);
  GObj* c = Pt(200, 200);
  GObj* first = Segment(a, b);
  // A second segment from a point of its own at b's place.
  GObj* second = Segment(Pt(200, 100), c);
  GObj::SetHiddenState(*sketch, c, kHiddenByUser, false);
  const size_t before = ListOrder().size();
  ObjectPairResult made;
  // The straights' own sketch is worked on, not another one.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  const bool built = ConstructFromSharedEndpoint(*sketch, first, second, kPairMakesPoints, &made);
  // Destroyed before the result is asserted, because a failing ASSERT_TRUE returns at once and
  // would leak the sketch.
  DestroySketch(other);
  ASSERT_TRUE(built);
  EXPECT_EQ(made.vertex, b);  // the first straight's own
  EXPECT_EQ(made.marker, nullptr);
  // c is the second's own defining point: shown again for the batch.
  EXPECT_EQ(made.secondFar, c);
  EXPECT_EQ(c->hidden, kShown);
  EXPECT_EQ(ListOrder().size(), before);
  // No object was added, yet showing c is a recorded change, so the undo hides it again.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(c->hidden, kHiddenByUser);
}

TEST_F(SharedEndpointTest, AnEndWithoutAPointGetsOneOnTheStraight) {
  GObj* source = Segment(Pt(100, 100), Pt(200, 100));
  // Moves the segment by (0, 50), giving an image from (100, 150) to (200, 150). The image has no
  // points of its own at its ends, unlike a segment built on two points.
  GObj* image = Build(ConstraintRow::TranslateByVector, {source, Pt(0, 0), Pt(0, 50)});
  ASSERT_EQ(image->defined, 1);
  GObj* q = Pt(200, 150);
  GObj* other = Segment(q, Pt(200, 250));
  const size_t before = ListOrder().size();
  ObjectPairResult made;
  ASSERT_TRUE(ConstructFromSharedEndpoint(*sketch, image, other, kPairMakesMarker, &made));
  EXPECT_EQ(made.vertex, q);  // the point lying there
  ASSERT_NE(made.firstFar, nullptr);
  // The free end of the image had no point, so one was made as a child of the image.
  EXPECT_EQ(made.firstFar->row, ToIndex(ConstraintRow::PointOnPath));
  EXPECT_EQ(ParentAt(*sketch, made.firstFar, 0), image);
  EXPECT_NEAR(Pos(made.firstFar).x, 100, 1e-9);
  EXPECT_NEAR(Pos(made.firstFar).y, 150, 1e-9);
  // The new end point and the marker; the vertex reuses q. One undo removes both.
  EXPECT_EQ(ListOrder().size(), before + 2);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(ListOrder().size(), before);
}

}  // namespace
}  // namespace vel::testing
