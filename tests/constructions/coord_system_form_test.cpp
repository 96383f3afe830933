// Grid-form changes: which axes allow which form, the unit point they
// redefine, the trig flags, and undo and redo of each change.
#include <gtest/gtest.h>

#include "construction_fixture.h"
#include "constructions/coord_system.h"
#include "coord_system_builder.h"
#include "engine/paint/flash.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fakes/fake_waits.h"

namespace vel::testing {
namespace {

// Drives coord::SetGridForm and ChangeTrigScale on small systems built at known screen positions,
// then reads the outcome from the objects themselves. A test builds axes and units, requests a
// form or trig flag, and compares the grid form, the y unit point's constraint row, visibility and
// position, and the sketch's current undo record. Several tests then step through history with
// StepUndoRedo and compare the same state again. The fixture also counts flash steps through a
// hook in the fake waits, so a test can tell whether a hidden grid was flashed.
class GridFormTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The counter is static and outlives a single test, so it has to be cleared here or one test's
    // flashes would count in the next.
    flashSteps = 0;
    // The lambda captures nothing, which is why the count it raises must be a static member.
    fakes::TestWaits().flashStep = [](TimeValue) { ++flashSteps; };
  }
  void TearDown() override { ConstructionFixture::TearDown(); }
  static CoordSystem& C(GObj* obj) { return *AsCoordSystem(obj); }
  static void ExpectAt(const GObj* p, double x, double y) {
    EXPECT_DOUBLE_EQ(AsPoint(p)->x, x);
    EXPECT_DOUBLE_EQ(AsPoint(p)->y, y);
  }
  // Name id of the step the sketch's history currently stands on; 0xFFFF stands for a history with
  // no current step.
  uint16_t LastStepName() const {
    return sketch->undoCurrent != nullptr ? sketch->undoCurrent->NameId() : 0xFFFF;
  }

  static inline int32_t flashSteps = 0;
};

// The change, its history step and the selection it makes belong to the
// sketch of the system, not to the fixture's sketch.
TEST_F(GridFormTest, AChangeInASketchThatIsNotCurrentStaysInThatSketch) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = sketch->canvas;
  other->visibleRect = sketch->visibleRect;
  BuiltSystem s = BuildUnitPointSystem(*other, 100, 100, 40, 40, kGridSquare);
  // Both records are taken after building, so from here on only the grid change can move either
  // one.
  UndoRecord* here = sketch->undoCurrent;
  UndoRecord* there = other->undoCurrent;
  // After the system come the dry-run flag, the y axis's trig flag, the wanted form and the x
  // axis's trig flag. The answer is 1 when the form is possible and 0 when it is not.
  ASSERT_EQ(coord::SetGridForm(*other, s.system, false, 0, kGridRectangular, 0), 1);
  EXPECT_EQ(s.yUnit->row, ToIndex(ConstraintRow::UnitPointRect));
  EXPECT_EQ(sketch->undoCurrent, here);
  ASSERT_NE(other->undoCurrent, there);
  EXPECT_EQ(other->undoCurrent->NameId(), UndoNameOf(UndoKind::RectGrid));
  // Selection links are object indexes within one sketch, so the head must be resolved through the
  // same sketch that holds it.
  EXPECT_EQ(other->At(other->selectionHead), s.yUnit);
  EXPECT_EQ(sketch->selectionHead, kNoObject);
  DestroySketch(other);
}

