#include <gtest/gtest.h>

#include <QTest>

#include "engine/runtime/timers.h"
#include "engine/sketch/frame_timer.h"
#include "view/timer_pump.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

using ViewTimer = ViewScene;

// The frame timer of a sketch runs from the event loop and its tick
// repaints what moved.
TEST_F(ViewTimer, FrameTicksRunFromTheEventLoopAndRepaint) {
  BuildTriangle();
  GObj* moved = FreePoint(330, 250);
  OpenView();
  Screen();
  MovePoint(moved, 360, 200, true);
  const uint32_t ticks = FrameTickCount();
  const int repaints = view->RepaintCount();
  SketchStartFrameTimer(sketch);
  TimerPump::Instance().Kick();
  EXPECT_TRUE(TimerPump::Instance().Armed());
  for (int i = 0; i < 500 && FrameTickCount() == ticks; ++i) QTest::qWait(10);
  StopTimer(&sketch->frameTimer);
  EXPECT_GT(FrameTickCount(), ticks);
  EXPECT_GT(view->RepaintCount(), repaints);
  EXPECT_TRUE(InkNear(view->OffscreenBuffer(), 360, 200, Background()));
}

}  // namespace
}  // namespace vel::testing
