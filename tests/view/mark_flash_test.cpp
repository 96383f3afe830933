// The flash of a fresh mark: it appears over the marked objects in the
// view, steps with the frame tick, goes, and leaves the sketch and its
// picture as they were.
#include "view/mark_flash.h"

#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <cmath>
#include <vector>

#include "constructions/angle_marker.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/straight.h"
#include "coord_system_builder.h"
#include "engine/base/object_class.h"
#include "engine/paint/overlays.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "view/view_updates.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

class MarkFlashTest : public ViewScene {
 protected:
  void SetUp() override {
    ViewScene::SetUp();
    InstallMarkFlash(ProgramModules());
  }
  void TearDown() override {
    UninstallMarkFlash(ProgramModules());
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
      if (ClassOf(obj) == ObjectClass::Point) {
        out.push_back(AsPoint(obj)->x);
        out.push_back(AsPoint(obj)->y);
      }
    }
    return out;
  }
  // Frame ticks until the flash shows its largest frame.
  void RunToPeak() {
    while (MarkFlashRunning() && MarkFlashFrame() < 5) {
      RunFrameTickSubscribers(sketch);
      QThread::msleep(10);
    }
  }
  // The pixels (in sketch units) where the view's picture differs.
  std::vector<QPoint> Changed(const QImage& before) {
    RequestViewUpdate(sketch, true);
    const QImage& now = view->OffscreenBuffer();
    std::vector<QPoint> out;
    for (int y = 0; y < now.height(); ++y) {
      for (int x = 0; x < now.width(); ++x) {
        if (now.pixel(x, y) != before.pixel(x, y)) {
          const ScreenPoint p = view->ToSketch(QPoint(x, y));
          out.emplace_back(p.x, p.y);
        }
      }
    }
    return out;
  }
};

double Distance(QPoint p, double x, double y) {
  return std::hypot(p.x() - x, p.y() - y);
}

TEST_F(MarkFlashTest, MarkingTheCentreFlashesAroundItAndGoesAgain) {
  BuildTriangle();
  OpenView();
  RequestViewUpdate(sketch, true);
  const QImage before = view->OffscreenBuffer();
  SetMark(*sketch, kSlotCentre, a, nullptr, true);
  const std::vector<double> objects = Snapshot();
  ASSERT_TRUE(MarkFlashRunning());
  EXPECT_EQ(MarkFlashSketch(), sketch);
  EXPECT_EQ(MarkFlashFrame(), 1);
  const ShortRect area = MarkFlashArea();
  EXPECT_LE(area.left, a->screenRect.left - 20);
  EXPECT_GE(area.right, a->screenRect.right + 20);
  RequestViewUpdate(sketch, true);
  EXPECT_NE(view->OffscreenBuffer(), before);
  const std::vector<int32_t> frames = RunOut();
  EXPECT_FALSE(MarkFlashRunning());
  EXPECT_EQ(frames.back(), 10);
  EXPECT_GE(frames.size(), 5u);  // frames may be skipped by a slow tick, never reordered
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i], frames[i - 1]);
  RequestViewUpdate(sketch, true);
  EXPECT_EQ(view->OffscreenBuffer(), before);
  EXPECT_EQ(Snapshot(), objects);
  EXPECT_EQ(PaintOverlayList(), nullptr);
}

