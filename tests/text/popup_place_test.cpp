// Popup placement score, text size steps and fades on a fake clock.
#include <gtest/gtest.h>

#include "engine/runtime/clock.h"
#include "fakes/fake_clock.h"
#include "text/info_popup_place.h"

namespace vel {
namespace {

// Checks three independent parts of the info popup: the score of a candidate position, the steps
// between text sizes, and the fade that runs on a clock the tests move by hand. Scores are
// penalties added to the lowest integer, so a smaller score is a better place, and the expected
// values are written relative to that base. A fade is started first and then advanced by calling
// Step, which returns 0 when nothing is due, 1 after a step and 2 at the end.
constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();

PopupPlacementScene Scene() {
  PopupPlacementScene s;
  // The centre is (200, 150) and half the diagonal is 250, the largest distance the centre term is
  // measured against.
  s.visible = ShortRect{0, 0, 400, 300};
  return s;
}

TEST(PopupPlacement, ScoresByTable) {
  struct Case {
    const char* what;
    ShortRect balloon;
    void (*setup)(PopupPlacementScene*);
    int32_t score;  // above the lowest integer
  };
  const Case cases[] = {
      // Centre distance only: centre (30, 30) against (200, 150), d = 208.1
      // of D = 250.
      {"inside, in a corner", {10, 10, 50, 50}, nullptr, 1},
      // Centred on the view: the full 10.
      {"inside, centred", {180, 130, 220, 170}, nullptr, 10},
      // Half outside the shrunk rectangle (x 0..10 of 0..20): p = 50.
      {"half outside", {0, 20, 20, 40}, nullptr, 5000 + 1},
      // Up to 10 percent outside costs 2 per percent: here 9.
      {"a little outside", {1, 100, 101, 110}, nullptr, 9 * 2 * 10 + 3},
      {"under a window",
       {180, 130, 220, 170},
       [](PopupPlacementScene* s) {
         // Covers the left half of the balloon, 20 of its 40 units in width, which costs 5000. The
         // other 10 is the centre term.
         s->avoided.push_back({180, 130, 200, 170});
       },
       5000 + 10},
      {"the tenth window does not count",
       {180, 130, 220, 170},
       [](PopupPlacementScene* s) {
         // Nine windows clear of the balloon use up the ones that are looked at, so the tenth adds
         // nothing although it covers the balloon completely.
         for (int i = 0; i < 9; ++i) s->avoided.push_back({0, 0, 1, 1});
         s->avoided.push_back({180, 130, 220, 170});
       },
       10},
      {"touching a popup a little",
       {180, 130, 220, 170},
       [](PopupPlacementScene* s) {
         s->popups.push_back({210, 160, 310, 260});
       },
       4 + 10},
      {"covering half a popup",
       {180, 130, 220, 170},
       [](PopupPlacementScene* s) {
         s->popups.push_back({200, 130, 240, 170});
       },
       7 + 46 + 10},
      {"over most of the described object",
       {180, 130, 220, 170},
       [](PopupPlacementScene* s) {
         s->hasTarget = true;
         // This target lies wholly under the balloon, while in the next case only a 5 by 5 corner
         // of a 100 by 100 target does.
         s->target = {190, 140, 200, 150};
       },
       200 + 10},
      {"over a corner of the described object",
       {180, 130, 220, 170},
       [](PopupPlacementScene* s) {
         s->hasTarget = true;
         s->target = {215, 165, 315, 265};
       },
       50 + 10},
      {"over objects",
       {180, 130, 220, 170},
       [](PopupPlacementScene* s) {
         s->objects.push_back({190, 140, 200, 150});
         s->objects.push_back({215, 165, 315, 265});
         // Clear of the balloon, so it adds nothing; the two overlapping objects account for 50 +
         // 10.
         s->objects.push_back({300, 10, 310, 20});
       },
       50 + 10 + 10},
  };
  for (const Case& c : cases) {
    PopupPlacementScene scene = Scene();
    if (c.setup != nullptr) c.setup(&scene);
    // Passing the rejected value as the best so far keeps scoring from stopping early, so the full
    // sum is compared.
    EXPECT_EQ(ScorePopupPlacement(scene, c.balloon, kPlacementRejected), kLowest + c.score)
        << c.what;
  }
}

TEST(PopupPlacement, OutsideTheShrunkViewIsRejectedAndScoringStopsAtTheBest) {
  const PopupPlacementScene scene = Scene();
  // Both balloons still overlap the visible area, but not the view shrunk by 10 on each side: one
  // ends at x = 5, before 10, and the other starts at 395, after 390.
  EXPECT_EQ(ScorePopupPlacement(scene, {-50, 0, 5, 40}, kPlacementRejected), kPlacementRejected);
  EXPECT_EQ(ScorePopupPlacement(scene, {395, 0, 420, 40}, kPlacementRejected), kPlacementRejected);
  // Half outside costs 5000 at once: a best of 100 is reached there.
  const int32_t s = ScorePopupPlacement(scene, {0, 20, 20, 40}, kLowest + 100);
  EXPECT_GE(s, kLowest + 100);
  // The complete score would be 5000 + 1, so a smaller result shows that the centre term was never
  // added.
  EXPECT_LT(s, kLowest + 5001);
}

TEST(PopupTextSize, StepsAndLimits) {
  EXPECT_EQ(LargerPopupTextSize(12), 14);
  EXPECT_EQ(LargerPopupTextSize(60), 72);
  EXPECT_EQ(LargerPopupTextSize(65), 72);
  EXPECT_EQ(LargerPopupTextSize(72), 72);
  EXPECT_EQ(SmallerPopupTextSize(12), 10);
  EXPECT_EQ(SmallerPopupTextSize(10), 9) << "8 is raised to 9";
  EXPECT_EQ(SmallerPopupTextSize(9), 9);
  // Half the remaining way, the last step exact.
  EXPECT_EQ(NextPopupTextSize(12, 20), 16);
  EXPECT_EQ(NextPopupTextSize(16, 20), 18);
  // Half of the remaining 1 would round down to 0 and the size would never arrive, so the last
  // step goes straight to the target.
  EXPECT_EQ(NextPopupTextSize(19, 20), 20);
  EXPECT_EQ(NextPopupTextSize(20, 12), 16);
  EXPECT_EQ(NextPopupTextSize(13, 12), 12);
}

// Kept at namespace scope because the clock is installed as a plain function pointer, which cannot
// carry state.
int64_t g_nowMs = 0;
int64_t FakeNow() {
  return g_nowMs;
}

class PopupFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nowMs = 1000;
    fakes::UseClock(2, 1000, &FakeNow);
  }
};

