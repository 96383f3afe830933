// The motion controller bar without windows: its ids and actions, the
// speed text, the states of its controls, the animation commands' state
// and the driven objects its target menu lists.
#include "interaction/motion_bar_state.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/sketch/activities.h"
#include "engine/sketch/selection.h"
#include "motion_fixture.h"

namespace vel::testing {
namespace {

// Pins both id tables. Ids 1189, 1193 and 1194 share action 0, and ids just outside 1189 to 1197,
// such as 1188 and 1198, give -1.
TEST(MotionBarCommands, IdsMapToTheirActions) {
  const std::pair<int32_t, int32_t> cases[] = {
      {1189, 0}, {1190, 1}, {1191, 2}, {1192, 7},  {1193, 0},  {1194, 0},
      {1195, 5}, {1196, 6}, {1197, 3}, {1188, -1}, {1198, -1}, {3196, -1},
  };
  for (const auto& [id, action] : cases) EXPECT_EQ(MotionCommandToAction(id), action) << id;
  // Runs from control index to id. Id 1197 stands at both index 3 and index 4, so an id does not
  // name a single control. Index 8 is one past the last control and gives -1.
  const int32_t ids[] = {1189, 1190, 1191, 1197, 1197, 1195, 1196, 1192};
  for (int32_t i = 0; i < kMotionBarControlCount; ++i) EXPECT_EQ(MotionBarControlId(i), ids[i]);
  EXPECT_EQ(MotionBarControlId(8), -1);
}

TEST(MotionBarSpeedText, DecimalsFollowTheSizeOfEachEnd) {
  struct Case {
    double min;
    double max;
    std::u16string text;
  };
  // Each end picks its decimals from its own size before rounding: four below 0.01, three below
  // 0.1, two below 1, otherwise one, with zero written as 0.0. So 0.0999 takes three decimals and
  // prints 0.100. Ends that nearly agree, such as 1.0 and 1.00009, collapse to one number, and a
  // range of zero to zero gives no text. 250.25 is an exact tie, and the expected text keeps the
  // even digit 2.
  const Case cases[] = {
      {0.5, 12.0, u"0.50…12.0"},
      {0.0, 0.0, u""},
      {3.0, 3.0, u"3.0"},
      {1.0, 1.00009, u"1.0"},
      {0.05, 0.05, u"0.050"},
      {0.005, 0.005, u"0.0050"},
      {0.1, 0.99, u"0.10…0.99"},
      {0.0, 2.0, u"0.0…2.0"},
      {0.01, 0.0999, u"0.010…0.100"},
      {0.0099, 0.0099, u"0.0099"},
      {250.25, 250.25, u"250.2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatValueRange(c.min, c.max), c.text) << c.min << " " << c.max;
  }
}

// The states are compared as whole bytes, so a C in a row demands exactly kControlChecked and
// fails if another bit is set with it.
constexpr uint8_t E = kControlEnabled;
constexpr uint8_t C = kControlChecked;
constexpr uint8_t D = kControlDisabled;

struct StateCase {
  const char* name;
  MotionBarInputs in;
  std::array<uint8_t, kMotionBarControlCount> controls;
  MotionTarget target;
  std::u16string speed;
};

// The speed range is filled in even when nothing is targeted, so the empty speed texts in those
// rows show that speedFound decides, not the numbers.
MotionBarInputs Inputs(bool selection, int32_t running, bool paused, bool targeted,
                       bool direction = true) {
  MotionBarInputs in;
  in.sketch = true;
  in.selection = selection;
  in.runningMotions = running;
  in.paused = paused;
  in.targetedMotions = targeted;
  in.speedFound = targeted;
  in.hasDirection = direction;
  in.minSpeed = 0.5;
  in.maxSpeed = 12.0;
  return in;
}

TEST(MotionBarStates, ControlsFollowTheTargetedMotions) {
  // The columns follow the order of MotionBarControlId. Index 0 is checked only when the
  // selection's own motions run. Pausing checks index 2 and disables 3 and 4. In "the selection
  // does not move", indexes 2 and 6 stay enabled because a motion runs somewhere, while the
  // controls that need a targeted motion are disabled.
  const StateCase cases[] = {
      {"no sketch", MotionBarInputs{}, {D, D, D, D, D, D, D, D}, MotionTarget::kAll, u""},
      {"nothing moves",
       Inputs(false, 0, false, false),
       {D, D, D, D, D, D, D, D},
       MotionTarget::kAll,
       u""},
      {"a selection to animate",
       Inputs(true, 0, false, false),
       {E, D, D, D, D, D, D, D},
       MotionTarget::kNone,
       u""},
      {"all motions run",
       Inputs(false, 2, false, true),
       {D, E, E, E, E, E, E, E},
       MotionTarget::kAll,
       u"0.50…12.0"},
      {"the selection's motions run",
       Inputs(true, 2, false, true),
       {C, E, E, E, E, E, E, E},
       MotionTarget::kSelection,
       u"0.50…12.0"},
      {"paused",
       Inputs(false, 2, true, true),
       {E, E, C, D, D, E, E, E},
       MotionTarget::kAll,
       u"0.50…12.0"},
      {"the selection does not move",
       Inputs(true, 1, false, false),
       {E, D, E, D, D, D, E, D},
       MotionTarget::kNone,
       u""},
      {"no direction to reverse",
       Inputs(false, 1, false, true, false),
       {D, E, E, E, E, E, E, D},
       MotionTarget::kAll,
       u"0.50…12.0"},
  };
  for (const StateCase& c : cases) {
    const MotionBarState s = ComputeMotionBarState(c.in);
    EXPECT_EQ(s.controls, c.controls) << c.name;
    EXPECT_EQ(s.target, c.target) << c.name;
    EXPECT_EQ(s.speedText, c.speed) << c.name;
  }
}

class MotionBarStateTest : public MotionFixture {};

TEST_F(MotionBarStateTest, AnimationCommandStateFollowsTheActivities) {
  MotionCommandStateOut out;
  // Parameter: text 0x1E in bits 8-15, action 0x21 in bits 0-7.
  EXPECT_FALSE(MotionCommandState(30, 0x1E21, false, &out));
  // The text, action and kind are filled in even though the call returned false for a disabled
  // command.
  EXPECT_EQ(out.text, 0x1E);
  EXPECT_EQ(out.action, CommandAction::StopMotions);
  EXPECT_EQ(out.kind, 30);
  EXPECT_EQ(out.check, 0);
  // No motion has been started here: the ordinary wording goes by the activity bits alone. The
  // paused bit then disables kind 30 but leaves kPauseCommandKind enabled.
  SetActivity(kActivityMotions, true);
  EXPECT_TRUE(MotionCommandState(30, 0x1E21, false, &out));
  SetActivity(kActivityPaused, true);
  EXPECT_FALSE(MotionCommandState(30, 0x1E21, false, &out));
  EXPECT_TRUE(MotionCommandState(kPauseCommandKind, 0x1E21, false, &out));
  // The alternate wording stops everything, enabled only while motions exist.
  EXPECT_FALSE(MotionCommandState(kPauseCommandKind, 0x1E21, true, &out));
  EXPECT_EQ(out.text, 199);
  EXPECT_EQ(out.action, CommandAction::StopMotionsEverywhere);
  GObj* circle = Circle(0, 0, 10);
  // Both activity bits were already set when the alternate wording came back disabled, so it takes
  // a real motion in the list to enable it.
  Start(NewMotion(*sketch, kPathMotion, OnCircle(circle, 0), circle, kEndWrap, 3.0));
  EXPECT_TRUE(MotionCommandState(kPauseCommandKind, 0, true, &out));
}

TEST_F(MotionBarStateTest, TargetsAndSpeedsOfTheSketch) {
  GObj* circle = Circle(0, 0, 10);
  GObj* a = OnCircle(circle, 0);
  GObj* b = OnCircle(circle, 1);
  GObj* hidden = OnCircle(circle, 2);
  // Speeds are shown as a third of the stored units, so 3.0 reads as 1.0 and 6.0 as 2.0. The
  // hidden point has the same speed as a, so the expected range holds whether or not it is
  // counted.
  Start(NewMotion(*sketch, kPathMotion, a, circle, kEndWrap, 3.0 * SpeedUnit()));
  Start(NewMotion(*sketch, kPathMotion, b, circle, kEndWrap, 6.0 * SpeedUnit()));
  Start(NewMotion(*sketch, kPathMotion, hidden, circle, kEndWrap, 3.0 * SpeedUnit()));
  hidden->hidden = 1;
  const std::vector<GObj*> driven = CollectDrivenObjectBlock(*sketch);
  ASSERT_EQ(driven.size(), 2u);
  EXPECT_EQ(driven[0], b);  // newest first
  EXPECT_EQ(driven[1], a);

  MotionBarState all = ComputeMotionBarState(ReadMotionBarInputs(sketch));
  EXPECT_EQ(all.target, MotionTarget::kAll);
  EXPECT_EQ(all.speedText, u"1.0…2.0");
  // Choosing b from the target menu selects it: the bar then speaks of b's
  // motion alone.
  ClearSelection(*sketch);
  SelectObject(*sketch, b);
  MotionBarState one = ComputeMotionBarState(ReadMotionBarInputs(sketch));
  EXPECT_EQ(one.target, MotionTarget::kSelection);
  EXPECT_EQ(one.speedText, u"2.0");
  // The true argument limits the change to the selection. Only b drops to 0.5 while a stays at
  // 1.0, which gives 0.50…1.0 once the selection is cleared.
  SetMotionSpeed(*sketch, true, 0.5, false);
  EXPECT_EQ(ComputeMotionBarState(ReadMotionBarInputs(sketch)).speedText, u"0.50");
  ClearSelection(*sketch);
  EXPECT_EQ(ComputeMotionBarState(ReadMotionBarInputs(sketch)).speedText, u"0.50…1.0");
}

}  // namespace
}  // namespace vel::testing