TEST_F(MarkFlashTest, TheAngleOfThreePointsFlashesAnArcAtTheVertex) {
  BuildTriangle();
  OpenView();
  RequestViewUpdate(sketch, true);
  const QImage before = view->OffscreenBuffer();
  SetMark(*sketch, kSlotArmB, c, nullptr, false);
  SetMark(*sketch, kSlotVertex, a, nullptr, false);
  SetMark(*sketch, kSlotArmA, b, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  // The arc's radius: the distance to the third point (b, 201 pixels away).
  const ShortRect area = MarkFlashArea();
  EXPECT_LE(area.left, a->screenRect.left - 201);
  EXPECT_GE(area.right, a->screenRect.right + 201);
  while (MarkFlashRunning() && MarkFlashFrame() < 5) {
    RunFrameTickSubscribers(sketch);
    QThread::msleep(10);
  }
  RequestViewUpdate(sketch, true);
  EXPECT_NE(view->OffscreenBuffer(), before);
  RunOut();
  RequestViewUpdate(sketch, true);
  EXPECT_EQ(view->OffscreenBuffer(), before);
}

// The flash belongs to the sketch it is given: it paints over that
// sketch's view and repaints only there, not in another open sketch.
TEST_F(MarkFlashTest, AFlashShowsInItsOwnSketchBesideAnother) {
  BuildTriangle();
  OpenView();
  RequestViewUpdate(sketch, true);
  const QImage before = view->OffscreenBuffer();
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->dirty = ShortRect::Empty();
  GObj* const marked[1] = {a};
  ShowMarkFeedback(sketch, kSlotCentre, marked, 1);
  ASSERT_TRUE(MarkFlashRunning());
  EXPECT_EQ(MarkFlashSketch(), sketch);
  EXPECT_LE(MarkFlashArea().left, a->screenRect.left - 20);
  RequestViewUpdate(sketch, true);
  EXPECT_NE(view->OffscreenBuffer(), before);
  EXPECT_TRUE(other->dirty.IsEmpty());
  RunOut();
  EXPECT_FALSE(MarkFlashRunning());
  DestroySketch(other);
}

// Marking with announce flashes in the sketch that was marked, not in
// another open sketch.
TEST_F(MarkFlashTest, MarkingFlashesInTheMarkedSketchBesideAnother) {
  BuildTriangle();
  OpenView();
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  SetMark(*sketch, kSlotCentre, a, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  EXPECT_EQ(MarkFlashSketch(), sketch);
  RunOut();
  DestroySketch(other);
}

TEST_F(MarkFlashTest, AnObjectLeavingEndsItsFlashAndHiddenObjectsShowNothing) {
  BuildTriangle();
  OpenView();
  SetMark(*sketch, kSlotCentre, a, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  NotifyObjectGone(*sketch, a);
  EXPECT_FALSE(MarkFlashRunning());
  EXPECT_EQ(PaintOverlayList(), nullptr);
  b->hidden = 1;
  SetMark(*sketch, kSlotCentre, b, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  EXPECT_TRUE(MarkFlashArea().IsEmpty());
  RunOut();
  EXPECT_FALSE(MarkFlashRunning());
}

// A marked angle marker flashes dashes along its own arc: every changed
// pixel lies on the arc's band at the vertex and within the marked angle,
// none on rings around the marker.
TEST_F(MarkFlashTest, AMarkedAngleMarkerFlashesAlongItsArc) {
  BuildTriangle();
  GObj* marker = Make(ConstraintRow::MarkMinorAngle, {b, a, c});
  ASSERT_NE(marker, nullptr);
  ASSERT_TRUE(marker->defined);
  OpenView();
  RequestViewUpdate(sketch, true);
  const QImage before = view->OffscreenBuffer();
  SetMark(*sketch, kSlotAngleMarker, marker, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  const double radius = AngleMarker::OuterRadius(marker);
  const ShortRect area = MarkFlashArea();
  EXPECT_LE(area.left, a->screenRect.left - static_cast<int>(radius));
  EXPECT_GE(area.right, a->screenRect.right + static_cast<int>(radius));
  RunToPeak();
  const std::vector<QPoint> changed = Changed(before);
  ASSERT_GT(changed.size(), 20u);
  // The arc runs from the direction of b to that of c, seen from a.
  const double from = std::atan2(80.0 - 60.0, 260.0 - 60.0);
  const double to = std::atan2(220.0 - 60.0, 150.0 - 60.0);
  int onArc = 0;
  for (const QPoint& p : changed) {
    const double d = Distance(p, 60, 60);
    EXPECT_LE(d, radius + 4) << p.x() << "," << p.y();
    // The outer dash of each ray ends on the arc; the inner one of a small
    // marker reaches past the vertex (to 24 pixels in from the arc).
    if (d < std::max(radius - 10, 24 - radius + 4)) continue;
    ++onArc;
    const double angle = std::atan2(p.y() - 60.0, p.x() - 60.0);
    const double pen = 3.0 / d + 0.05;  // half the dashes' width, as an angle
    EXPECT_GE(angle, from - pen) << p.x() << "," << p.y();
    EXPECT_LE(angle, to + pen) << p.x() << "," << p.y();
  }
  EXPECT_GT(onArc, 10);
  RunOut();
  RequestViewUpdate(sketch, true);
  EXPECT_EQ(view->OffscreenBuffer(), before);
}

// A marked mirror flashes rings at a third and two thirds of the stretch of
// it that the view shows, not of its screen rectangle (a line's reaches far
// beyond the view).
TEST_F(MarkFlashTest, AMarkedMirrorFlashesAlongTheStretchTheViewShows) {
  BuildTriangle();
  GObj* line = Make(ConstraintRow::Line, {a, b});
  ASSERT_NE(line, nullptr);
  OpenView();
  RequestViewUpdate(sketch, true);
  const QImage before = view->OffscreenBuffer();
  SetMark(*sketch, kSlotMirror, line, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  RunToPeak();
  const std::vector<QPoint> changed = Changed(before);
  ASSERT_FALSE(changed.empty());
  // The line y = 60 + (x - 60) / 10 crosses the view from x = 0 to 400.
  const ShortRect visible = sketch->visibleRect;
  auto onLine = [](double x) { return 60.0 + (x - 60.0) / 10.0; };
  const double x1 = visible.left + (visible.right - visible.left) / 3.0;
  const double x2 = visible.left + 2.0 * (visible.right - visible.left) / 3.0;
  bool nearFirst = false;
  bool nearSecond = false;
  for (const QPoint& p : changed) {
    // Rings about the two points: at most 4 x 5 pixels away each way.
    const bool first = std::abs(p.x() - x1) <= 24 && std::abs(p.y() - onLine(x1)) <= 24;
    const bool second = std::abs(p.x() - x2) <= 24 && std::abs(p.y() - onLine(x2)) <= 24;
    EXPECT_TRUE(first || second) << p.x() << "," << p.y();
    nearFirst = nearFirst || first;
    nearSecond = nearSecond || second;
  }
  EXPECT_TRUE(nearFirst);
  EXPECT_TRUE(nearSecond);
  RunOut();
}

// A marked coordinate system flashes boxes about its origin, out to a unit
// each way, not about its screen rectangle (the whole plane).
TEST_F(MarkFlashTest, AMarkedCoordinateSystemFlashesAboutItsOrigin) {
  const BuiltSystem built = BuildUnitPointSystem(*sketch, 200, 150, 40, 40, kGridSquare);
  ASSERT_NE(built.system, nullptr);
  OpenView();
  RequestViewUpdate(sketch, true);
  const QImage before = view->OffscreenBuffer();
  SetMark(*sketch, kSlotCoordSystem, built.system, nullptr, true);
  ASSERT_TRUE(MarkFlashRunning());
  const ShortRect area = MarkFlashArea();
  EXPECT_EQ(area, (ShortRect{160, 110, 240, 190}));
  RunToPeak();
  const std::vector<QPoint> changed = Changed(before);
  ASSERT_FALSE(changed.empty());
  for (const QPoint& p : changed) {
    EXPECT_LE(std::abs(p.x() - 200), 42) << p.x() << "," << p.y();
    EXPECT_LE(std::abs(p.y() - 150), 42) << p.x() << "," << p.y();
  }
  RunOut();
  RequestViewUpdate(sketch, true);
  EXPECT_EQ(view->OffscreenBuffer(), before);
}

}  // namespace
}  // namespace vel::testing
