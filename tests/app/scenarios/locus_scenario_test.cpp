// The Construct menu's Locus item in the program as a user runs it: on the
// triangle sample, a point put on the sample's circle drives the midpoint
// of its segment to a vertex (each made from the Construct menu), and the
// item traces that midpoint's path, which shows in the view; the locus
// sample opens with its locus drawn.
#include <QImage>
#include <algorithm>
#include <cmath>

#include "constructions/circle.h"
#include "constructions/locus.h"
#include "constructions/point.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr double kLocusPi = 3.14159265358979323846;

class LocusMenu : public ProgramFixture {
 protected:
  GObj* OnlyOfRow(int32_t row) {
    const std::vector<GObj*> found = ObjectsOfRow(ActiveSketch(), row);
    return found.size() == 1 ? found[0] : nullptr;
  }
  bool SelectedAlone(GObj* obj) {
    return ActiveSketch()->selectionHead == obj->self && ObjectOf(obj->nextSelected) == nullptr;
  }
  // The circle alone selected by a click on its rim where nothing else is.
  bool SelectCircleOnly(GObj* circle) {
    const Circle* c = AsCircle(circle);
    for (int step = 0; step < 16; ++step) {
      const double angle = (step * 2 + 1) * kLocusPi / 16;
      Click(QPoint(5, 5));
      Click(ClientOf(c->cx + c->radius * std::cos(angle), c->cy + c->radius * std::sin(angle)));
      if (SelectedAlone(circle)) return true;
    }
    return false;
  }
  // How many of the 3 × 3 pixels about the sketch point differ.
  int ChangedAround(const QImage& before, const QImage& after, double x, double y) const {
    const QPoint at = ClientOf(x, y);
    int changed = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const QPoint p = at + QPoint(dx, dy);
        if (after.pixelColor(p) != before.pixelColor(p)) ++changed;
      }
    }
    return changed;
  }
};

TEST_F(LocusMenu, TracesAMidpointDrivenRoundTheCircle) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  GObj* circle = OnlyOfRow(ToIndex(ConstraintRow::CircleCenterPoint));
  ASSERT_NE(circle, nullptr);
  GObj* apex = vertices[2];

  ASSERT_TRUE(SelectCircleOnly(circle));
  ASSERT_TRUE(Command(0));  // Construct ▸ 对象上的点, its text naming the circle
  GObj* rider = OnlyOfRow(ToIndex(ConstraintRow::PointOnPath));
  ASSERT_NE(rider, nullptr);
  // The new point lands anywhere on the circle: it is dragged to where the
  // midpoint made below stands clear of the sample's points and of the
  // place the locus is looked for, so that a click picks it.
  const Circle* c = AsCircle(circle);
  const Point* top = AsPoint(apex);
  const double farLeftX = (c->cx - c->radius + top->x) / 2;
  const double farLeftY = (c->cy + top->y) / 2;
  double bestAngle = 0;
  double bestClearance = -1;
  for (int step = 0; step < 32; ++step) {
    const double angle = step * 2 * kLocusPi / 32;
    const double x = (c->cx + c->radius * std::cos(angle) + top->x) / 2;
    const double y = (c->cy + c->radius * std::sin(angle) + top->y) / 2;
    double clearance = std::hypot(x - farLeftX, y - farLeftY);
    for (GObj* o : Objects(ActiveSketch())) {
      if (o != rider && ClassOf(o) == ObjectClass::Point) {
        clearance = std::min(clearance, std::hypot(x - AsPoint(o)->x, y - AsPoint(o)->y));
      }
    }
    if (clearance > bestClearance) {
      bestClearance = clearance;
      bestAngle = angle;
    }
  }
  Click(QPoint(5, 5));
  Drag(ClientOf(rider),
       ClientOf(c->cx + c->radius * std::cos(bestAngle), c->cy + c->radius * std::sin(bestAngle)));
  ASSERT_LT(std::hypot(AsPoint(rider)->x - (c->cx + c->radius * std::cos(bestAngle)),
                       AsPoint(rider)->y - (c->cy + c->radius * std::sin(bestAngle))),
            2.0);
  Click(QPoint(5, 5));
  Click(ClientOf(rider));
  Click(ClientOf(apex), Qt::ShiftModifier);
  const size_t sidesBefore = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment)).size();
  ASSERT_TRUE(Menu({"构造", "线段"}));
  const std::vector<GObj*> sides = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment));
  ASSERT_EQ(sides.size(), sidesBefore + 1);
  GObj* side = sides.back();
  ASSERT_TRUE(SelectedAlone(side)) << "the new segment is selected";
  const size_t midpointsBefore =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint)).size();
  ASSERT_TRUE(Menu({"构造", "中点"}));
  const std::vector<GObj*> midpoints =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(midpoints.size(), midpointsBefore + 1);
  GObj* traced = midpoints.back();
  ASSERT_EQ(ParentOf(traced, 0), side);
  ASSERT_NE(traced->defined, 0);

  // Where the midpoint passes while the rider is at the circle's far left:
  // away from every object of the sample.
  const double onLocusX = farLeftX;
  const double onLocusY = farLeftY;
  Click(QPoint(5, 5));
  const QImage before = ViewImage();

  Click(ClientOf(rider));
  Click(ClientOf(traced), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"构造", "轨迹"}));
  GObj* locus = ObjectOf(ActiveSketch()->selectionHead);
  ASSERT_NE(locus, nullptr);
  EXPECT_EQ(locus->row, ToIndex(ConstraintRow::Locus));
  EXPECT_NE(locus->defined, 0);
  // Drawn in its own colour once it is no longer selected.
  Click(QPoint(5, 5));
  const QImage after = ViewImage();
  EXPECT_GT(ChangedAround(before, after, onLocusX, onLocusY), 0);
  // Outside the locus' circle nothing changed.
  EXPECT_EQ(ChangedAround(before, after, onLocusX - 60, onLocusY), 0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(LocusMenu, TheLocusSampleOpensWithItsLocusDrawn) {
  ASSERT_NE(Open(SamplePath(QStringLiteral("locus.vel"))), nullptr);
  GObj* locus = OnlyOfRow(ToIndex(ConstraintRow::Locus));
  const std::vector<GObj*> free = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_NE(locus, nullptr);
  ASSERT_EQ(free.size(), 3u);
  EXPECT_NE(locus->defined, 0);
  const QImage shown = ViewImage();
  // The locus is the circle of half the radius about the midpoint of the
  // centre and the apex: its point opposite the apex is drawn.
  const double cx = AsPoint(free[0])->x;
  const double cy = AsPoint(free[0])->y;
  const double tx = AsPoint(free[1])->x;
  const double ty = AsPoint(free[1])->y;
  const double ax = AsPoint(free[2])->x;
  const double ay = AsPoint(free[2])->y;
  const double radius = std::hypot(tx - cx, ty - cy) / 2;
  const double away = std::hypot(cx - ax, cy - ay);
  const double x = (cx + ax) / 2 + radius * (cx - ax) / away;
  const double y = (cy + ay) / 2 + radius * (cy - ay) / away;
  const QColor background = shown.pixelColor(QPoint(5, 5));
  int drawn = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (shown.pixelColor(ClientOf(x, y) + QPoint(dx, dy)) != background) ++drawn;
    }
  }
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
