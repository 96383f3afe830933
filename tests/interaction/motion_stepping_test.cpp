// The stepping rule of each motion type, on real points, paths and
// parameters, with a hand-moved clock.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/strings/packed_real.h"
#include "fakes/scoped_service.h"
#include "motion_fixture.h"
#include "values/value_object.h"

namespace vel::testing {
namespace {

// Checks how far each type of motion moves its object per tick and when it ends, with a clock that
// moves only when a test moves it. The end rules are first tried as plain arithmetic on the range
// 0 to 1, through a table of cases. The remaining tests build points and paths in a sketch, start
// a motion with Start, StartMotion or StartMoveMotions, and call Tick while they watch positions
// and the number of running motions. Most expected values follow from geometry, such as path
// length divided by distance per tick.
constexpr double kTwoPi = 2.0 * 3.1415926535898;

// One row of the end rule table: the state before a step, the rule, and the state wanted after it.
// The stop value counts for the rules that end a motion; wrapping and bouncing rows leave it at 0.
struct EndRuleCase {
  const char* name;
  int32_t endMode;
  double current;
  double increment;
  double stop;
  double expected;
  double expectedIncrement;
  bool running;
};

class EndRuleTest : public ::testing::TestWithParam<EndRuleCase> {};

TEST_P(EndRuleTest, OneStepOnTheUnitRange) {
  const EndRuleCase& c = GetParam();
  double value = c.current;
  double increment = c.increment;
  int32_t reversed = 0;
  // Value and increment are changed in place, and the result tells whether the motion goes on
  // after this step.
  const bool running =
      AdvanceWithEndRule(&value, &increment, 0.0, 1.0, c.stop, c.endMode, &reversed);
  EXPECT_NEAR(value, c.expected, 1e-12);
  EXPECT_DOUBLE_EQ(increment, c.expectedIncrement);
  EXPECT_EQ(running, c.running);
}

// Some rows worked out: 0.9 + 0.2 = 1.1 wraps to 0.1 but bounces to 0.9 with the increment
// negated. 0.5 + 7.25 = 7.75 folds to 0.75. 0.95 + 0.1 = 1.05 wraps to 0.05, which has passed the
// stop at 0.02, so the value is set to 0.02 and the motion ends. Going down, 0.35 - 0.1 = 0.25 has
// passed 0.3 and is set back to it. An ended motion keeps its increment.
INSTANTIATE_TEST_SUITE_P(
    Rules, EndRuleTest,
    ::testing::Values(
        EndRuleCase{"WrapOverHigh", kEndWrap, 0.9, 0.2, 0.0, 0.1, 0.2, true},
        EndRuleCase{"WrapUnderLow", kEndWrap, 0.1, -0.3, 0.0, 0.8, -0.3, true},
        // Far beyond the range: five subtractions, then the remainder.
        EndRuleCase{"WrapFoldsFarExcess", kEndWrap, 0.5, 7.25, 0.0, 0.75, 7.25, true},
        EndRuleCase{"BounceAtHigh", kEndBounce, 0.9, 0.2, 0.0, 0.9, -0.2, true},
        EndRuleCase{"BounceAtLow", kEndBounce, 0.1, -0.3, 0.0, 0.2, 0.3, true},
        // More than two ranges in one step fold by the remainder instead of
        // reflecting without end.
        EndRuleCase{"BounceFoldsFarExcess", kEndBounce, 0.5, 10.25, 0.0, 0.75, 10.25, true},
        EndRuleCase{"LowToHighStopsAtHigh", kEndLowToHigh, 0.9, 0.2, 1.0, 1.0, 0.2, false},
        EndRuleCase{"OnceAroundStopsWhereItStarted", kEndOnceAround, 0.95, 0.1, 0.02, 0.02, 0.1,
                    false},
        EndRuleCase{"OnceAroundGoesOnBeforeTheStop", kEndOnceAround, 0.5, 0.1, 0.3, 0.6, 0.1, true},
        EndRuleCase{"OnceAroundDownward", kEndOnceAround, 0.35, -0.1, 0.3, 0.3, -0.1, false}),
    [](const ::testing::TestParamInfo<EndRuleCase>& info) { return std::string(info.param.name); });

class MotionSteppingTest : public MotionFixture {};

// A frame tick steps the motions of the sketch it is given: another
// sketch's tick leaves this sketch's running motion where it is.
TEST_F(MotionSteppingTest, ATickStepsOnlyTheMotionsOfItsOwnSketch) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.0);
  const PointD start = Pos(p);
  Start(NewMotion(*sketch, kPathMotion, p, circle, kEndWrap, 3.0 * SpeedUnit()));
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // The clock is moved by hand because Tick would step the fixture's own sketch; with time passed,
  // a motion stepped by mistake would show a changed position.
  Now() += 33;
  EXPECT_EQ(StepRunningMotions(*other), 0);  // nothing runs there
  EXPECT_EQ(Pos(p).x, start.x);
  EXPECT_EQ(Pos(p).y, start.y);
  DestroySketch(other);
  // The same motion does move once its own sketch is ticked, which shows that it was running all
  // along and not merely stuck.
  EXPECT_NE(Tick(), 0);
  EXPECT_GT(std::hypot(Pos(p).x - start.x, Pos(p).y - start.y), 1.0);
}

