// Finding coordinate systems: the one an object belongs to, the sketch's
// default one with its scoring, and slot 24 following its system through
// the history.
#include <gtest/gtest.h>

#include "construction_fixture.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "coord_system_builder.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"

namespace vel::testing {
namespace {

class FindCoordSystemTest : public ConstructionFixture {
 protected:
  void Hide(GObj* obj) { GObj::SetHiddenState(*sketch, obj, kHiddenByUser, false); }
  GObj* Find(int32_t trigX, int32_t trigY, bool create = false, bool* created = nullptr,
             bool others = false) {
    return FindDefaultCoordSystem(*sketch, kGridSquare, trigX, trigY, create, created, others,
                                  nullptr, nullptr);
  }

  static inline BuiltSystem made;
  static inline int32_t creatorCalls = 0;
  static inline double creatorXRange = 0;
};

TEST_F(FindCoordSystemTest, AnObjectBelongsToTheSystemItsAxesCarry) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  for (GObj* obj : {s.system, s.origin, s.xUnit, s.yUnit, s.xAxis, s.yAxis}) {
    EXPECT_EQ(FindCoordinateSystem(*sketch, obj), s.system);
  }
  EXPECT_EQ(FindCoordinateSystem(*sketch, Pt(5, 5)), nullptr);
  EXPECT_EQ(FindCoordinateSystem(*sketch, nullptr), nullptr);

  // A second system on the same origin and y axis: those belong to neither.
  GObj* xUnit2 = Pt(170, 100);
  GObj* xAxis2 = MakeAxisOf(*sketch, ConstraintRow::Axis, {s.origin, xUnit2}, true);
  GObj* second = MakeSystemOf(*sketch, xAxis2, s.yAxis, kGridRectangular);
  ASSERT_NE(second, s.system);
  EXPECT_EQ(FindCoordinateSystem(*sketch, s.origin), nullptr);
  EXPECT_EQ(FindCoordinateSystem(*sketch, s.yAxis), nullptr);
  EXPECT_EQ(FindCoordinateSystem(*sketch, s.xUnit), s.system);
  EXPECT_EQ(FindCoordinateSystem(*sketch, xUnit2), second);
}

TEST_F(FindCoordSystemTest, TheMarkedSystemComesFirstThenTheBestScore) {
  EXPECT_EQ(Find(0, 0), nullptr);
  EXPECT_EQ(Find(0, 0, true), nullptr);  // nobody makes systems yet

  BuiltSystem hidden = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  BuiltSystem plain = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, kGridSquare);
  BuiltSystem trig = BuildUnitPointSystem(*sketch, 500, 300, 40, 40, kGridSquare);
  AsAxis(hidden.xAxis)->trig = 1;
  AsAxis(trig.xAxis)->trig = 1;
  AsAxis(trig.yAxis)->trig = 1;
  Hide(hidden.system);
  Hide(hidden.xAxis);

  // Visible counts most: 4 + flags.
  EXPECT_EQ(Find(1, 0), plain.system);  // hidden 2, plain 5, trig 5: first wins the tie
  EXPECT_EQ(Find(1, 1), trig.system);   // a full score of 6
  EXPECT_EQ(Find(0, 0), plain.system);
  // A hidden system whose axes are both shown still counts as visible.
  Hide(plain.system);
  EXPECT_EQ(Find(0, 0), plain.system);
  // Undefined systems do not count.
  plain.system->defined = 0;
  EXPECT_EQ(Find(0, 0), trig.system);
  plain.system->defined = 1;

  // The marked system is the answer unless the others are searched.
  ASSERT_NE(SetMark(*sketch, kSlotCoordSystem, hidden.system, nullptr, false), 0);
  EXPECT_EQ(Find(0, 0), hidden.system);
  EXPECT_EQ(Find(0, 0, false, nullptr, true), plain.system);
  hidden.system->defined = 0;
  EXPECT_EQ(Find(1, 1), trig.system);
}