TEST_F(GridFormTest, SquareToRectangularShowsTheSecondUnitPointAndUndoHidesItAgain) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  ASSERT_EQ(s.yUnit->row, ToIndex(ConstraintRow::UnitPointSquare));
  ASSERT_EQ(s.yUnit->hidden, kHiddenUnderNewObject);
  // Screen y grows downward: a y unit of 40 above an origin at y = 100 puts the point at 60.
  ExpectAt(s.yUnit, 100, 60);

  ASSERT_EQ(coord::SetGridForm(*sketch, s.system, false, 0, kGridRectangular, 0), 1);
  EXPECT_EQ(LastStepName(), UndoNameOf(UndoKind::RectGrid));
  EXPECT_EQ(C(s.system).gridForm, kGridRectangular);
  EXPECT_EQ(s.yUnit->row, ToIndex(ConstraintRow::UnitPointRect));
  EXPECT_EQ(s.yUnit->hidden, kShown);
  // Both units are 40, so changing the row alone must not move the point.
  ExpectAt(s.yUnit, 100, 60);
  EXPECT_TRUE(IsSelected(s.yUnit));
  EXPECT_EQ(sketch->At(sketch->selectionHead), s.yUnit);
  // The head has no successor, so the y unit is the entire selection.
  EXPECT_EQ(sketch->At(s.yUnit->nextSelected), nullptr);
  EXPECT_TRUE(services.Called("MarkCommandClassDirty(11)"));

  // Now the y unit is the user's: drag it and the y scale follows.
  Point::MoveTo(*sketch, s.yUnit, 1, nullptr, false, 100, 40);
  // Recomputing the dependents carries the point's new place through the y axis to the system: 100
  // - 40 gives a y unit of 60.
  GObj::RecomputeDependents(*sketch, s.yUnit);
  EXPECT_DOUBLE_EQ(C(s.system).unitY, 60);

  // True undoes and false redoes. The drag made no step of its own, so this single undo already
  // reverses the grid change.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(C(s.system).gridForm, kGridSquare);
  EXPECT_EQ(s.yUnit->row, ToIndex(ConstraintRow::UnitPointSquare));
  EXPECT_EQ(s.yUnit->hidden, kHiddenUnderNewObject);
  ExpectAt(s.yUnit, 100, 60);  // back on the x unit's distance
  EXPECT_DOUBLE_EQ(C(s.system).unitY, 40);

  // The undo has to keep the dragged position for this redo; replaying the first change alone
  // would leave the point at y = 60 with a unit of 40.
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(C(s.system).gridForm, kGridRectangular);
  EXPECT_EQ(s.yUnit->row, ToIndex(ConstraintRow::UnitPointRect));
  EXPECT_EQ(s.yUnit->hidden, kShown);
  ExpectAt(s.yUnit, 100, 40);  // where it stood when the change was undone
  EXPECT_DOUBLE_EQ(C(s.system).unitY, 60);
  EXPECT_FALSE(IsSelected(s.yUnit));  // only the first change selects it
}

TEST_F(GridFormTest, UndoOfAChangeToSquareRestoresTheUnitPointsRowPositionAndVisibility) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 60, kGridRectangular);
  ExpectAt(s.yUnit, 100, 40);
  ASSERT_EQ(coord::SetGridForm(*sketch, s.system, false, 0, kGridSquare, 0), 1);
  EXPECT_EQ(LastStepName(), UndoNameOf(UndoKind::SquareGrid));
  EXPECT_EQ(s.yUnit->row, ToIndex(ConstraintRow::UnitPointSquare));
  EXPECT_EQ(s.yUnit->hidden, kHiddenUnderNewObject);
  // The square row takes the x unit's distance of 40, so the point moves from y = 40 to 60 and its
  // own distance of 60 is lost unless the undo step holds it.
  ExpectAt(s.yUnit, 100, 60);
  EXPECT_DOUBLE_EQ(C(s.system).unitY, 40);
  // A change to square hides the y unit point, so there is nothing for the user to drag and it is
  // not selected.
  EXPECT_FALSE(IsSelected(s.yUnit));

  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(C(s.system).gridForm, kGridRectangular);
  EXPECT_EQ(s.yUnit->row, ToIndex(ConstraintRow::UnitPointRect));
  EXPECT_EQ(s.yUnit->hidden, kShown);
  ExpectAt(s.yUnit, 100, 40);
  EXPECT_DOUBLE_EQ(C(s.system).unitY, 60);
  // The y unit point keeps its own distance again when the x unit moves.
  Point::MoveTo(*sketch, s.xUnit, 1, nullptr, false, 150, 100);
  // This shows that the row really is independent again: a square row would follow the new x unit
  // of 50 and put the point at y = 50.
  GObj::RecomputeDependents(*sketch, s.xUnit);
  ExpectAt(s.yUnit, 100, 40);
  EXPECT_DOUBLE_EQ(C(s.system).unitX, 50);
}