TEST_F(MotionSteppingTest, PathMotionOnceAroundACircleStopsWhereItStarted) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.0);
  const PointD start = Pos(p);
  Start(NewMotion(*sketch, kPathMotion, p, circle, kEndOnceAround, 3.0 * SpeedUnit()));
  // 3 speed units per tick along a circumference of 100 pi.
  const int32_t ticks = static_cast<int32_t>(std::ceil(kTwoPi * 50.0 / (3.0 * SpeedUnit())));
  bool leftStart = false;
  // One tick fewer than a full turn must leave the motion running; the next one reaches or passes
  // the start, and the point is set exactly on it.
  for (int32_t i = 0; i < ticks - 1; ++i) {
    Tick();
    // The point ends where it began, so the end position alone would also fit a point that never
    // moved. Being more than 40 away at some tick, on a circle 100 across, proves the trip.
    leftStart = leftStart || std::hypot(Pos(p).x - start.x, Pos(p).y - start.y) > 40.0;
    ASSERT_EQ(CountRunningMotions(*sketch), 1) << "tick " << i;
  }
  Tick();
  EXPECT_TRUE(leftStart);
  EXPECT_EQ(CountRunningMotions(*sketch), 0);
  EXPECT_NEAR(Pos(p).x, start.x, 1e-6);
  EXPECT_NEAR(Pos(p).y, start.y, 1e-6);
}

TEST_F(MotionSteppingTest, PathMotionSpeedIsDistancePerTick) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.0);
  RunningMotion* r = Start(NewMotion(*sketch, kPathMotion, p, circle, kEndWrap, 5.0));
  // On a circle the increment is an angle: a distance of 5 on radius 50 is 0.1 radians.
  EXPECT_NEAR(r->path.increment, 5.0 / 50.0, 1e-12);
  const PointD before = Pos(p);
  Tick();
  // A chord of an arc of length 5 on radius 50.
  EXPECT_NEAR(std::hypot(Pos(p).x - before.x, Pos(p).y - before.y), 2 * 50 * std::sin(0.05), 1e-9);
  // Reversing negates the increment, so one more tick must undo the last one and bring the point
  // back to where it was before.
  ReverseMotions(*sketch, false);
  EXPECT_NEAR(r->path.increment, -0.1, 1e-12);
  Tick();
  EXPECT_NEAR(Pos(p).x, before.x, 1e-9);
  EXPECT_NEAR(Pos(p).y, before.y, 1e-9);
}

TEST_F(MotionSteppingTest, PathMotionBouncesBetweenTheEndsOfASegment) {
  GObj* seg = Segment(Pt(0, 0), Pt(100, 0));
  GObj* p = OnSegment(seg, 0.9);
  Start(NewMotion(*sketch, kPathMotion, p, seg, kEndBounce, 7.0));
  double lowest = 1e9, highest = -1e9;
  // 100 ticks of 7 units cover 700 units, about seven lengths of the segment, so both ends are met
  // several times. A step of 7 cannot jump over the 10 unit zone at either end, which makes the
  // limits below sure to be reached.
  for (int i = 0; i < 100; ++i) {
    Tick();
    lowest = std::min(lowest, Pos(p).x);
    highest = std::max(highest, Pos(p).x);
  }
  EXPECT_GE(lowest, 0.0);
  EXPECT_LE(highest, 100.0);
  EXPECT_LT(lowest, 10.0);
  EXPECT_GT(highest, 90.0);
}

