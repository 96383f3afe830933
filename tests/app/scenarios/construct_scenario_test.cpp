// The Construct menu in the program as main wires it: the triangle
// sample's perpendicular bisectors, built from the menu, meet at one point,
// and still do after a vertex is dragged; Hide and its undo; Connect and
// Point On Object from the menu; the Interior item's two kinds for an arc.
// Objects are selected with the mouse, as a user selects them.
#include <QAction>
#include <QMenu>
#include <cmath>
#include <vector>

#include "commands/command_rows.h"
#include "constructions/arc.h"
#include "constructions/circle.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/geometry/line_geometry.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kConstructPointOnObjectRecord = 0;
constexpr int32_t kConstructIntersectionRecord = 2;
constexpr int32_t kConstructSegmentRecord = 3;
constexpr int32_t kConstructPerpendicularRecord = 5;
constexpr int32_t kConstructAngleBisectorRecord = 6;
constexpr int32_t kConstructInteriorRecord = 9;
constexpr int32_t kConstructHideRecord = 22;
constexpr int32_t kConstructArcThreePointsRecord = 116;

class ConstructMenu : public ProgramFixture {
 protected:
  // The client point a fraction t along a straight object's line.
  QPoint AlongStraight(GObj* straight, double t) const {
    const LineGeometry& line = AsStraight(straight)->line;
    return ClientOf(line.x0 + t * line.dx, line.y0 + t * line.dy);
  }
  // A click on empty paper, then each spot with Shift: the objects there
  // are the selection.
  void SelectAt(const std::vector<QPoint>& spots) {
    Click(QPoint(5, 5));
    bool first = true;
    for (const QPoint& at : spots) {
      Click(at, first ? Qt::NoModifier : Qt::ShiftModifier);
      first = false;
    }
  }
  std::vector<GObj*> Selected() const {
    std::vector<GObj*> out;
    const Sketch* sketch = ActiveSketch();
    for (GObj* at = sketch->At(sketch->selectionHead); at != nullptr;
         at = sketch->At(at->nextSelected)) {
      out.insert(out.begin(), at);
    }
    return out;
  }
  GObj* NewestSelected() const {
    const Sketch* sketch = ActiveSketch();
    return sketch->At(sketch->selectionHead);
  }
  // Clicks around a round object (centre, radius) until it alone is
  // selected, as a user tries along it; false when no spot selects it.
  bool SelectRound(GObj* obj, double cx, double cy, double radius) {
    for (int step = 0; step < 24; ++step) {
      const double angle = step * 2 * M_PI / 24 + 0.1;
      SelectAt({ClientOf(cx + radius * std::cos(angle), cy + radius * std::sin(angle))});
      if (Selected() == std::vector<GObj*>{obj}) return true;
    }
    return false;
  }
  // The Construct menu opened and its item of the command record.
  QAction* ConstructItem(int32_t record) {
    QAction* top = FindMenuAction({"构造"});
    if (top == nullptr || top->menu() == nullptr) return nullptr;
    const auto id = static_cast<uint32_t>(MenuIdOfCommandRow(GetCommandRow(record)));
    for (QAction* action : top->menu()->actions()) {
      if (action->data().toUInt() == id) return action;
    }
    return nullptr;
  }
  // The distance of a point from a straight object's line.
  static double Distance(const GObj* point, const GObj* straight) {
    const LineGeometry& line = AsStraight(straight)->line;
    const double px = AsPoint(point)->x - line.x0;
    const double py = AsPoint(point)->y - line.y0;
    return std::fabs(px * line.dy - py * line.dx) / std::hypot(line.dx, line.dy);
  }
  static double Between(const GObj* a, const GObj* b) {
    return std::hypot(AsPoint(a)->x - AsPoint(b)->x, AsPoint(a)->y - AsPoint(b)->y);
  }
};

