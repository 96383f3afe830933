// Animation in the program as a user runs it: a point put on the sample's
// circle from the Construct menu, animated from the Display menu, rides
// the circle once around on the program's own frame ticks, and Stop ends
// it where it is.
#include <cmath>

#include "constructions/circle.h"
#include "constructions/point.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/motion_list.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr double kMotionPi = 3.14159265358979323846;

class MotionScenario : public ProgramFixture {
 protected:
  GObj* SampleCircle() {
    for (GObj* o : Objects(ActiveSketch())) {
      if (RowOf(*o) == ConstraintRow::CircleCenterPoint) return o;
    }
    return nullptr;
  }
  int Running() { return CountRunningMotions(*ActiveSketch()); }
  // The circle alone selected by a click on its rim, at the first angle
  // where nothing else lies.
  bool SelectCircleByClick(GObj* circle) {
    const Circle* c = AsCircle(circle);
    for (int step = 0; step < 16; ++step) {
      const double angle = (step * 2 + 1) * kMotionPi / 16;
      Click(QPoint(5, 5));
      Click(ClientOf(c->cx + c->radius * std::cos(angle), c->cy + c->radius * std::sin(angle)));
      if (ActiveSketch()->selectionHead == circle->self &&
          ObjectOf(circle->nextSelected) == nullptr) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(MotionScenario, AnimateMovesAPointOnACircleOnceAroundAndStopEndsIt) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* circle = SampleCircle();
  ASSERT_NE(circle, nullptr);
  ASSERT_TRUE(SelectCircleByClick(circle));
  ASSERT_TRUE(Command(0));  // Construct ▸ 对象上的点, its text naming the circle
  const std::vector<GObj*> riders =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::PointOnPath));
  ASSERT_EQ(riders.size(), 1u);
  GObj* point = riders[0];
  ASSERT_EQ(ActiveSketch()->selectionHead, point->self) << "the new point is selected";
  const double cx = AsCircle(circle)->cx;
  const double cy = AsCircle(circle)->cy;
  const double radius = AsCircle(circle)->radius;
  const double startX = AsPoint(point)->x;
  const double startY = AsPoint(point)->y;

  ASSERT_TRUE(Command(28));  // Display ▸ 动画, its text naming the point
  ASSERT_EQ(Running(), 1);
  // Faster, so that once around takes a few seconds on the big circle.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Menu({"显示", "加速"}));

  // The program's frame ticks move it: sampled until it has turned once.
  double farthest = 0.0;
  double turned = 0.0;
  double lastAngle = std::atan2(startY - cy, startX - cx);
  for (int i = 0; i < 2000 && turned < 2 * kMotionPi - 0.2; ++i) {
    Settle(15);
    const double dx = AsPoint(point)->x - cx;
    const double dy = AsPoint(point)->y - cy;
    ASSERT_NEAR(std::hypot(dx, dy), radius, 1e-6) << "sample " << i;
    farthest =
        std::max(farthest, std::hypot(AsPoint(point)->x - startX, AsPoint(point)->y - startY));
    const double angle = std::atan2(dy, dx);
    double delta = angle - lastAngle;
    if (delta > kMotionPi) delta -= 2 * kMotionPi;
    if (delta < -kMotionPi) delta += 2 * kMotionPi;
    turned += std::fabs(delta);
    lastAngle = angle;
  }
  EXPECT_NEAR(farthest, 2 * radius, 2.0) << "it passed the far side";
  EXPECT_GE(turned, 2 * kMotionPi - 0.2);

  // The Stop row ends it; the point stays where it stopped.
  ASSERT_TRUE(Menu({"显示", "停止动画"}));
  EXPECT_EQ(Running(), 0);
  const double stoppedX = AsPoint(point)->x;
  const double stoppedY = AsPoint(point)->y;
  Settle(200);
  EXPECT_EQ(AsPoint(point)->x, stoppedX);
  EXPECT_EQ(AsPoint(point)->y, stoppedY);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