TEST_F(GridFormTest, TheAxesDecideWhichFormsArePossible) {
  // The three numbers are the expected dry-run answers for each form.
  struct Case {
    const char* name;
    BuiltSystem s;
    int32_t polar, square, rect;
  };
  // The real calls below pick systems by index (1 circle, 2 mixed, 3 two lengths), so a new case
  // belongs at the end.
  std::vector<Case> cases;
  cases.push_back(
      {"unit points", BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare), 1, 1, 1});
  // One radius gives both units, so there is no separate y unit that a rectangular grid could
  // free.
  cases.push_back(
      {"unit circle", BuildUnitCircleSystem(*sketch, 300, 300, 50, kGridSquare), 1, 1, 0});
  cases.push_back({"x length, y unit point",
                   BuildLengthSystem(*sketch, 100, 300, 40, 40, kGridSquare, false), 1, 1, 1});
  // Two unit lengths: no unit point to tie the y unit to the x unit.
  cases.push_back({"two lengths",
                   BuildLengthSystem(*sketch, 300, 100, 40, 70, kGridRectangular, true), 1, 0, 1});
  for (Case& c : cases) {
    ASSERT_EQ(c.s.system->defined, 1) << c.name;
    UndoRecord* before = sketch->undoCurrent;
    EXPECT_EQ(coord::SetGridForm(*sketch, c.s.system, true, 0, kGridPolar, 0), c.polar) << c.name;
    EXPECT_EQ(coord::SetGridForm(*sketch, c.s.system, true, 0, kGridSquare, 0), c.square) << c.name;
    EXPECT_EQ(coord::SetGridForm(*sketch, c.s.system, true, 0, kGridRectangular, 0), c.rect)
        << c.name;
    // Forms run from 0 to 2, so 3 is the first value outside them and must be refused for every
    // kind of axis.
    EXPECT_EQ(coord::SetGridForm(*sketch, c.s.system, true, 0, 3, 0), 0) << c.name;
    // Dry runs record nothing and change nothing.
    EXPECT_EQ(sketch->undoCurrent, before) << c.name;
  }
  // A real call that is not possible answers 0 and changes nothing.
  BuiltSystem& circle = cases[1].s;
  EXPECT_EQ(coord::SetGridForm(*sketch, circle.system, false, 0, kGridRectangular, 0), 0);
  EXPECT_EQ(C(circle.system).gridForm, kGridSquare);
  // The UnitPointRect2 y unit of a length axis becomes UnitPointSquare2 for a
  // square grid.
  BuiltSystem& mixed = cases[2].s;
  // This system starts square, so it goes rectangular first to make the following change to square
  // a real one.
  ASSERT_EQ(coord::SetGridForm(*sketch, mixed.system, false, 0, kGridRectangular, 0), 1);
  EXPECT_EQ(mixed.yUnit->row, ToIndex(ConstraintRow::UnitPointRect2));
  ASSERT_EQ(coord::SetGridForm(*sketch, mixed.system, false, 0, kGridSquare, 0), 1);
  EXPECT_EQ(mixed.yUnit->row, ToIndex(ConstraintRow::UnitPointSquare2));
  EXPECT_EQ(mixed.yUnit->hidden, kHiddenUnderNewObject);
  // Two lengths become rectangular without a unit point to redefine.
  BuiltSystem& lengths = cases[3].s;
  // These axes start rectangular, and asking for the present form changes nothing yet still
  // answers 1. The detour through polar makes the next call do real work.
  ASSERT_EQ(coord::SetGridForm(*sketch, lengths.system, false, 0, kGridPolar, 0), 1);
  ASSERT_EQ(coord::SetGridForm(*sketch, lengths.system, false, 0, kGridRectangular, 0), 1);
  EXPECT_EQ(C(lengths.system).gridForm, kGridRectangular);
}

