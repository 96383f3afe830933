// The motion list: replacing, deferred frees, pausing, speeds, undo
// capture, button references and stopping.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "fakes/scoped_service.h"
#include "motion_fixture.h"

namespace vel::testing {
namespace {

class MotionListTest : public MotionFixture {};

// Both fields are multiples of SpeedUnit(), so the table holds whatever unit is set.
struct ClampCase {
  double factor;
  double expectedFactor;
};

// The range runs from 0.00003 to 30000 units with both bounds included. Zero and negative speeds
// rise to the lower bound, so a clamped speed never stops or reverses a motion.
TEST_F(MotionListTest, SpeedsAreClampedToTheirRange) {
  const ClampCase cases[] = {
      {0.00002, 0.00003}, {0.00003, 0.00003}, {1.0, 1.0},     {30000.0, 30000.0},
      {40000.0, 30000.0}, {-5.0, 0.00003},    {0.0, 0.00003},
  };
  for (const ClampCase& c : cases) {
    EXPECT_NEAR(ClampMotionSpeed(c.factor * SpeedUnit()), c.expectedFactor * SpeedUnit(),
                1e-12 * SpeedUnit())
        << c.factor;
  }
  // NaN fails every ordered comparison, so a clamp that only tests for too small or too large
  // would let it through. It has to land on the lower bound.
  EXPECT_NEAR(ClampMotionSpeed(std::nan("")), 0.00003 * SpeedUnit(), 1e-15);
  // Through the commands too: an absolute user speed of 20000 is 60000 units.
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  RunningMotion* r = Start(NewMotion(*sketch, kPathMotion,
                                     Build(ConstraintRow::PointOnPath, {circle}, Params({1, 0})),
                                     circle, kEndWrap, 3.0));
  // The stored speed is cut from 60000 to 30000 units, and reading it back divides by three, so
  // the user sees 10000 and not the 20000 that was asked for.
  SetMotionSpeed(*sketch, false, 20000.0, false);
  EXPECT_NEAR(r->path.speed, 30000.0 * SpeedUnit(), 1e-6);
  bool direction = false;
  double low = 0, high = 0;
  ASSERT_TRUE(GetSelectionMotionSpeeds(*sketch, false, &direction, &low, &high));
  EXPECT_TRUE(direction);
  EXPECT_NEAR(low, 10000.0, 1e-6);
}

TEST_F(MotionListTest, ASecondMotionOnADrivenObjectReplacesTheFirst) {
  GObj* p = Pt(10, 10);
  GObj* first = Pt(1, 1);
  GObj* second = Pt(2, 2);
  Start(NewMotion(*sketch, kWanderMotion, p, nullptr, 0, 3.0), first);
  RunningMotion* r = NewMotion(*sketch, kWanderMotion, p, nullptr, 0, 3.0);
  // Starts as true so that the false checked below can only have come from StartMotion.
  bool isNew = true;
  // Motions are matched by the object they drive, not by their button. The new record takes the
  // old one's place in the list, and the first button's reference is released exactly once.
  ASSERT_EQ(StartMotion(*sketch, second, r, &isNew), kStatusOk);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(FirstMotion(*sketch), r);
  EXPECT_EQ(NextMotion(r), nullptr);
  EXPECT_EQ(CountMotionsOfButton(*sketch, first), 0);
  EXPECT_EQ(Counts().released, 1);
}

TEST_F(MotionListTest, UndoCaptureHappensOnceForReplacedMotions) {
  GObj* p = Pt(10, 10);
  Start(NewMotion(*sketch, kWanderMotion, p, nullptr, 0, 3.0));
  UndoRecord* before = sketch->undoCurrent;
  // The first push captures the state and clears the motion's fresh flag. A later push still
  // returns kStatusOk but leaves undoCurrent where it was.
  ASSERT_EQ(PushMotionUndoRecord(*sketch, 21, nullptr), kStatusOk);
  UndoRecord* captured = sketch->undoCurrent;
  EXPECT_NE(captured, before);
  // The replacing motion inherits the cleared fresh flag: no second record.
  Start(NewMotion(*sketch, kWanderMotion, p, nullptr, 0, 5.0));
  ASSERT_EQ(PushMotionUndoRecord(*sketch, 21, nullptr), kStatusOk);
  EXPECT_EQ(sketch->undoCurrent, captured);
}

TEST_F(MotionListTest, FreeingALaterMotionDuringAStepIsDeferred) {
  // The first motion ends on its first step and releases its button; the
  // button then stops the other button's motion, which the stepping pass
  // has not reached yet.
  GObj* stopper = Pt(1, 1);
  GObj* victimButton = Pt(2, 2);
  GObj* victim = Pt(100, 100);
  // The start order matters: the newest motion heads the list and steps first. The victim must
  // therefore start before the jump motion, or it would have moved before anything stopped it.
  Start(NewMotion(*sketch, kWanderMotion, victim, nullptr, 0, 3.0), victimButton);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  GObj* p = Build(ConstraintRow::PointOnPath, {circle}, Params({1, 0}));
  Start(NewMotion(*sketch, kPathJumpMotion, p, circle, kEndOnceAround, 3.0), stopper);
  // A local struct cannot use the automatic variables of the function around it, so the button is
  // passed through a static.
  static GObj* s_victimButton = nullptr;
  s_victimButton = victimButton;
  struct StoppingLink final : MotionButtonLink {
    void Release(Sketch& sketch, GObj* button) override {
      // Stopping the victim's motion releases its button too, which calls back into this hook. The
      // test on the button keeps that second call from stopping the same motions again.
      if (button != s_victimButton) StopMotionsOfButton(sketch, s_victimButton);
    }
  } stopping;
  // Declared after the link it points to, so it is destroyed first and the installed pointer never
  // outlives its target.
  fakes::ScopedService<MotionButtonLink> stoppingInstalled(&stopping);
  const PointD before = Pos(victim);
  Tick();
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
  // The victim was marked dead before its turn: it did not move.
  EXPECT_EQ(Pos(victim).x, before.x);
  EXPECT_EQ(Pos(victim).y, before.y);
}

TEST_F(MotionListTest, APausedSketchKeepsItsTickAndTouchMotionsStillMove) {
  // This setting is global rather than part of the sketch. MotionHarness::End switches it off
  // again for the next test.
  SetTouchGrabWithoutDrag(true);
  GObj* wanderer = Pt(200, 200);
  Start(NewMotion(*sketch, kWanderMotion, wanderer, nullptr, 0, 3.0));
  GObj* touched = Pt(50, 50);
  RunningMotion* touch = nullptr;
  ASSERT_EQ(StartTouchMotion(*sketch, PointD{50, 50}, {touched->self}, 7, &touch), kStatusOk);
  ToggleMotionPause(*sketch);
  UpdateTouchMotion(*sketch, PointD{60, 55}, touch);
  // The count covers motions that moved, not motions that exist: the touch motion counts, the
  // paused wanderer does not.
  EXPECT_EQ(Tick(), 1);
  EXPECT_EQ(Pos(wanderer).x, 200.0);
  EXPECT_NEAR(Pos(touched).x, 60.0, 1e-9);
  EXPECT_NEAR(Pos(touched).y, 55.0, 1e-9);
  // The last non-touch motion to end clears the pause.
  StopMotionsInvolving(*sketch, wanderer, true, true);
  // The touch motion has not been ended, so it alone does not keep the sketch paused.
  EXPECT_FALSE(MotionsPaused(*sketch));
}

// Each sketch keeps its own motions: what is asked of one neither sees nor
// stops the other's.
TEST_F(MotionListTest, EachSketchAnswersForItsOwnMotions) {
  GObj* here = Pt(200, 200);
  Start(NewMotion(*sketch, kWanderMotion, here, nullptr, 0, 3.0));
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  GObj* there = Pt(*other, 100, 100);
  bool isNew = false;
  ASSERT_EQ(StartMotion(*other, nullptr, NewMotion(*other, kWanderMotion, there, nullptr, 0, 3.0),
                        &isNew),
            kStatusOk);
  EXPECT_EQ(CountRunningMotions(*sketch), 1);
  EXPECT_EQ(CountRunningMotions(*other), 1);
  // Handles are compared within one sketch only, since a handle has meaning just in the sketch
  // that issued it.
  EXPECT_EQ(FirstMotion(*other)->target, there->self);
  EXPECT_EQ(MotionStateOf(*other, there), 3);
  EXPECT_EQ(MotionStateOf(*sketch, here), 3);
  ToggleMotionPause(*other);
  EXPECT_TRUE(MotionsPaused(*other));
  EXPECT_FALSE(MotionsPaused(*sketch));
  StopAllMotions(*other, 0);
  EXPECT_EQ(CountRunningMotions(*other), 0);
  EXPECT_EQ(CountRunningMotions(*sketch), 1);
  // The fixture's End forgets only its own sketch, so the motion state of this one must be dropped
  // here, before the sketch is destroyed.
  ForgetSketchMotions(other);
  DestroySketch(other);
}

TEST_F(MotionListTest, StepReturnsZeroWhenNothingRuns) {
  EXPECT_EQ(Tick(), 0);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  Start(NewMotion(*sketch, kPathJumpMotion,
                  Build(ConstraintRow::PointOnPath, {circle}, Params({1, 0})), circle,
                  kEndOnceAround, 3.0));
  EXPECT_EQ(Tick(), 0);  // it ended: nothing moved
  EXPECT_EQ(Tick(), 0);
}

TEST_F(MotionListTest, MotionsStopWhenAnObjectTheyInvolveGoes) {
  GObj* button = Pt(1, 1);
  GObj* circle = Circle(100, 100, 30);
  GObj* p = OnCircle(circle, 0.0);
  GObj* free = Pt(5, 5);
  // Both motions share one button and each takes its own reference, which makes two acquires. One
  // is released when the circle goes and the other when the button itself goes.
  Start(NewMotion(*sketch, kPathMotion, p, circle, kEndWrap, 3.0), button);
  Start(NewMotion(*sketch, kWanderMotion, free, nullptr, 0, 3.0), button);
  // The motions of the object's own sketch stop, not another's.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  // The circle is the path of the first motion, not its target. Losing either one ends the motion,
  // while the wander motion that never used the circle carries on.
  NotifyObjectGone(*sketch, circle);
  DestroySketch(other);
  ASSERT_NE(FirstMotion(*sketch), nullptr);
  EXPECT_EQ(FirstMotion(*sketch)->target, free->self);
  EXPECT_EQ(NextMotion(FirstMotion(*sketch)), nullptr);
  // The button going away keeps its motions but drops their references.
  NotifyObjectGone(*sketch, button);
  EXPECT_NE(FirstMotion(*sketch), nullptr);
  EXPECT_EQ(FirstMotion(*sketch)->button, nullptr);
  EXPECT_EQ(Counts().acquired, 2);
  EXPECT_EQ(Counts().released, 2);
}

TEST_F(MotionListTest, ADependentDeletedWhileItsParentMovesLeavesTheUpdateList) {
  // The midpoint depends on p through the segment, so moving p puts both on the update list.
  GObj* p = Pt(100, 100);
  GObj* seg = Segment(p, Pt(200, 100));
  GObj* mid = Build(ConstraintRow::Midpoint, {seg});
  Start(NewMotion(*sketch, kWanderMotion, p, nullptr, 0, 3.0));
  Tick();
  EXPECT_NE(mid->traceState, 0);  // on the update list
  // The notice comes before Destroy, while the object is still valid, so that it can be unlinked
  // from the update list. Reversed, the list would hold a dangling pointer.
  NotifyObjectGone(*sketch, mid);
  GObj::Destroy(*sketch, mid, true, true);
  Tick();  // must not touch the destroyed midpoint (a sanitizer build checks)
  Tick();
  EXPECT_EQ(CountRunningMotions(*sketch), 1);
  EXPECT_NE(seg->traceState, 0);
}

TEST_F(MotionListTest, ActivityBitsFollowTheMotionsAndStopping) {
  // The sketch is displayed, so the motion and pause bits are kept.
  ActivateSketch(sketch);
  GObj* p = Pt(5, 5);
  Start(NewMotion(*sketch, kWanderMotion, p, nullptr, 0, 3.0));
  // The activity bits are brought in line with the motion list by this call, so it is repeated
  // before each check of a bit.
  SyncMotionActivity(sketch);
  EXPECT_TRUE(ActivityRunning(kActivityMotions));
  ToggleMotionPause(*sketch);
  SyncMotionActivity(sketch);
  EXPECT_TRUE(ActivityRunning(kActivityPaused));
  StopActivities(kActivityMotions);  // keeps the motions, resumes
  EXPECT_FALSE(MotionsPaused(*sketch));
  EXPECT_NE(FirstMotion(*sketch), nullptr);
  // The argument names the activities to keep. Zero keeps none, so this time the motions go as
  // well.
  StopActivities(0);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
  SyncMotionActivity(sketch);
  EXPECT_FALSE(ActivityRunning(kActivityMotions));
}

TEST_F(MotionListTest, StopWithSelectionStopsOnlyTheSelectionsMotions) {
  GObj* circle = Circle(100, 100, 30);
  GObj* onCircle = OnCircle(circle, 0.0);
  GObj* free = Pt(5, 5);
  Start(NewMotion(*sketch, kPathMotion, onCircle, circle, kEndWrap, 3.0));
  Start(NewMotion(*sketch, kWanderMotion, free, nullptr, 0, 3.0));
  SelectObject(*sketch, onCircle);
  // Action 1 takes its scope from the selection: with onCircle selected only its motion ends. The
  // selection is cleared before the second call so that the command reaches everything left.
  DoMotionCommand(sketch, 1);
  ASSERT_NE(FirstMotion(*sketch), nullptr);
  EXPECT_EQ(FirstMotion(*sketch)->target, free->self);
  EXPECT_EQ(NextMotion(FirstMotion(*sketch)), nullptr);
  ClearSelection(*sketch);
  DoMotionCommand(sketch, 1);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
  EXPECT_TRUE(IsSelected(free));  // stopping everything selects what moved
}

TEST_F(MotionListTest, AnimateCommandAnimatesTheSelection) {
  GObj* circle = Circle(100, 100, 30);
  GObj* onCircle = OnCircle(circle, 0.0);
  GObj* free = Pt(300, 300);
  SelectObject(*sketch, onCircle);
  SelectObject(*sketch, free);
  DoMotionCommand(sketch, 0);
  int32_t paths = 0, wanders = 0;
  for (RunningMotion* r = FirstMotion(*sketch); r != nullptr; r = NextMotion(r)) {
    // Each comparison adds 0 or 1, so the loop counts by kind without relying on the order in
    // which the command started the motions.
    paths += r->type == kPathMotion;
    wanders += r->type == kWanderMotion;
  }
  EXPECT_EQ(paths, 1);
  EXPECT_EQ(wanders, 1);
  // Either kind may head the list, and each keeps its speed in its own member, so the type has to
  // be checked before reading.
  const double speed = FirstMotion(*sketch)->type == kPathMotion
                           ? FirstMotion(*sketch)->path.speed
                           : FirstMotion(*sketch)->wander.speed;
  DoMotionCommand(sketch, 3);  // faster
  const double faster = FirstMotion(*sketch)->type == kPathMotion
                            ? FirstMotion(*sketch)->path.speed
                            : FirstMotion(*sketch)->wander.speed;
  EXPECT_GT(faster, speed);
}

}  // namespace
}  // namespace vel::testing
