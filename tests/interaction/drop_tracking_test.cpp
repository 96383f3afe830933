// Drop tracking: it starts only from an idle pointer (a hover tracker or an
// earlier drop tracking gives way), tests points inside the visible
// rectangle only, and ending it leaves the pointer idle.
#include "interaction/drop_tracking.h"

#include <gtest/gtest.h>

#include "fakes/engine_fixture.h"
#include "interaction/pointer_state.h"
#include "support/test_workspace.h"

namespace vel::testing {
namespace {

class DropTrackingTest : public fakes::EngineFixture {
 protected:
  void SetUp() override {
    fakes::EngineFixture::SetUp();
    TestMachine().Reset(sketch);
    sketch->visibleRect = ShortRect{0, 0, 400, 300};
  }
  void TearDown() override {
    EndDropTracking();
    TestMachine().Reset(sketch);
    fakes::EngineFixture::TearDown();
  }
};

TEST_F(DropTrackingTest, StartsOnlyFromAnIdlePointerOrAnEarlierTracking) {
  struct Case {
    const char* name;
    PointerStateId state;
    bool starts;
  };
  const Case cases[] = {
      {"idle", PointerStateId::Idle, true},
      {"an earlier drop", PointerStateId::DropTracking, true},
      {"dragging objects", PointerStateId::DraggingObjects, false},
      {"a construction", PointerStateId::Constructing, false},
      {"a rubber band", PointerStateId::Marquee, false},
  };
  for (const Case& c : cases) {
    TestMachine().SetPointerState(c.state);
    EXPECT_EQ(BeginDropTracking(TestMachine(), sketch), c.starts) << c.name;
    EXPECT_EQ(TestMachine().State(), c.starts ? PointerStateId::DropTracking : c.state) << c.name;
    EXPECT_EQ(DropTrackingRunning(), c.starts) << c.name;
    EXPECT_EQ(DropTrackingSketch(), c.starts ? sketch : nullptr) << c.name;
    EndDropTracking();
    TestMachine().SetPointerState(PointerStateId::Idle);
  }
  EXPECT_FALSE(BeginDropTracking(TestMachine(), nullptr));
}

TEST_F(DropTrackingTest, EndingLeavesThePointerIdleAndForgetsTheSketch) {
  ASSERT_TRUE(BeginDropTracking(TestMachine(), sketch));
  TestMachine().SetCursorKind(kCursorOverObject);
  EXPECT_EQ(DropTrackingHitTest(ScreenPoint{10, 10}, true), nullptr);  // no picture there
  EndDropTracking();
  EXPECT_EQ(TestMachine().State(), PointerStateId::Idle);
  EXPECT_EQ(TestMachine().CursorKind(), kCursorArrow);
  EXPECT_FALSE(DropTrackingRunning());
  EXPECT_EQ(DropHighlight(), nullptr);
  // Without tracking a hit test finds nothing.
  EXPECT_EQ(DropTrackingHitTest(ScreenPoint{10, 10}, true), nullptr);
  // Ending what does not run leaves another interaction alone.
  TestMachine().SetPointerState(PointerStateId::DraggingObjects);
  EndDropTracking();
  EXPECT_EQ(TestMachine().State(), PointerStateId::DraggingObjects);
}

}  // namespace
}  // namespace vel::testing