TEST_F(GridFormTest, AUnitPointOfAnotherKindIsNotRedefined) {
  // A y axis through a free point: no unit row fits it.
  GObj* origin = Pt(100, 100);
  GObj* xUnit = MakeRow(*sketch, ConstraintRow::UnitPointX, {origin}, kShown, nullptr,
                        DoubleBlock(*sketch, 40));
  GObj* xAxis = MakeAxisOf(*sketch, ConstraintRow::Axis, {origin, xUnit}, true);
  GObj* free = Pt(100, 50);
  GObj* yAxis = MakeAxisOf(*sketch, ConstraintRow::Axis, {origin, free}, false);
  GObj* system = MakeSystemOf(*sketch, xAxis, yAxis, kGridRectangular);
  ASSERT_EQ(system->defined, 1);
  // A square grid needs a y unit tied to the x unit's distance. The free point has no such
  // counterpart row, so the request is refused and the point must stay free.
  EXPECT_EQ(coord::SetGridForm(*sketch, system, false, 0, kGridSquare, 0), 0);
  EXPECT_EQ(free->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(system->defined, 1);
}

TEST_F(GridFormTest, TrigFlagsChangeAsOneStepOfTheirOwn) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  UndoRecord* before = sketch->undoCurrent;
  // Nothing to change: nothing recorded.
  EXPECT_EQ(coord::SetGridForm(*sketch, s.system, false, 0, kGridSquare, 0), 1);
  EXPECT_EQ(sketch->undoCurrent, before);

  ASSERT_EQ(coord::SetGridForm(*sketch, s.system, false, 0, kGridSquare, 1), 1);
  // With the form unchanged the step is named for the axes; when form and flags change together,
  // as in the polar call below, it takes the form's name.
  EXPECT_EQ(LastStepName(), UndoNameOf(UndoKind::AxisChange));
  int32_t x = 0;
  int32_t y = 0;
  EXPECT_TRUE(coord::TrigAxes(*sketch, &x, &y, s.system));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);
  // A trig axis is spaced in multiples of pi: 40 pi is about 125.7 pixels, too wide for one grid
  // step, so it is halved to about 62.8.
  EXPECT_NEAR(C(s.system).gridX, 62.83185307179586, 1e-9);  // 40 pi halved
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_FALSE(coord::TrigAxes(*sketch, &x, &y, s.system));
  EXPECT_EQ(AsAxis(s.xAxis)->trig, 0);
  EXPECT_DOUBLE_EQ(C(s.system).gridX, 40);

  // Polar grids count as trig only with both axes trig.
  ASSERT_EQ(coord::SetGridForm(*sketch, s.system, false, 0, kGridPolar, 1), 1);
  EXPECT_EQ(LastStepName(), UndoNameOf(UndoKind::PolarGrid));
  EXPECT_FALSE(coord::TrigAxes(*sketch, &x, &y, s.system));
  // The form is already polar here, so the y flag alone makes this a change.
  ASSERT_EQ(coord::SetGridForm(*sketch, s.system, false, 1, kGridPolar, 1), 1);
  EXPECT_TRUE(coord::TrigAxes(*sketch, &x, &y, s.system));
}

TEST_F(GridFormTest, AHiddenGridFlashesWhenItTurnsPolarOrBack) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  GObj::SetHiddenState(*sketch, s.system, kHiddenByUser, false);
  ASSERT_EQ(coord::SetGridForm(*sketch, s.system, false, 0, kGridRectangular, 0), 1);
  EXPECT_EQ(flashSteps, 0);  // square to rectangular looks alike
  ASSERT_EQ(coord::SetGridForm(*sketch, s.system, false, 0, kGridPolar, 0), 1);
  EXPECT_GT(flashSteps, 0);
  // Flashing shows the grid for a moment, so the user's hidden state must be back and the flashing
  // bit cleared once the call returns.
  EXPECT_EQ(s.system->hidden, kHiddenByUser);
  EXPECT_EQ(s.system->displayFlags & kDisplayFlashing, 0);
  // Cleared so that the count below comes from the undo alone, which turns polar back to
  // rectangular.
  flashSteps = 0;
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_GT(flashSteps, 0);
  EXPECT_EQ(s.system->hidden, kHiddenByUser);
}

TEST_F(GridFormTest, ChangeTrigScaleGoesThroughTheSystemOrSetsALoneAxis) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  // Unlike SetGridForm, which answers 1 when nothing needs changing, this answers 0.
  EXPECT_EQ(ChangeTrigScale(*sketch, s.yAxis, 0), 0);  // unchanged
  ASSERT_EQ(ChangeTrigScale(*sketch, s.yAxis, 1), 1);
  EXPECT_EQ(LastStepName(), UndoNameOf(UndoKind::AxisChange));
  EXPECT_EQ(AsAxis(s.yAxis)->trig, 1);
  EXPECT_EQ(AsAxis(s.xAxis)->trig, 0);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(AsAxis(s.yAxis)->trig, 0);

  GObj* origin = Pt(400, 400);
  GObj* unit = MakeRow(*sketch, ConstraintRow::UnitPointX, {origin}, kShown, nullptr,
                       DoubleBlock(*sketch, 30));
  // This axis belongs to no system, so its flag is set directly, and the current undo record must
  // stay the same.
  GObj* lone = MakeAxisOf(*sketch, ConstraintRow::Axis, {origin, unit}, true);
  UndoRecord* before = sketch->undoCurrent;
  ASSERT_EQ(ChangeTrigScale(*sketch, lone, 1), 1);
  EXPECT_EQ(AsAxis(lone)->trig, 1);
  EXPECT_EQ(sketch->undoCurrent, before);
}

}  // namespace
}  // namespace vel::testing