// The increment comes from the speed and the path's length, so a length of zero must give an
// increment of 0; a plain division would yield an infinite one and throw the point off the path.
// The length function is replaced before Start because the increment is already set when Start
// returns.
TEST_F(MotionSteppingTest, ZeroLengthPathStartsWithZeroIncrementAndStaysPut) {
  GObj* seg = Segment(Pt(40, 40), Pt(60, 40));
  GObj* p = OnSegment(seg, 0.0);
  // A defined path that measures no length (a locus whose samples all
  // coincide, say).
  MutablePathClass(kPathSegment)->LengthBetween = [](const Sketch&, GObj*, double, double,
                                                     double* length) { *length = 0.0; };
  RunningMotion* r = Start(NewMotion(*sketch, kPathMotion, p, seg, kEndWrap, 3.0 * SpeedUnit()));
  EXPECT_EQ(r->path.increment, 0.0);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(r->path.increment, 0.0);
  EXPECT_EQ(Pos(p).x, 40.0);
  EXPECT_EQ(Pos(p).y, 40.0);
}

TEST_F(MotionSteppingTest, PathMotionOnAnUndefinedPathFailsToStart) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.0);
  // The path loses its definition after the point was placed on it, so the failure shows up only
  // when the motion starts.
  circle->defined = 0;
  GObj* button = Pt(1, 1);
  bool isNew = false;
  EXPECT_EQ(StartMotion(*sketch, button, NewMotion(*sketch, kPathMotion, p, circle, kEndWrap, 3.0),
                        &isNew),
            102);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
  // The button was acquired for the motion and must be given back although the start failed;
  // otherwise the count would stay one too high.
  EXPECT_EQ(Counts().acquired, 1);
  EXPECT_EQ(Counts().released, 1);
}

TEST_F(MotionSteppingTest, WanderStaysInTheVisibleArea) {
  sketch->visibleRect = ShortRect{0, 0, 400, 300};
  GObj* p = Pt(390, 10);
  // The point starts near a corner and moves at four times 3 speed units, so it soon meets the
  // edges. It may overshoot the visible area, but must stay within 60 units of it.
  Start(NewMotion(*sketch, kWanderMotion, p, nullptr, 0, 3.0 * SpeedUnit() * 4));
  for (int i = 0; i < 3000; ++i) {
    Tick();
    ASSERT_GT(Pos(p).x, -60.0) << i;
    ASSERT_LT(Pos(p).x, 460.0) << i;
    ASSERT_GT(Pos(p).y, -60.0) << i;
    ASSERT_LT(Pos(p).y, 360.0) << i;
  }
}

TEST_F(MotionSteppingTest, PathJumpFollowsItsRate) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.0);
  // Two jumps per second.
  Start(NewMotion(*sketch, kPathJumpMotion, p, circle, kEndWrap, 2.0 * 3.0 * SpeedUnit()));
  int32_t jumps = 0;
  PointD last = Pos(p);
  // Two jumps per second over 3 seconds make 6; a seventh is allowed because the first may fall
  // due at once.
  for (int i = 0; i < 30; ++i) {  // 3 seconds
    Tick(100);
    if (Pos(p).x != last.x || Pos(p).y != last.y) ++jumps;
    last = Pos(p);
  }
  EXPECT_GE(jumps, 6);
  EXPECT_LE(jumps, 7);
  // However often it jumps, the point must still lie on the circle of radius 50.
  EXPECT_NEAR(std::hypot(Pos(p).x - 100, Pos(p).y - 100), 50.0, 1e-9);
}

TEST_F(MotionSteppingTest, PathJumpOnceStopsAfterOneJump) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.0);
  // A jump motion has no way round to complete, so the once-around rule ends it after the first
  // jump, here on the very first tick.
  Start(NewMotion(*sketch, kPathJumpMotion, p, circle, kEndOnceAround, 3.0));
  Tick();
  EXPECT_EQ(CountRunningMotions(*sketch), 0);
}