TEST_F(ConstructMenu, PerpendicularBisectorsOfATriangleMeetAtOnePoint) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  const std::vector<GObj*> vertices = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Free));
  const std::vector<GObj*> midpoints = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(vertices.size(), 3u);
  ASSERT_EQ(midpoints.size(), 3u);

  // Each side's midpoint and the side: Perpendicular Line.
  std::vector<GObj*> bisectors;
  for (GObj* midpoint : midpoints) {
    GObj* side = ParentAt(*sketch, midpoint, 0);
    ASSERT_NE(side, nullptr);
    SelectAt({ClientOf(midpoint), AlongStraight(side, 0.3)});
    ASSERT_EQ(Selected(), (std::vector<GObj*>{midpoint, side}));
    ASSERT_TRUE(Command(kConstructPerpendicularRecord));
    GObj* made = NewestSelected();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->row, ToIndex(ConstraintRow::Perpendicular));
    EXPECT_EQ(ParentAt(*sketch, made, 0), midpoint);
    EXPECT_EQ(ParentAt(*sketch, made, 1), side);
    bisectors.push_back(made);
  }

  // Two of them, clicked away from everything else: Intersection.
  // Each bisector is a line through its midpoint: a spot on it 40 pixels
  // from the midpoint, on the side away from the triangle's inside.
  const auto onBisector = [&](size_t i) {
    const LineGeometry& line = AsStraight(bisectors[i])->line;
    const double length = std::hypot(line.dx, line.dy);
    const double ux = line.dx / length;
    const double uy = line.dy / length;
    const PointD m{AsPoint(midpoints[i])->x, AsPoint(midpoints[i])->y};
    PointD centroid{0, 0};
    for (GObj* v : vertices) {
      centroid.x += AsPoint(v)->x / 3;
      centroid.y += AsPoint(v)->y / 3;
    }
    const double sign = (ux * (m.x - centroid.x) + uy * (m.y - centroid.y)) >= 0 ? 1.0 : -1.0;
    return ClientOf(m.x + sign * 40 * ux, m.y + sign * 40 * uy);
  };
  SelectAt({onBisector(0), onBisector(1)});
  ASSERT_EQ(Selected(), (std::vector<GObj*>{bisectors[0], bisectors[1]}));
  ASSERT_TRUE(Command(kConstructIntersectionRecord));
  GObj* centre = NewestSelected();
  ASSERT_NE(centre, nullptr);
  ASSERT_EQ(ClassOf(centre), ObjectClass::Point);
  ASSERT_NE(centre->defined, 0);
  const auto meets = [&] {
    EXPECT_LT(Distance(centre, bisectors[2]), 1e-6);
    const double r = Between(centre, vertices[0]);
    EXPECT_NEAR(Between(centre, vertices[1]), r, 1e-6);
    EXPECT_NEAR(Between(centre, vertices[2]), r, 1e-6);
  };
  meets();

  // Dragging a vertex keeps them meeting.
  Click(QPoint(5, 5));
  const double x0 = AsPoint(vertices[0])->x;
  Drag(ClientOf(vertices[0]), ClientOf(vertices[0]) + QPoint(40, -25));
  ASSERT_NE(AsPoint(vertices[0])->x, x0);
  meets();

  // Undo takes the drag back, then the crossing, then each bisector.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(AsPoint(vertices[0])->x, x0);
  EXPECT_TRUE(GObj::IsLinked(centre));
  meets();
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(GObj::IsLinked(centre));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(GObj::IsLinked(bisectors[2]));
  EXPECT_TRUE(GObj::IsLinked(bisectors[1]));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(ConstructMenu, HideConnectAndPointOnObjectFromTheMenu) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  const std::vector<GObj*> midpoints = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(midpoints.size(), 3u);

  // The three midpoints joined: a ring of three segments as one step.
  SelectAt({ClientOf(midpoints[0]), ClientOf(midpoints[1]), ClientOf(midpoints[2])});
  ASSERT_EQ(Selected(), midpoints);
  const UndoRecord* before = sketch->undoCurrent;
  ASSERT_TRUE(Command(kConstructSegmentRecord));
  const std::vector<GObj*> ring = Selected();
  ASSERT_EQ(ring.size(), 3u);
  for (size_t i = 0; i < ring.size(); ++i) {
    EXPECT_EQ(ring[i]->row, ToIndex(ConstraintRow::Segment));
    EXPECT_EQ(ParentAt(*sketch, ring[i], 0), midpoints[i]);
    EXPECT_EQ(ParentAt(*sketch, ring[i], 1), midpoints[(i + 1) % 3]);
  }
  EXPECT_EQ(sketch->undoCurrent->prev, before);

  // A point on one of them, clicked a third of the way along.
  SelectAt({AlongStraight(ring[0], 0.35)});
  ASSERT_EQ(Selected(), (std::vector<GObj*>{ring[0]}));
  ASSERT_TRUE(Command(kConstructPointOnObjectRecord));
  GObj* onSide = NewestSelected();
  ASSERT_NE(onSide, nullptr);
  EXPECT_EQ(onSide->row, ToIndex(ConstraintRow::PointOnPath));
  EXPECT_EQ(ParentAt(*sketch, onSide, 0), ring[0]);
  EXPECT_NE(onSide->defined, 0);

  // Hide the ring; undo shows it again. The new point sits at a random
  // place on the side, never its middle: the side is clicked there.
  SelectAt({AlongStraight(ring[0], 0.5), AlongStraight(ring[1], 0.3), AlongStraight(ring[2], 0.3)});
  ASSERT_EQ(Selected(), ring);
  ASSERT_TRUE(Command(kConstructHideRecord));
  for (GObj* side : ring) EXPECT_EQ(side->hidden, kHiddenByUser);
  EXPECT_EQ(sketch->selectionHead, kNoObject);
  Key(Qt::Key_Z, Qt::ControlModifier);
  for (GObj* side : ring) EXPECT_EQ(side->hidden, kShown);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Two sides of the triangle that meet at a vertex: Angle Bisector finds the
