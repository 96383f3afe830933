// The Mark commands: each kind from a selection of real objects, the angle
// of two segments, what leaves the selection, and the marks following
// their objects through undo.
#include "commands/transform/mark_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/command_table.h"
#include "construction_fixture.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "engine/objects/batch.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"

namespace vel::testing {
namespace {

// One call of the feedback listener: the slot it was told about and a copy of the objects, kept so
// that they can be read after the call.
struct Feedback {
  int32_t slot;
  std::vector<GObj*> objects;
};
std::vector<Feedback> g_feedback;
// The objects come as a pointer and a count, so the range is copied out before the listener
// returns.
void RecordFeedback(Sketch&, int32_t slot, GObj* const* objects, int32_t count) {
  g_feedback.push_back({slot, std::vector<GObj*>(objects, objects + count)});
}

class MarkCommandTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The listener and the command table are set up anew for each test, after the base fixture.
    // The record of calls is file-wide, so it is emptied here as well.
    ProgramModules().Hooks<MarkSlotListeners>().Set(&MarkSlotListeners::showFeedback,
                                                    &RecordFeedback);
    g_feedback.clear();
    InstallMarkCommands(ProgramModules());
  }
  // Selected in the given order (the selection lists the last one first).
  void SelectInOrder(const std::vector<GObj*>& objects) {
    ClearSelection(*sketch);
    for (GObj* o : objects) SelectObject(*sketch, o);
  }
  bool Selected(const GObj* obj) const { return IsSelected(obj); }
  GObj* Seg(GObj* a, GObj* b) { return Build(ConstraintRow::Segment, {a, b}); }
  // The tests need a value of the right genus and not a real measurement. Overwriting the genus is
  // enough for the Mark command to take it as a distance (43), an angle (44) or a ratio (46).
  GObj* ValueOf(int32_t genus) {
    GObj* v = Value(2.0);
    v->genus = genus;
    return v;
  }
};

TEST_F(MarkCommandTest, EachKindMarksTheSelectionAndTakesItOutOfTheSelection) {
  GObj* p = Pt(10, 10);
  GObj* q = Pt(100, 10);
  GObj* r = Pt(10, 100);
  GObj* s = Seg(p, q);
  GObj* t = Seg(p, r);
  GObj* distance = ValueOf(43);
  GObj* angle = ValueOf(44);
  GObj* ratio = ValueOf(46);
  // For a mark made of several objects, kind is the last slot it fills and feedbackSlot the first.
  // A vector is asked for with kSlotVectorEnd and reported with kSlotVectorStart. For a mark of
  // one object both are the same slot.
  struct Case {
    const char* name;
    int32_t kind;
    std::vector<GObj*> select;  // in the user's order
    std::vector<std::pair<int32_t, GObj*>> slots;
    int32_t feedbackSlot;
  };
  const std::vector<Case> cases = {
      {"centre", kSlotCentre, {p}, {{kSlotCentre, p}}, kSlotCentre},
      {"mirror", kSlotMirror, {s}, {{kSlotMirror, s}}, kSlotMirror},
      // From the first point picked to the second.
      {"vector",
       kSlotVectorEnd,
       {p, q},
       {{kSlotVectorStart, p}, {kSlotVectorEnd, q}},
       kSlotVectorStart},
      {"angle of three points",
       kSlotArmB,
       {q, p, r},
       {{kSlotArmA, q}, {kSlotVertex, p}, {kSlotArmB, r}},
       kSlotArmA},
      {"ratio of segments",
       kSlotDenominator,
       {s, t},
       {{kSlotNumerator, s}, {kSlotDenominator, t}},
       kSlotNumerator},
      {"ratio of three points",
       kSlotRatioC,
       {p, q, r},
       {{kSlotRatioA, p}, {kSlotRatioB, q}, {kSlotRatioC, r}},
       kSlotRatioA},
      {"distance",
       kSlotDistanceVertical,
       {distance},
       {{kSlotDistanceVertical, distance}},
       kSlotDistanceVertical},
      {"angle value", kSlotAngleValue, {angle}, {{kSlotAngleValue, angle}}, kSlotAngleValue},
      {"ratio value", kSlotRatioValue, {ratio}, {{kSlotRatioValue, ratio}}, kSlotRatioValue},
  };
  // Marks are not cleared between cases. Each case checks slots that no other case in the table
  // names, so an earlier mark cannot stand in for a missing one.
  for (const Case& c : cases) {
    SelectInOrder(c.select);
    // Emptied after selecting and before the command runs, so the last record belongs to this
    // case.
    g_feedback.clear();
    // The action is found through the command table, where InstallMarkCommands put it. The
    // assertion ends the test before a null action could be called.
    ASSERT_NE(GetCommandAction(CommandAction::Mark), nullptr);
    GetCommandAction(CommandAction::Mark)(sketch, c.kind);
    for (const auto& [slot, obj] : c.slots) {
      EXPECT_EQ(MarkedSlotObject(*sketch, slot), obj) << c.name << " slot " << slot;
    }
    EXPECT_TRUE(IsMarked(*sketch, c.slots.front().first)) << c.name;
    for (GObj* o : c.select) EXPECT_FALSE(Selected(o)) << c.name;
    ASSERT_FALSE(g_feedback.empty()) << c.name;
    EXPECT_EQ(g_feedback.back().slot, c.feedbackSlot) << c.name;
  }
}

