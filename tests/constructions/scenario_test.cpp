// A whole construction taken through a planned drag, undo and redo: the
// dependents follow the dragged vertex, and undo and redo restore every
// object's state bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "construction_fixture.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_state.h"

namespace vel {
namespace {

// Holding the object pointer makes a comparison of two snapshots also check that the list order is
// the same.
struct ScenarioObjectState {
  GObj* object;
  int32_t defined;
  int32_t hidden;
  ShortRect screenRect;
  ShortRect extentRect;
  // Raw bytes rather than typed fields, so any change in the class record shows, even one too
  // small for a floating-point tolerance.
  std::vector<uint8_t> classData;
  bool operator==(const ScenarioObjectState&) const = default;
};

class ScenarioTest : public testing::ConstructionFixture {
 protected:
  std::vector<ScenarioObjectState> Snapshot() {
    std::vector<ScenarioObjectState> out;
    for (GObj* obj : ListOrder()) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(obj);
      // Copies from the end of the common header up to the object's allocated size, which differs
      // by class.
      out.push_back({obj, obj->defined, obj->hidden, obj->screenRect, obj->extentRect,
                     std::vector<uint8_t>(bytes + sizeof(GObj), bytes + obj->allocatedSize)});
    }
    return out;
  }

  // What the drag motion does: plan, record the movers' states, move the
  // grabbed point, recompute what the plan orders.
  void DragPoint(GObj* point, double x, double y) {
    point->nextInChain = kNoObject;
    MovePlanEntry* plan = nullptr;
    MarkedObject* order = nullptr;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(PlanDragStatus(*sketch, kDragTranslate, point, &plan, &order), kStatusOk);
    GObj* movers = nullptr;
    // The plan ends at an entry whose object is kNoObject. Each mover is put in front of the last,
    // so the chain runs in reverse plan order.
    for (MovePlanEntry* e = plan; e->object != kNoObject; ++e) {
      GObj* obj = sketch->At(e->object);
      obj->nextInChain = movers ? movers->self : kNoObject;
      movers = obj;
    }
    ASSERT_NE(movers, nullptr);
    UndoDescriptor descriptor;
    descriptor.nameId = 22;  // "平移"
    // Must come before the move, because the undo record has to hold the states the objects have
    // now.
    ASSERT_EQ(RecordStateSwapUndo(*sketch, descriptor, movers, UndoKind::MotionSwap), kStatusOk);
    Point::MoveTo(*sketch, point, 1, nullptr, false, x, y);
    // Runs after the move, so the dependents are computed from the new position, in the order the
    // plan worked out.
    RecomputeMarkedObjects(*sketch, order);
    // Both arrays come from the planner and are released here by the caller.
    FreeMemory(plan);
    FreeMemory(order);
  }
};

TEST_F(ScenarioTest, TriangleFollowsADraggedVertexAndUndoRestoresEverything) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* c = Pt(40, 80);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* bc = Build(ConstraintRow::Segment, {b, c});
  GObj* ca = Build(ConstraintRow::Segment, {c, a});
  GObj* mab = Build(ConstraintRow::Midpoint, {ab});
  GObj* mbc = Build(ConstraintRow::Midpoint, {bc});
  GObj* mca = Build(ConstraintRow::Midpoint, {ca});
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {a, b});  // about A through B
  GObj* perpendicular = Build(ConstraintRow::Perpendicular, {c, ab});
  GObj* foot = Build(ConstraintRow::IntersectStraights, {perpendicular, ab});
  GObj* meet = Build(ConstraintRow::IntersectLineCircle1, {perpendicular, circle});
  for (GObj* obj : {ab, bc, ca, mab, mbc, mca, circle, perpendicular, foot, meet}) {
    ASSERT_TRUE(obj->defined);
  }
  EXPECT_DOUBLE_EQ(Pos(mab).x, 50);
  EXPECT_DOUBLE_EQ(Pos(foot).x, 40);
  EXPECT_DOUBLE_EQ(Pos(foot).y, 0);
  const std::vector<ScenarioObjectState> before = Snapshot();

  DragPoint(a, 10, 20);
  // The middle of the moved A (10, 20) and B (100, 0) is (55, 10); the one between C (40, 80) and
  // A is (25, 50).
  EXPECT_DOUBLE_EQ(Pos(mab).x, 55);
  EXPECT_DOUBLE_EQ(Pos(mab).y, 10);
  EXPECT_DOUBLE_EQ(Pos(mca).x, 25);
  EXPECT_DOUBLE_EQ(Pos(mca).y, 50);
  EXPECT_DOUBLE_EQ(Pos(mbc).x, 70);  // not built on A
  EXPECT_DOUBLE_EQ(Pos(mbc).y, 40);
  const auto* disc = static_cast<const Circle*>(circle);
  EXPECT_DOUBLE_EQ(disc->cx, 10);
  EXPECT_DOUBLE_EQ(disc->cy, 20);
  // From (10, 20) to (100, 0) is 90 across and 20 up, and 8100 + 400 = 8500.
  EXPECT_NEAR(disc->radius, std::sqrt(8500.0), 1e-12);
  // The foot of the perpendicular from C onto the moved AB.
  const double t = 1500.0 / 8500.0;
  // t is the projection of AC on AB over the squared length of AB: (30, 60) times (90, -20) is
  // 2700 - 1200 = 1500, over 8500.
  EXPECT_NEAR(Pos(foot).x, 10 + 90 * t, 1e-9);
  EXPECT_NEAR(Pos(foot).y, 20 - 20 * t, 1e-9);
  // The perpendicular meets the circle at radius distance from A.
  const double dx = Pos(meet).x - 10;
  const double dy = Pos(meet).y - 20;
  // Both crossings lie at this distance, so the check holds whichever one the row picks.
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), std::sqrt(8500.0), 1e-6);
  const std::vector<ScenarioObjectState> after = Snapshot();

  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  // Undo has to bring back stored states: the comparison is exact, with no tolerance for
  // recomputed values.
  EXPECT_EQ(Snapshot(), before);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(Snapshot(), after);
  EXPECT_EQ(StepUndoRedo(*sketch, false), kStatusMissingBlock);  // nothing more to redo
}

