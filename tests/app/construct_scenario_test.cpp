// The Construct menu in the shell on the offscreen platform: the triangle
// sample's perpendicular bisectors, built from the menu, meet at one point,
// and still do after a vertex is dragged; Hide and its undo; Connect and
// Point On Object from the menu.
#include <QMenu>
#include <QMenuBar>
#include <cmath>
#include <vector>

#include "commands/construct_commands.h"
#include "constructions/arc.h"
#include "constructions/circle.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/gobj_create.h"
#include "engine/hide.h"
#include "engine/line_geometry.h"
#include "engine/selection.h"
#include "engine/undo_apply.h"
#include "interaction/object_pair_construction.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kPointOnObjectRecord = 0;
constexpr int32_t kIntersectionRecord = 2;
constexpr int32_t kSegmentRecord = 3;
constexpr int32_t kPerpendicularRecord = 5;
constexpr int32_t kAngleBisectorRecord = 6;
constexpr int32_t kInteriorRecord = 9;
constexpr int32_t kHideRecord = 22;

class ConstructMenu : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The Construct menu's actions, as the program registers them, with the
    // points of two straights that share an endpoint.
    InstallConstructCommands();
    InstallObjectPairConstruction();
  }
  void TearDown() override {
    SetObjectPairConstruction(nullptr);
    ShellFixture::TearDown();
  }

  // As the menu runs an item: the states refreshed when it opens.
  bool RunMenuItem(int32_t record) {
    FlushCommandRefresh();
    return window->RunCommandRecord(record);
  }
  static void Select(const std::vector<GObj*>& objects) {
    ClearSelection();
    for (GObj* obj : objects) SelectObject(obj);
  }
  static std::vector<GObj*> Selected() {
    std::vector<GObj*> out;
    for (GObj* at = ObjectAt(CurrentSketch()->selectionHead); at != nullptr;
         at = ObjectAt(at->nextSelected)) {
      out.insert(out.begin(), at);
    }
    return out;
  }
  // The distance of a point from a straight object's line.
  static double Distance(const GObj* point, const GObj* straight) {
    const LineGeometry& line = AsStraight(straight)->line;
    const double dx = line.x1 - line.x0;
    const double dy = line.y1 - line.y0;
    const double px = AsPoint(point)->x - line.x0;
    const double py = AsPoint(point)->y - line.y0;
    return std::fabs(px * dy - py * dx) / std::hypot(dx, dy);
  }
  static double Between(const GObj* a, const GObj* b) {
    return std::hypot(AsPoint(a)->x - AsPoint(b)->x, AsPoint(a)->y - AsPoint(b)->y);
  }
};

TEST_F(ConstructMenu, PerpendicularBisectorsOfATriangleMeetAtOnePoint) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  const TriangleObjects triangle = Objects(sketch);
  ASSERT_EQ(triangle.vertices.size(), 3u);
  ASSERT_EQ(triangle.midpoints.size(), 3u);

  // Each side's midpoint and the side: Perpendicular Line.
  std::vector<GObj*> bisectors;
  for (GObj* midpoint : triangle.midpoints) {
    GObj* side = ParentAt(midpoint, 0);
    ASSERT_NE(side, nullptr);
    Select({midpoint, side});
    ASSERT_TRUE(RunMenuItem(kPerpendicularRecord));
    GObj* made = ObjectAt(sketch->selectionHead);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->row, kRowPerpendicular);
    EXPECT_EQ(ParentAt(made, 0), midpoint);
    EXPECT_EQ(ParentAt(made, 1), side);
    bisectors.push_back(made);
  }

  // Two of them: Intersection.
  Select({bisectors[0], bisectors[1]});
  ASSERT_TRUE(RunMenuItem(kIntersectionRecord));
  GObj* centre = ObjectAt(sketch->selectionHead);
  ASSERT_NE(centre, nullptr);
  ASSERT_EQ(centre->classIndex, kClassPoint);
  ASSERT_NE(centre->defined, 0);
  const auto meets = [&] {
    EXPECT_LT(Distance(centre, bisectors[2]), 1e-6);
    const double r = Between(centre, triangle.vertices[0]);
    EXPECT_NEAR(Between(centre, triangle.vertices[1]), r, 1e-6);
    EXPECT_NEAR(Between(centre, triangle.vertices[2]), r, 1e-6);
  };
  meets();
  FrameTick();

  // Dragging a vertex keeps them meeting.
  DragBy(view, triangle.vertices[0], 40, -25);
  meets();

  // Undo takes the drag back, then the crossing, then each bisector.
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_TRUE(GObj::IsLinked(centre));
  meets();
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(centre));
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(bisectors[2]));
  EXPECT_TRUE(GObj::IsLinked(bisectors[1]));
  SetCurrentSketch(previous, nullptr);
}

