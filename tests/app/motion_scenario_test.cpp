// Animation in the shell on the offscreen platform: the Display menu's
// Animate row moves a point on a circle once around in the frame ticks of
// a hand-moved clock, and Stop ends it.
#include <cmath>

#include "app/census_wiring.h"
#include "app/motion_wiring.h"
#include "commands/command_table.h"
#include "engine/gobj_create.h"
#include "engine/path_class.h"
#include "engine/selection.h"
#include "engine/sketch_heap.h"
#include "free_objects.h"
#include "interaction/motion_list.h"
#include "interaction/motion_module.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kAnimateRecord = 28;
constexpr int32_t kStopRecord = 72;

class MotionScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallMotionWiring();
    InstallCensusWiring();
  }
  void TearDown() override {
    // Closing the document ends what still runs; then the motions go.
    ShellFixture::TearDown();
    UninstallCensusWiring();
    UninstallMotions();
  }
  // The pending command refresh is flushed first, so the item runs against the selection or motion
  // the test has just set up. The result is whether the record ran.
  bool RunMenuItem(int32_t record) {
    FlushCommandRefresh();
    return window->RunCommandRecord(record);
  }

  static GObj* FreePointAt(double x, double y) {
    GObj* obj = fakes::CreateFreeObject(kClassPoint, 4);
    if (obj == nullptr) return nullptr;
    AsPoint(obj)->x = x;
    AsPoint(obj)->y = y;
    GObj::Recompute(obj, nullptr, false);
    return obj;
  }
  static GObj* Make(int32_t row, std::initializer_list<GObj*> parents, HeapHandle params = 0) {
    HeapHandle block = 0;
    // Parents go in as their self handles, in list order. The block handle starts at 0 and is
    // passed by address for the append to fill.
    for (GObj* p : parents) SketchHeap::AppendPointer(&block, static_cast<uint32_t>(p->self));
    GObj* obj = CreateObjectWithDefaults(row, block, 0, nullptr, params, true, false, nullptr);
    if (obj != nullptr) GObj::Recompute(obj, nullptr, false);
    return obj;
  }
  // The circle's own path class turns the angle into four 32-bit words, which are copied unchanged
  // into a counted heap block, the form Make passes on as creation parameters.
  static HeapHandle AngleParams(GObj* circle, double angle) {
    uint32_t pair[4] = {};
    PathClassOf(circle)->EncodeParameter(circle, angle, pair);
    HeapHandle h = 0;
    SketchHeap::AllocCounted(4, &h, 4);
    uint32_t count = 0;
    uint32_t* items = SketchHeap::GetBlockData(h, &count);
    for (int i = 0; i < 4; ++i) items[i] = pair[i];
    return h;
  }
};

TEST_F(MotionScenario, AnimateMovesAPointOnACircleOnceAroundAndStopEndsIt) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  // Points at x 300 and 350 give a radius of 50, which the loop's distance and angle checks rely
  // on.
  GObj* circle = Make(kRowCircleCenterPoint, {FreePointAt(300, 300), FreePointAt(350, 300)});
  ASSERT_NE(circle, nullptr);
  GObj* point = Make(kRowPointOnPath, {circle}, AngleParams(circle, 0.0));
  ASSERT_NE(point, nullptr);
  ASSERT_EQ(point->defined, 1);
  const double startX = AsPoint(point)->x;
  const double startY = AsPoint(point)->y;
  ClearSelection();
  SelectObject(point);
  FrameTick();

  ASSERT_TRUE(RunMenuItem(kAnimateRecord));
  // Running a command or a tick may change the current sketch, so it is set again before objects
  // are read. Passing nullptr keeps the sketch saved in previous intact for the end.
  SetCurrentSketch(sketch, nullptr);
  ASSERT_EQ(CountRunningMotions(), 1);

  // 3 speed units of 1.188 pixels per tick along 100 pi pixels.
  const double step = 3.0 * 1.188;
  // 314.16 / 3.564 is 88.15, so 88 ticks cover 313.63 pixels and stop about half a pixel short of
  // a full turn, well within one step.
  const int ticks = static_cast<int>(std::round(2.0 * 3.1415926535898 * 50.0 / step));
  double farthest = 0.0;
  double turned = 0.0;
  // Matches the angle 0 the point was created with, so the first delta is one real step.
  double lastAngle = 0.0;
  for (int i = 0; i < ticks; ++i) {
    FrameTick();
    SetCurrentSketch(sketch, nullptr);
    const double dx = AsPoint(point)->x - 300.0;
    const double dy = AsPoint(point)->y - 300.0;
    ASSERT_NEAR(std::hypot(dx, dy), 50.0, 1e-6) << "tick " << i;
    farthest =
        std::max(farthest, std::hypot(AsPoint(point)->x - startX, AsPoint(point)->y - startY));
    const double angle = std::atan2(dy, dx);
    double delta = angle - lastAngle;
    // atan2 jumps at half a turn: going from 3.12 to -3.09 gives -6.21, and adding a full turn
    // restores the true step of about 0.07.
    if (delta > 3.1415926535898) delta -= 2 * 3.1415926535898;
    if (delta < -3.1415926535898) delta += 2 * 3.1415926535898;
    // Absolute steps make the sum independent of the direction of travel.
    turned += std::fabs(delta);
    lastAngle = angle;
  }
  EXPECT_NEAR(farthest, 100.0, 1.0);  // it passed the far side
  EXPECT_NEAR(turned, 2 * 3.1415926535898, 0.1);
  EXPECT_LT(std::hypot(AsPoint(point)->x - startX, AsPoint(point)->y - startY), step);

  // The Stop row is enabled while the motion runs.
  ASSERT_TRUE(RunMenuItem(kStopRecord));
  SetCurrentSketch(sketch, nullptr);
  EXPECT_EQ(CountRunningMotions(), 0);
  const double stoppedX = AsPoint(point)->x;
  FrameTick();
  SetCurrentSketch(sketch, nullptr);
  EXPECT_EQ(AsPoint(point)->x, stoppedX);
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