TEST_F(ScenarioTest, DegenerateConstructionsBecomeUndefinedNotNaN) {
  GObj* a = Pt(10, 10);
  GObj* b = Pt(10, 10);  // coincident with a
  GObj* seg = Build(ConstraintRow::Segment, {a, b});
  GObj* line = Build(ConstraintRow::Line, {a, b});
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {a, b});  // zero radius
  GObj* c = Pt(50, 10);
  GObj* d = Pt(90, 10);
  GObj* parallel1 = Build(ConstraintRow::Line, {c, d});
  GObj* e = Pt(50, 30);
  GObj* f = Pt(90, 30);
  GObj* parallel2 = Build(ConstraintRow::Line, {e, f});
  GObj* none = Build(ConstraintRow::IntersectStraights, {parallel1, parallel2});
  // Radius 40, against about 44.7 for the circle through (90, 30): with one centre and two radii
  // they share no point.
  GObj* c1 = Build(ConstraintRow::CircleCenterPoint, {c, d});
  GObj* c2 = Build(ConstraintRow::CircleCenterPoint, {c, f});  // concentric with c1
  GObj* noMeet = Build(ConstraintRow::IntersectCircles1, {c1, c2});
  // Coincident points give no direction, the lines at y 10 and y 30 do not cross, and neither do
  // the concentric circles. The zero-radius circle is left out of this check.
  for (GObj* obj : {seg, line, none, noMeet}) {
    EXPECT_FALSE(obj->defined) << obj->row;
  }
  (void)circle;
  for (GObj* obj : ListOrder()) {
    // Undefined points are skipped because their coordinates carry no promise.
    if (ClassOf(obj) == ObjectClass::Point && obj->defined) {
      EXPECT_TRUE(std::isfinite(Pos(obj).x) && std::isfinite(Pos(obj).y));
    }
  }
}

}  // namespace
}  // namespace vel