TEST_F(PopupFadeTest, APressElsewhereFadesSlowlyOverTenSteps) {
  PopupFade f;
  f.StartSlowFade();
  ASSERT_TRUE(f.Fading());
  EXPECT_EQ(f.Step(), 0) << "not due yet";
  int steps = 0;
  int32_t r = 0;
  while ((r = [&] {
           // One millisecond short of the 300 ms interval must do nothing; the next millisecond
           // makes the step due.
           g_nowMs += 299;
           const int32_t early = f.Step();
           EXPECT_EQ(early, 0);
           g_nowMs += 1;
           return f.Step();
         }()) == 1) {
    ++steps;
    EXPECT_FLOAT_EQ(f.opacity, (10 - steps) / 10.0f);
  }
  EXPECT_EQ(r, 2);
  // Nine steps return 1 and bring the opacity from 0.9 down to 0.1. The tenth ends the loop with
  // 2, so ten intervals pass in all.
  EXPECT_EQ(steps, 9);
  EXPECT_EQ(g_nowMs, 1000 + 10 * 300);
}

TEST_F(PopupFadeTest, ClosingIsFastUnlessAlreadyFadingAndAPressCancelsTheSlowFade) {
  PopupFade f;
  f.StartClosing();
  // A closing fade steps every 50 ms, against 300 ms for the slow one.
  g_nowMs += 50;
  EXPECT_EQ(f.Step(), 1);
  EXPECT_FLOAT_EQ(f.opacity, 0.9f);

  PopupFade slow;
  slow.StartSlowFade();
  g_nowMs += 300;
  EXPECT_EQ(slow.Step(), 1);
  slow.StartClosing();
  EXPECT_EQ(slow.counter, 9) << "a running fade keeps its counter";
  slow.Cancel();
  EXPECT_FALSE(slow.Fading());
  EXPECT_FLOAT_EQ(slow.opacity, 1.0f);
  // Far more than one interval passes, so a fade that was still running would step here.
  g_nowMs += 1000;
  EXPECT_EQ(slow.Step(), 0);
}

}  // namespace
}  // namespace vel