TEST_F(MotionSteppingTest, UnitScaleSwingsBetweenItsBounds) {
  GObj* origin = Pt(100, 100);
  GObj* unit = Build(ConstraintRow::UnitPointX, {origin}, Params({50.0}));
  ASSERT_EQ(unit->defined, 1);
  RunningMotion* r = Start(NewMotion(*sketch, kUnitScaleMotion, unit, nullptr, 0, 10.0));
  // The bounds are distances from the origin point, so the unit point swings between x = 101 and x
  // = 301. The positions below have 100 taken off for the same reason.
  EXPECT_EQ(r->unit.lower, 1.0);
  EXPECT_EQ(r->unit.upper, 201.0);
  double lowest = 1e9, highest = -1e9;
  for (int i = 0; i < 200; ++i) {
    Tick();
    const double u = Pos(unit).x - 100.0;
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
  }
  EXPECT_GE(lowest, 1.0);
  EXPECT_LE(highest, 201.0);
  EXPECT_GT(highest, 190.0);
  EXPECT_LT(lowest, 12.0);
}

TEST_F(MotionSteppingTest, MoveReachesItsDestinationInTheGivenTime) {
  GObj* p = Pt(0, 0);
  GObj* destination = Pt(300, 400);  // 500 away
  // Medium: 3 speed units per tick.
  EXPECT_EQ(StartMoveMotions(*sketch, {{p->self, destination->self}}, 1, nullptr, false),
            kStatusOk);
  // The distance is 500, from the sides 300 and 400. The division is cut to a whole number, so the
  // point may arrive one tick later than frames, which the two ticks after the check allow for.
  const int32_t frames = static_cast<int32_t>(500.0 / (3.0 * SpeedUnit()));
  for (int i = 0; i < frames - 1; ++i) Tick();
  EXPECT_GT(std::hypot(Pos(p).x - 300, Pos(p).y - 400), 1.0);
  Tick();
  Tick();
  EXPECT_NEAR(Pos(p).x, 300, 1e-9);
  EXPECT_NEAR(Pos(p).y, 400, 1e-9);
  // Arriving and ending are apart: the position is already exact before this tick, and the motion
  // is required to be gone only after it.
  Tick();
  EXPECT_EQ(CountRunningMotions(*sketch), 0);
}

TEST_F(MotionSteppingTest, MovesOfOneButtonArriveTogether) {
  GObj* near = Pt(0, 0);
  GObj* far = Pt(0, 100);
  GObj* a = Pt(30, 0);
  GObj* b = Pt(300, 100);
  GObj* button = Pt(5, 5);
  // One point has 30 to go and the other 300. Both get the time of the longer way, so the near one
  // moves at about a tenth of the speed.
  ASSERT_EQ(
      StartMoveMotions(*sketch, {{near->self, a->self}, {far->self, b->self}}, 2, button, false),
      0);
  EXPECT_EQ(Counts().acquired, 2);
  int32_t nearArrived = -1;
  int32_t farArrived = -1;
  for (int32_t tick = 0; CountRunningMotions(*sketch) > 0 && tick < 1000; ++tick) {
    Tick();
    // Only the first tick at which a point stands on its destination is kept; -1 means it has not
    // arrived yet.
    if (nearArrived < 0 && std::fabs(Pos(near).x - 30) < 1e-9) nearArrived = tick;
    if (farArrived < 0 && std::fabs(Pos(far).x - 300) < 1e-9) farArrived = tick;
  }
  // 300 pixels at 5 speed units per tick: about 50 ticks for both.
  EXPECT_NEAR(farArrived, 300.0 / (5.0 * SpeedUnit()), 2.0);
  EXPECT_LE(std::abs(nearArrived - farArrived), 1);
  EXPECT_NEAR(Pos(near).x, 30, 1e-9);
  EXPECT_NEAR(Pos(far).x, 300, 1e-9);
  EXPECT_EQ(Counts().released, 2);
}

TEST_F(MotionSteppingTest, APointOnAPathMovesAlongItToItsDestination) {
  GObj* circle = Circle(100, 100, 50);
  GObj* p = OnCircle(circle, 0.0);
  GObj* destination = Pt(100, 160);  // nearest circle point: (100, 150)
  ASSERT_EQ(StartMoveMotions(*sketch, {{p->self, destination->self}}, 1, nullptr, false), 0);
  for (int i = 0; i < 300 && CountRunningMotions(*sketch) > 0; ++i) {
    Tick();
    // A straight line to the goal would cut through the circle, about 35 from the centre at its
    // middle, so this check at every tick tells a move along the path from a direct one.
    ASSERT_NEAR(std::hypot(Pos(p).x - 100, Pos(p).y - 100), 50.0, 1e-6) << i;
  }
  EXPECT_EQ(CountRunningMotions(*sketch), 0);
  EXPECT_NEAR(Pos(p).x, 100.0, 1e-6);
  EXPECT_NEAR(Pos(p).y, 150.0, 1e-6);
}