TEST_F(ConstructMenu, HideConnectAndPointOnObjectFromTheMenu) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  const TriangleObjects triangle = Objects(sketch);
  ASSERT_EQ(triangle.midpoints.size(), 3u);

  // The three midpoints joined: a ring of three segments as one step.
  Select(triangle.midpoints);
  UndoRecord* before = sketch->undoCurrent;
  ASSERT_TRUE(RunMenuItem(kSegmentRecord));
  const std::vector<GObj*> ring = Selected();
  ASSERT_EQ(ring.size(), 3u);
  for (size_t i = 0; i < ring.size(); ++i) {
    EXPECT_EQ(ring[i]->row, kRowSegment);
    EXPECT_EQ(ParentAt(ring[i], 0), triangle.midpoints[i]);
    EXPECT_EQ(ParentAt(ring[i], 1), triangle.midpoints[(i + 1) % 3]);
  }
  EXPECT_EQ(sketch->undoCurrent->prev, before);

  // A point on one of them, inside the view.
  Select({ring[0]});
  ASSERT_TRUE(RunMenuItem(kPointOnObjectRecord));
  GObj* onSide = ObjectAt(sketch->selectionHead);
  ASSERT_NE(onSide, nullptr);
  EXPECT_EQ(onSide->row, kRowPointOnPath);
  EXPECT_EQ(ParentAt(onSide, 0), ring[0]);
  EXPECT_NE(onSide->defined, 0);

  // Hide the ring; undo shows it again.
  Select(ring);
  ASSERT_TRUE(RunMenuItem(kHideRecord));
  for (GObj* side : ring) EXPECT_EQ(side->hidden, kHiddenByUser);
  EXPECT_EQ(sketch->selectionHead, kNoObject);
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  for (GObj* side : ring) EXPECT_EQ(side->hidden, kShown);
  SetCurrentSketch(previous, nullptr);
}

// Two sides of the triangle that meet at a vertex: Angle Bisector finds the
// vertex and the far ends and bisects the angle between the sides.
TEST_F(ConstructMenu, BisectorOfTwoSidesThatShareAVertex) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  const TriangleObjects triangle = Objects(sketch);
  ASSERT_EQ(triangle.midpoints.size(), 3u);
  GObj* first = ParentAt(triangle.midpoints[0], 0);
  GObj* second = ParentAt(triangle.midpoints[1], 0);
  Select({first, second});
  ASSERT_TRUE(RunMenuItem(kAngleBisectorRecord));
  GObj* bisector = ObjectAt(sketch->selectionHead);
  ASSERT_NE(bisector, nullptr);
  ASSERT_EQ(bisector->row, kRowAngleBisector);
  GObj* arm1 = ParentAt(bisector, 0);
  GObj* vertex = ParentAt(bisector, 1);
  GObj* arm2 = ParentAt(bisector, 2);
  // The sides' own defining points stand at their ends.
  for (GObj* p : {arm1, vertex, arm2}) {
    EXPECT_TRUE(p == ParentAt(first, 0) || p == ParentAt(first, 1) || p == ParentAt(second, 0) ||
                p == ParentAt(second, 1));
  }
  EXPECT_TRUE(vertex == ParentAt(first, 0) || vertex == ParentAt(first, 1));
  EXPECT_TRUE(vertex == ParentAt(second, 0) || vertex == ParentAt(second, 1));
  // Each arm is as far from the bisector, per unit of its length.
  EXPECT_NEAR(Distance(arm1, bisector) / Between(arm1, vertex),
              Distance(arm2, bisector) / Between(arm2, vertex), 1e-9);
  SetCurrentSketch(previous, nullptr);
}

// The menu item of a command record, searched through every menu.
QAction* FindItem(const QList<QAction*>& actions, uint32_t id) {
  for (QAction* action : actions) {
    if (action->data().toUInt() == id) return action;
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindItem(sub->actions(), id)) return found;
    }
  }
  return nullptr;
}

// With an arc selected the Interior item opens the two kinds of arc
// interior; with a circle it is a plain item again.
TEST_F(ConstructMenu, InteriorOfAnArcOffersSectorAndArcSegment) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  const TriangleObjects triangle = Objects(sketch);
  ASSERT_EQ(triangle.vertices.size(), 3u);
  HeapHandle parents = 0;
  for (GObj* v : triangle.vertices) {
    ASSERT_EQ(SketchHeap::AppendPointer(&parents, static_cast<uint32_t>(v->self)), 1);
  }
  GObj* arc = CreateObjectWithDefaults(kRowArcThreePoints, parents, kShown, nullptr, 0, true, false,
                                       nullptr);
  ASSERT_NE(arc, nullptr);
  GObj::Recompute(arc, nullptr, false);
  GObj* circle = nullptr;
  for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
    if (obj->classIndex == kClassCircle) circle = obj;
  }
  ASSERT_NE(circle, nullptr);

  const int32_t row = GetCommandRow(kInteriorRecord);
  ASSERT_GE(row, 0);
  const auto id = static_cast<uint32_t>(MenuIdOfCommandRow(row));
  const struct {
    int32_t choice;
    int32_t made;
  } choices[] = {{1, kRowArcSegment}, {0, kRowSector}};
  for (const auto& c : choices) {
    Select({arc});
    FlushCommandRefresh();
    QAction* item = FindItem(window->menuBar()->actions(), id);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->menu(), nullptr);
    const QList<QAction*> kinds = item->menu()->actions();
    ASSERT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds[0]->text(), QStringLiteral("扇形内部(&T)"));
    EXPECT_EQ(kinds[1]->text(), QStringLiteral("弓形内部(&M)"));
    ASSERT_TRUE(kinds[c.choice]->isEnabled());
    kinds[c.choice]->trigger();
    GObj* made = ObjectAt(sketch->selectionHead);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->row, c.made);
    EXPECT_EQ(ParentAt(made, 0), arc);
  }
  Select({circle});
  FlushCommandRefresh();
  QAction* item = FindItem(window->menuBar()->actions(), id);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->menu(), nullptr);
  ASSERT_TRUE(RunMenuItem(kInteriorRecord));
  EXPECT_EQ(ObjectAt(sketch->selectionHead)->row, kRowCircleInterior);
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