// vertex and the far ends and bisects the angle between the sides.
TEST_F(ConstructMenu, BisectorOfTwoSidesThatShareAVertex) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  const std::vector<GObj*> midpoints = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(midpoints.size(), 3u);
  GObj* first = ParentAt(*sketch, midpoints[0], 0);
  GObj* second = ParentAt(*sketch, midpoints[1], 0);
  SelectAt({AlongStraight(first, 0.3), AlongStraight(second, 0.3)});
  ASSERT_EQ(Selected(), (std::vector<GObj*>{first, second}));
  ASSERT_TRUE(Command(kConstructAngleBisectorRecord));
  GObj* bisector = NewestSelected();
  ASSERT_NE(bisector, nullptr);
  ASSERT_EQ(bisector->row, ToIndex(ConstraintRow::AngleBisector));
  GObj* arm1 = ParentAt(*sketch, bisector, 0);
  GObj* vertex = ParentAt(*sketch, bisector, 1);
  GObj* arm2 = ParentAt(*sketch, bisector, 2);
  // The sides' own defining points stand at their ends.
  for (GObj* p : {arm1, vertex, arm2}) {
    EXPECT_TRUE(p == ParentAt(*sketch, first, 0) || p == ParentAt(*sketch, first, 1) ||
                p == ParentAt(*sketch, second, 0) || p == ParentAt(*sketch, second, 1));
  }
  EXPECT_TRUE(vertex == ParentAt(*sketch, first, 0) || vertex == ParentAt(*sketch, first, 1));
  EXPECT_TRUE(vertex == ParentAt(*sketch, second, 0) || vertex == ParentAt(*sketch, second, 1));
  // Each arm is as far from the bisector, per unit of its length.
  EXPECT_NEAR(Distance(arm1, bisector) / Between(arm1, vertex),
              Distance(arm2, bisector) / Between(arm2, vertex), 1e-9);
}

// With an arc selected the Interior item opens the two kinds of arc
// interior; with a circle it is a plain item again.
TEST_F(ConstructMenu, InteriorOfAnArcOffersSectorAndArcSegment) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  const std::vector<GObj*> vertices = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  // The arc through the three vertices, from the menu.
  SelectAt({ClientOf(vertices[0]), ClientOf(vertices[1]), ClientOf(vertices[2])});
  ASSERT_EQ(Selected(), vertices);
  ASSERT_TRUE(Command(kConstructArcThreePointsRecord));
  GObj* arc = NewestSelected();
  ASSERT_NE(arc, nullptr);
  ASSERT_EQ(arc->row, ToIndex(ConstraintRow::ArcThreePoints));
  GObj* circle = nullptr;
  for (GObj* obj : Objects(sketch)) {
    if (ClassOf(obj) == ObjectClass::Circle) circle = obj;
  }
  ASSERT_NE(circle, nullptr);

  const struct {
    int32_t choice;
    int32_t made;
  } choices[] = {{1, ToIndex(ConstraintRow::ArcSegment)}, {0, ToIndex(ConstraintRow::Sector)}};
  for (const auto& c : choices) {
    const Arc* round = AsArc(arc);
    ASSERT_TRUE(SelectRound(arc, round->cx, round->cy, round->radius));
    QAction* item = ConstructItem(kConstructInteriorRecord);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->menu(), nullptr);
    const QList<QAction*> kinds = item->menu()->actions();
    ASSERT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds[0]->text(), QStringLiteral("扇形内部(&T)"));
    EXPECT_EQ(kinds[1]->text(), QStringLiteral("弓形内部(&M)"));
    ASSERT_TRUE(kinds[c.choice]->isEnabled());
    kinds[c.choice]->trigger();
    Settle();
    GObj* made = NewestSelected();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->row, c.made);
    EXPECT_EQ(ParentAt(*sketch, made, 0), arc);
  }
  const Circle* round = AsCircle(circle);
  ASSERT_TRUE(SelectRound(circle, round->cx, round->cy, round->radius));
  QAction* item = ConstructItem(kConstructInteriorRecord);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->menu(), nullptr);
  ASSERT_TRUE(Command(kConstructInteriorRecord));
  EXPECT_EQ(NewestSelected()->row, ToIndex(ConstraintRow::CircleInterior));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
