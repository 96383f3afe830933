// The flash of a fresh mark: it appears over the marked objects in the
// view, steps with the frame tick, goes, and leaves the sketch and its
// picture as they were.
#include "view/mark_flash.h"

#include <gtest/gtest.h>

#include <QThread>
#include <vector>

#include "constructions/mark_slot_ops.h"
#include "engine/overlays.h"
#include "engine/services/notices.h"
#include "view/view_updates.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

class MarkFlashTest : public ViewScene {
 protected:
  void SetUp() override {
    ViewScene::SetUp();
    saved = GetMarkSlotListeners();
    InstallMarkFlash();
  }
  void TearDown() override {
    UninstallMarkFlash();
    SetMarkSlotListeners(saved);
    ViewScene::TearDown();
  }
  // Frame ticks until the flash is gone (at most two seconds); the frames
  // seen on the way.
  std::vector<int32_t> RunOut() {
    std::vector<int32_t> frames;
    for (int i = 0; i < 200 && MarkFlashRunning(); ++i) {
      RunFrameTickSubscribers(sketch);
      if (MarkFlashRunning() && (frames.empty() || frames.back() != MarkFlashFrame())) {
        frames.push_back(MarkFlashFrame());
      }
      QThread::msleep(10);
    }
    return frames;
  }
  // What the objects are: positions, flags, states.
  std::vector<double> Snapshot() {
    std::vector<double> out;
    for (GObj* obj : sketch->objects) {
      if (obj == nullptr) continue;
      out.insert(out.end(),
                 {static_cast<double>(obj->hidden), static_cast<double>(obj->defined),
                  static_cast<double>(obj->displayFlags), static_cast<double>(obj->objectFlags)});
      if (obj->classIndex == kClassPoint) {
        out.push_back(AsPoint(obj)->x);
        out.push_back(AsPoint(obj)->y);
      }
    }
    return out;
  }
  MarkSlotListeners saved;
};

TEST_F(MarkFlashTest, MarkingTheCentreFlashesAroundItAndGoesAgain) {
  BuildTriangle();
  OpenView();
  RequestViewUpdate(true);
  const QImage before = view->OffscreenBuffer();
  SetMark(kSlotCentre, a, nullptr, true);
  const std::vector<double> objects = Snapshot();
  ASSERT_TRUE(MarkFlashRunning());
  EXPECT_EQ(MarkFlashSketch(), sketch);
  EXPECT_EQ(MarkFlashFrame(), 1);
  const ShortRect area = MarkFlashArea();
  EXPECT_LE(area.left, a->screenRect.left - 20);
  EXPECT_GE(area.right, a->screenRect.right + 20);
  RequestViewUpdate(true);
  EXPECT_NE(view->OffscreenBuffer(), before);
  const std::vector<int32_t> frames = RunOut();
  EXPECT_FALSE(MarkFlashRunning());
  EXPECT_EQ(frames.back(), 10);
  EXPECT_GE(frames.size(), 5u);  // frames may be skipped by a slow tick, never reordered
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i], frames[i - 1]);
  RequestViewUpdate(true);
  EXPECT_EQ(view->OffscreenBuffer(), before);
  EXPECT_EQ(Snapshot(), objects);
  EXPECT_EQ(PaintOverlayList(), nullptr);
}

TEST_F(MarkFlashTest, TheAngleOfThreePointsFlashesAnArcAtTheVertex) {
  BuildTriangle();
  OpenView();
  RequestViewUpdate(true);
  const QImage before = view->OffscreenBuffer();
  SetMark(kSlotArmB, c, nullptr, false);
  SetMark(kSlotVertex, a, nullptr, false);
  SetMark(kSlotArmA, b, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  // The arc's radius: the distance to the third point (b, 201 pixels away).
  const ShortRect area = MarkFlashArea();
  EXPECT_LE(area.left, a->screenRect.left - 201);
  EXPECT_GE(area.right, a->screenRect.right + 201);
  while (MarkFlashRunning() && MarkFlashFrame() < 5) {
    RunFrameTickSubscribers(sketch);
    QThread::msleep(10);
  }
  RequestViewUpdate(true);
  EXPECT_NE(view->OffscreenBuffer(), before);
  RunOut();
  RequestViewUpdate(true);
  EXPECT_EQ(view->OffscreenBuffer(), before);
}

TEST_F(MarkFlashTest, AnObjectLeavingEndsItsFlashAndHiddenObjectsShowNothing) {
  BuildTriangle();
  OpenView();
  SetMark(kSlotCentre, a, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  NotifyObjectGone(a);
  EXPECT_FALSE(MarkFlashRunning());
  EXPECT_EQ(PaintOverlayList(), nullptr);
  b->hidden = 1;
  SetMark(kSlotCentre, b, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  EXPECT_TRUE(MarkFlashArea().IsEmpty());
  RunOut();
  EXPECT_FALSE(MarkFlashRunning());
}

}  // namespace
}  // namespace vel::testing
