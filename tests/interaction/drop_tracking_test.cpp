// Drop tracking: it starts only from an idle pointer (a hover tracker or an
// earlier drop tracking gives way), tests points inside the visible
// rectangle only, and ending it leaves the pointer idle.
#include "interaction/drop_tracking.h"

#include <gtest/gtest.h>

#include "fakes/engine_fixture.h"
#include "interaction/pointer_state.h"

namespace vel::testing {
namespace {

class DropTrackingTest : public fakes::EngineFixture {
 protected:
  void SetUp() override {
    fakes::EngineFixture::SetUp();
    ThePointerMachine().Reset(sketch);
    sketch->visibleRect = ShortRect{0, 0, 400, 300};
  }
  void TearDown() override {
    EndDropTracking();
    ThePointerMachine().Reset(sketch);
    fakes::EngineFixture::TearDown();
  }
};

TEST_F(DropTrackingTest, StartsOnlyFromAnIdlePointerOrAnEarlierTracking) {
  struct Case {
    const char* name;
    int32_t state;
    bool starts;
  };
  const Case cases[] = {
      {"idle", kPointerIdle, true},
      {"an earlier drop", kPointerDropTracking, true},
      {"dragging objects", kPointerDragging, false},
      {"a construction", kPointerConstructing, false},
      {"a rubber band", kPointerMarquee, false},
  };
  for (const Case& c : cases) {
    ThePointerMachine().SetPointerState(c.state);
    EXPECT_EQ(BeginDropTracking(sketch), c.starts) << c.name;
    EXPECT_EQ(ThePointerMachine().State(), c.starts ? kPointerDropTracking : c.state) << c.name;
    EXPECT_EQ(DropTrackingRunning(), c.starts) << c.name;
    EXPECT_EQ(DropTrackingSketch(), c.starts ? sketch : nullptr) << c.name;
    EndDropTracking();
    ThePointerMachine().SetPointerState(kPointerIdle);
  }
  EXPECT_FALSE(BeginDropTracking(nullptr));
}

TEST_F(DropTrackingTest, EndingLeavesThePointerIdleAndForgetsTheSketch) {
  ASSERT_TRUE(BeginDropTracking(sketch));
  ThePointerMachine().SetCursorKind(kCursorOverObject);
  EXPECT_EQ(DropTrackingHitTest(ScreenPoint{10, 10}, true), nullptr);  // no picture there
  EndDropTracking();
  EXPECT_EQ(ThePointerMachine().State(), kPointerIdle);
  EXPECT_EQ(ThePointerMachine().CursorKind(), kCursorArrow);
  EXPECT_FALSE(DropTrackingRunning());
  EXPECT_EQ(DropHighlight(), nullptr);
  // Without tracking a hit test finds nothing.
  EXPECT_EQ(DropTrackingHitTest(ScreenPoint{10, 10}, true), nullptr);
  // Ending what does not run leaves another interaction alone.
  ThePointerMachine().SetPointerState(kPointerDragging);
  EndDropTracking();
  EXPECT_EQ(ThePointerMachine().State(), kPointerDragging);
}

}  // namespace
}  // namespace vel::testing