TEST_F(MotionSteppingTest, MoveButtonWithEverythingArrivedMovesNothing) {
  GObj* p = Pt(10, 10);
  GObj* q = Pt(10, 10);
  // With source and destination at the same place there is nothing to move, and the call reports
  // that with its own code instead of success.
  EXPECT_EQ(StartMoveMotions(*sketch, {{p->self, q->self}}, 1, nullptr, false), 110);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
}

// Takes the place of the program's message box: it keeps the title and text joined by a bar, and
// notes whether the sketch's motions were paused at the moment the box was up. It returns at once,
// so the test never waits for a user.
class MessageShell : public ShellServices {
 public:
  explicit MessageShell(Sketch& sketch) : sketch_(sketch) {}
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t* title) override {
    texts.push_back(std::u16string(title) + u"|" + text);
    pausedWhileShown = MotionsPaused(sketch_);
    return true;
  }
  Sketch& sketch_;
  std::vector<std::u16string> texts;
  bool pausedWhileShown = false;
};

TEST_F(MotionSteppingTest, AMoveReplacedByALaterTargetsMoveIsReported) {
  ActivateSketch(sketch);
  MessageShell shell(*sketch);
  fakes::ScopedService<ShellServices> scoped(&shell);
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* mid = Build(ConstraintRow::Midpoint, {Segment(a, b)});
  GObj* d1 = Pt(0, 200);
  GObj* d2 = Pt(50, 300);
  // The midpoint moves by moving both ends: its motion replaces a's.
  EXPECT_EQ(
      StartMoveMotions(*sketch, {{a->self, d1->self}, {mid->self, d2->self}}, 1, nullptr, false),
      0);
  ASSERT_EQ(shell.texts.size(), 1u);
  EXPECT_EQ(shell.texts[0],
            u"运动|不是按钮控制的所有点都能移动到它们各自的目的地，因为它们彼此相互被几何定义。");
  EXPECT_TRUE(shell.pausedWhileShown);
  EXPECT_FALSE(MotionsPaused(*sketch));
  // Moving the midpoint by 300 moves both a and b, which clashes with a's own move to (0, 200).
  // The later target wins, so one motion is left and the midpoint, not a, gets where it was sent.
  EXPECT_EQ(CountRunningMotions(*sketch), 1);
  for (int i = 0; i < 200 && CountRunningMotions(*sketch) > 0; ++i) Tick();
  EXPECT_NEAR(Pos(mid).x, 50.0, 1e-6);
  EXPECT_NEAR(Pos(mid).y, 300.0, 1e-6);
}

TEST_F(MotionSteppingTest, InstantMoveFinishesOnAPausedSketch) {
  GObj* other = Pt(0, 0);
  Start(NewMotion(*sketch, kWanderMotion, other, nullptr, 0, 3.0));
  // The pause must hold back the wander but not the instant move started after it, which still
  // needs its ticks to finish.
  ToggleMotionPause(*sketch);
  ASSERT_TRUE(MotionsPaused(*sketch));
  GObj* p = Pt(0, 0);
  GObj* destination = Pt(50, 60);
  ASSERT_EQ(StartMoveMotions(*sketch, {{p->self, destination->self}}, kMoveInstant, nullptr, false),
            0);
  Tick();
  EXPECT_EQ(Pos(p).x, 0.0);  // the first tick passes before the jump
  Tick();
  EXPECT_EQ(Pos(p).x, 50.0);
  EXPECT_EQ(Pos(p).y, 60.0);
  Tick();
  EXPECT_EQ(CountRunningMotions(*sketch), 1);  // only the paused wander is left
  EXPECT_EQ(Pos(other).x, 0.0);
}

// An unknown speed code behaves like kMoveInstant, including the first tick that passes before the
// jump.
TEST_F(MotionSteppingTest, MoveSpeedCodeOutsideTheTableMovesInstantly) {
  GObj* p = Pt(0, 0);
  GObj* destination = Pt(50, 0);
  ASSERT_EQ(StartMoveMotions(*sketch, {{p->self, destination->self}}, 77, nullptr, false), 0);
  Tick();
  Tick();
  EXPECT_EQ(Pos(p).x, 50.0);
}

}  // namespace
}  // namespace vel::testing