TEST_F(FindCoordSystemTest, CreationRevealsAHiddenWinnerAsOneStepAndMarksIt) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  Hide(s.system);
  Hide(s.xAxis);
  Hide(s.yAxis);
  Hide(s.origin);
  GObj* other = Pt(10, 10);
  SelectObject(*sketch, other);
  SelectObject(*sketch, s.xAxis);  // hidden objects leave the selection when shown

  // Without creation the winner is answered as it stands.
  EXPECT_EQ(Find(0, 0), s.system);
  EXPECT_EQ(s.system->hidden, kHiddenByUser);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCoordSystem), nullptr);

  bool created = false;
  EXPECT_EQ(Find(0, 0, true, &created), s.system);
  EXPECT_TRUE(created);
  for (GObj* obj : {s.system, s.xAxis, s.yAxis, s.origin, s.xUnit}) {
    EXPECT_EQ(obj->hidden, kShown);
  }
  EXPECT_EQ(s.yUnit->hidden, kHiddenUnderNewObject);  // the square's own y unit stays hidden
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCoordSystem), s.system);
  EXPECT_TRUE(IsSelected(other));
  EXPECT_FALSE(IsSelected(s.xAxis));

  // One step hides them all again.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  for (GObj* obj : {s.system, s.xAxis, s.yAxis, s.origin}) EXPECT_EQ(obj->hidden, kHiddenByUser);
  EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusMissingBlock);

  // A visible winner is only marked.
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  ClearMark(*sketch, kSlotCoordSystem);
  created = true;
  EXPECT_EQ(Find(0, 0, true, &created), s.system);
  EXPECT_FALSE(created);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCoordSystem), s.system);
}

TEST_F(FindCoordSystemTest, WithoutAnySystemTheCreatorMakesOne) {
  creatorCalls = 0;
  ProgramModules().Hooks<CoordSystemCreatorHook>().Install(
      {[](Sketch& in, int32_t trigX, int32_t form, int32_t, const double* xRange,
          const double*) -> GObj* {
        ++creatorCalls;
        creatorXRange = xRange != nullptr ? *xRange : -1;
        made = BuildUnitPointSystem(in, 200, 200, 30, 30, form);
        AsAxis(made.xAxis)->trig = trigX;
        return made.system;
      }});
  const double xRange = 12.5;
  bool created = false;
  GObj* found =
      FindDefaultCoordSystem(*sketch, kGridPolar, 1, 0, true, &created, false, &xRange, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, made.system);
  EXPECT_TRUE(created);
  EXPECT_EQ(creatorCalls, 1);
  EXPECT_DOUBLE_EQ(creatorXRange, 12.5);
  EXPECT_EQ(AsCoordSystem(found)->gridForm, kGridPolar);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCoordSystem), found);
  // Now there is one: no second is made.
  EXPECT_EQ(Find(1, 0, true), found);
  EXPECT_EQ(creatorCalls, 1);
}

TEST_F(FindCoordSystemTest, SlotTwentyFourFollowsItsSystemOutOfAndBackIntoTheSketch) {
  BuiltSystem first = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  BuiltSystem second = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, kGridSquare);
  ASSERT_NE(SetMark(*sketch, kSlotCoordSystem, first.system, nullptr, false), 0);

  // The history takes the marked system out: the other one is marked.
  OnMarkedObjectChanged(*sketch, first.system, 1);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCoordSystem), second.system);
  EXPECT_EQ(AsCoordSystem(first.system)->reclaimMark, 1);
  // It comes back and takes its slot again.
  OnMarkedObjectChanged(*sketch, first.system, 3);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCoordSystem), first.system);
  EXPECT_EQ(AsCoordSystem(first.system)->reclaimMark, 0);

  // A system that was not marked does not take the slot when it returns.
  OnMarkedObjectChanged(*sketch, second.system, 1);
  OnMarkedObjectChanged(*sketch, second.system, 3);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCoordSystem), first.system);

  // Alone, the leaving system keeps the slot in waiting.
  BuiltSystem only = BuildUnitPointSystem(*sketch, 500, 100, 40, 40, kGridSquare);
  ASSERT_NE(SetMark(*sketch, kSlotCoordSystem, only.system, nullptr, false), 0);
  first.system->defined = 0;
  second.system->defined = 0;
  OnMarkedObjectChanged(*sketch, only.system, 2);
  EXPECT_EQ(sketch->markSlots[kSlotCoordSystem].object, only.system->self);
  EXPECT_EQ(AsCoordSystem(only.system)->reclaimMark, 0);
}

}  // namespace
}  // namespace vel::testing