TEST_F(MarkCommandTest, ObjectsTheKindDoesNotTakeStaySelectedAndUnmarked) {
  GObj* p = Pt(10, 10);
  GObj* q = Pt(100, 10);
  GObj* s = Seg(p, q);
  SelectInOrder({s});
  // A segment cannot be a centre, so nothing is marked. The selection is given up when a mark is
  // made, so here the segment stays selected.
  ApplyMarkToSelection(sketch, kSlotCentre);
  EXPECT_FALSE(IsMarked(*sketch, kSlotCentre));
  EXPECT_TRUE(Selected(s));
  // No coordinate system exists: kind 24 marks nothing.
  SelectInOrder({p, s});
  ApplyMarkToSelection(sketch, kSlotCoordSystem);
  EXPECT_FALSE(IsMarked(*sketch, kSlotCoordSystem));
  EXPECT_TRUE(Selected(p));
  EXPECT_TRUE(Selected(s));
}

TEST_F(MarkCommandTest, TwoMeetingSegmentsMarkTheAngleOfTheirThreePoints) {
  GObj* vertex = Pt(50, 50);
  GObj* a = Pt(150, 50);
  GObj* b = Pt(50, 150);
  // The common point is the second end of one segment and the first end of the other, so finding
  // it cannot depend on which end it is.
  GObj* first = Seg(a, vertex);
  GObj* second = Seg(vertex, b);
  SelectInOrder({first, second});
  ApplyMarkToSelection(sketch, 10);
  ASSERT_TRUE(IsMarked(*sketch, kSlotAngle3));
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotVertex), vertex);
  // The sides in the order of the segments' selection.
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotArmB), a);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotArmA), b);
  for (GObj* o : {vertex, a, b, first, second}) EXPECT_FALSE(Selected(o));
}

TEST_F(MarkCommandTest, SegmentsWithoutACommonPointMarkNothing) {
  // The two share no end point and do not cross: the first lies at height 0, the second climbs
  // from 50 to 60. With no vertex to be had, both stay selected.
  GObj* first = Seg(Pt(0, 0), Pt(100, 0));
  GObj* second = Seg(Pt(0, 50), Pt(100, 60));
  SelectInOrder({first, second});
  ApplyMarkToSelection(sketch, 10);
  EXPECT_FALSE(IsMarked(*sketch, kSlotAngle3));
  EXPECT_TRUE(Selected(first));
  EXPECT_TRUE(Selected(second));
}

TEST_F(MarkCommandTest, CrossingSegmentsGoToTheFinderForTheirAnglesPoints) {
  // The hook takes a plain function pointer, so the lambda below cannot capture and reaches its
  // data through static variables. A static is initialised once per process, so askedIn is set
  // back by hand in case the test runs again.
  static GObj* found[3];
  static Sketch* askedIn = nullptr;
  askedIn = nullptr;
  // The first segment runs along y = 0 and the second along x = 50, so they cross at (50, 0),
  // which is found[1]. The other two points lie one on each segment: (200, 0) on the first and
  // (50, 200) on the second.
  found[0] = Pt(200, 0);
  found[1] = Pt(50, 0);
  found[2] = Pt(50, 200);
  GObj* first = Seg(Pt(0, 0), Pt(300, 0));
  GObj* second = Seg(Pt(50, -100), Pt(50, 300));
  ProgramModules().Hooks<AngleOfStraightsFinderHook>().Replace(
      &AngleOfStraightsFinderHook::find,
      +[](Sketch& in, GObj*, GObj*, GObj** a, GObj** v, GObj** b) {
        askedIn = &in;
        *a = found[0];
        *v = found[1];
        *b = found[2];
        return true;
      });
  SelectInOrder({first, second});
  // The command works on the sketch it is handed, whatever is current.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ApplyMarkToSelection(sketch, 10);
  // Destroyed before the checks, because a failing ASSERT leaves the test at once and the second
  // sketch would stay behind.
  DestroySketch(other);
  EXPECT_EQ(askedIn, sketch);
  ASSERT_TRUE(IsMarked(*sketch, kSlotAngle3));
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotVertex), found[1]);
  // The finder's sides take the slots a shared vertex's sides would.
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotArmA), found[0]);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotArmB), found[2]);
  EXPECT_FALSE(Selected(first));
  EXPECT_FALSE(Selected(second));
}

TEST_F(MarkCommandTest, AMarkFollowsItsObjectThroughUndoAndIsNoStepOfItsOwn) {
  uint16_t status = 0;
  // The point is created step by step so that its creation can be recorded for undo. The status
  // from this call is handed on to RecordCreateUndo, after the point has been moved to its place.
  GObj* p = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Free), 0, 0, nullptr, 0, true,
                                     false, &status);
  ASSERT_NE(p, nullptr);
  Point::MoveTo(*sketch, p, 1, nullptr, false, 40, 40);
  ASSERT_NE(RecordCreateUndo(*sketch, status, p, true), nullptr);
  SelectInOrder({p});
  ApplyMarkToSelection(sketch, kSlotCentre);
  ASSERT_EQ(MarkedSlotObject(*sketch, kSlotCentre), p);
  // The one undo step is the point's creation: the mark goes with it...
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  // Undo unlinks the point but keeps the object, so p can still be asked about here, and redo
  // brings back the same pointer. If marking were a step of its own, this first undo would have
  // removed the mark and left the point.
  EXPECT_FALSE(GObj::IsLinked(p));
  EXPECT_FALSE(IsMarked(*sketch, kSlotCentre));
  // ...and comes back with it.
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCentre), p);
}

}  // namespace
}  // namespace vel::testing
