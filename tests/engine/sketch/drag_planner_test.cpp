// The steps of drag planning that the scene tests cannot reach alone: the
// registry of identical constructions, building and pruning the move plan.
#include "engine/sketch/drag_planner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drag_scene.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"

namespace vel {
namespace {

// Drives DragPlanner's steps one at a time. The tests write plan records and order lists
// themselves to reach states a whole drag would not produce.
class DragPlannerTest : public DragScene {
 protected:
  // A record moving with a group, as planning leaves an image.
  void Give(DragPlanner* planner, GObj* obj, int16_t group, uint16_t flags = kPlanWithGroup) {
    // An object that already has a record keeps it and gets new values, which lets a test change
    // the group or flags of an object registered earlier.
    PlanRecord* rec = planner->RecordOf(obj);
    if (rec == nullptr) rec = planner->PlanRecordNew(obj);
    ASSERT_NE(rec, nullptr);
    rec->group = group;
    rec->flags = flags;
  }
  // The pre-image is parent 0 and the vector's ends are parents 1 and 2. Identical constructions
  // may differ in parent 0 only.
  GObj* Image(GObj* pre, GObj* from, GObj* to, HeapHandle params = 0) {
    return CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::TranslateByVector),
                                    Block({pre, from, to}), 0, nullptr, params, true, false,
                                    nullptr);
  }
};

TEST_F(DragPlannerTest, IdenticalConstructionsShareAGroupNumberAndAnyDifferenceGivesANewOne) {
  GObj* p3 = FreePoint();
  GObj* p4 = FreePoint();
  GObj* p5 = FreePoint();
  GObj* reversed = Image(p3, B, A);  // other parents from position 1 on
  GObj* otherRow = Make(ConstraintRow::DilateSegmentRatio, {p3, A, B});
  HeapHandle params = 0;
  ASSERT_EQ(sketch->heap.AppendPointer(&params, 7), 1);
  GObj* otherParams = Image(p4, A, B, params);
  GObj* otherGroup = Image(p5, A, B);
  ASSERT_NE(reversed, nullptr);
  ASSERT_NE(otherRow, nullptr);
  ASSERT_NE(otherParams, nullptr);
  ASSERT_NE(otherGroup, nullptr);

  DragPlanner planner(*sketch, kDragTranslate);
  // Records can be made only after Begin() has succeeded.
  ASSERT_TRUE(planner.Begin());
  for (GObj* obj : {I, J, reversed, otherRow, otherParams}) Give(&planner, obj, 0);
  Give(&planner, otherGroup, 5);

  // Numbers are handed out from 1 in the order of the queries, so the values expected here depend
  // on the order of these calls.
  EXPECT_EQ(planner.FindIdenticalConstructionGroup(I), 1);
  EXPECT_EQ(planner.FindIdenticalConstructionGroup(J), 1);  // only the pre-image differs
  EXPECT_EQ(planner.FindIdenticalConstructionGroup(reversed), 2);
  EXPECT_EQ(planner.FindIdenticalConstructionGroup(otherRow), 3);
  EXPECT_EQ(planner.FindIdenticalConstructionGroup(otherParams), 4);
  EXPECT_EQ(planner.FindIdenticalConstructionGroup(otherGroup), 5);
  // Asking again about a known construction returns its number and uses up no new one.
  EXPECT_EQ(planner.FindIdenticalConstructionGroup(I), 1);

  // A registered object that no longer moves with its group matches nothing.
  Give(&planner, I, 0, kPlanWhole);
  EXPECT_EQ(planner.FindIdenticalConstructionGroup(J), 6);

  // This test does not go through PlanDrag, so it has to release the records itself before the
  // marks can be clear.
  planner.ReleasePlanStorage();
  ExpectMarksCleared();
}

// Hand-built order lists and the plan built from them.
struct BuildCase {
  std::string name;
  std::vector<std::pair<std::string, uint16_t>> order;
  int32_t moving;
  bool ok;
  std::vector<std::pair<std::string, int16_t>> plan;  // object and leader
};

// In {A 0x06}, {s 0x1A} the walk starts at s, a driver, which becomes entry 0 with leader -1. A
// lacks the driver bit 0x08 and needs a leader built on it, which s is, so A gets leader 0.
// Changing s to 0x5A adds only the self-moving bit 0x40, and the same list fails.
TEST_F(DragPlannerTest, TheMovePlanRunsBackFromTheLastMoverAndEveryFollowerNeedsALeader) {
  const BuildCase cases[] = {
      {"follower with nothing built on it", {{"A", 0x06}}, 1, false, {}},
      {"follower led by a later mover", {{"A", 0x06}, {"s", 0x1A}}, 2, true, {{"s", -1}, {"A", 0}}},
      {"a leader moving by itself cannot lead", {{"A", 0x06}, {"s", 0x5A}}, 2, false, {}},
      {"a later mover not built on the follower", {{"B", 0x06}, {"A", 0x0C}}, 2, false, {}},
      {"entries that do not move are skipped",
       {{"A", 0x3E}, {"s", 0x30}, {"B", 0x3E}},
       2,
       true,
       {{"B", -1}, {"A", -1}}},
      {"moving by itself becomes a driver", {{"meas", 0x40}}, 1, true, {{"meas", -1}}},
      {"nothing moves", {{"s", 0x30}}, 0, false, {}},
      {"a count beyond the movers stops at the last", {{"A", 0x3E}}, 5, true, {{"A", -1}}},
      {"a driver that drives nothing and is not free is pruned",
       {{"A", 0x3E}, {"I", 0x1A}},
       2,
       true,
       {{"A", -1}}},
      {"a plan pruned to nothing fails", {{"I", 0x1A}}, 1, false, {}},
      {"a pre-image driven by its image",
       {{"P", 0x07}, {"I", 0x1A}},
       2,
       true,
       {{"I", -1}, {"P", 0}}},
  };
  // The scene maps objects to names; the cases need the reverse.
  std::map<std::string, GObj*> byName;
  for (const auto& [obj, name] : names) byName[name] = const_cast<GObj*>(obj);
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MarkedObject> order;
    for (const auto& [name, flags] : c.order) order.push_back({byName.at(name), flags});
    // The same null-object end entry that planning puts on a real order list.
    order.push_back({nullptr, 0});
    // A fresh planner for each case, so that no record from one case can supply a leader in the
    // next.
    DragPlanner planner(*sketch, kDragTranslate);
    ASSERT_TRUE(planner.Begin());
    MovePlanEntry* plan = planner.BuildMovePlan(order.data(), c.moving);
    EXPECT_EQ(plan != nullptr, c.ok);
    // A failed build returns null, so there is nothing to compare or free.
    if (plan == nullptr) continue;
    std::vector<std::pair<std::string, int16_t>> got;
    for (int32_t i = 0; plan[i].object != kNoObject; ++i) {
      got.emplace_back(NameOf(sketch->At(plan[i].object)), plan[i].leader);
    }
    EXPECT_EQ(got, c.plan);
    FreeMemory(plan);
  }
}

// The build changes the order list in place as well as filling the plan, so the two agree on the
// flags.
TEST_F(DragPlannerTest, ObjectsMovingByThemselvesAreRewrittenToDriversInTheOrderList) {
  // Whatever else planning marked on them (reached as a follower, moved as
  // a whole, keeping its shape), they become plain drivers.
  MarkedObject order[] = {{meas, 0x40}, {btn, 0x41}, {calc, 0x70}, {nullptr, 0}};
  DragPlanner planner(*sketch, kDragTranslate);
  ASSERT_TRUE(planner.Begin());
  MovePlanEntry* plan = planner.BuildMovePlan(order, 3);
  ASSERT_NE(plan, nullptr);
  for (const MarkedObject& item : order) {
    if (item.object != nullptr) {
      EXPECT_EQ(item.flags, 0x4C) << NameOf(item.object);
    }
  }
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plan[i].flags, 0x4C) << i;
    EXPECT_EQ(plan[i].leader, -1) << i;
  }
  // Three movers are followed by the entry that ends the plan.
  EXPECT_EQ(plan[3].object, kNoObject);
  FreeMemory(plan);
}

// The fields of a plan entry that pruning may change, plus its object handle for telling which
// entries survived.
struct PruneEntry {
  ObjRef object;
  uint16_t flags;
  int16_t leader;
  uint16_t driven;
  bool operator==(const PruneEntry& o) const {
    return object == o.object && flags == o.flags && leader == o.leader && driven == o.driven;
  }
};

// Used by GoogleTest for failure output; only the flags are printed in hexadecimal.
void PrintTo(const PruneEntry& e, std::ostream* os) {
  *os << "{" << e.object << ", 0x" << std::hex << e.flags << std::dec << ", " << e.leader << ", "
      << e.driven << "}";
}

struct PruneCase {
  std::string name;
  std::vector<PruneEntry> before;
  std::vector<PruneEntry> after;
};

TEST(DragPruneTest, EntriesThatDriveNothingAndAreNotFreeGoAndTheirLeadersAreReexamined) {
  // An entry goes when it drives nothing and lacks bit 0x04. In the chain case entry 3 goes first,
  // which takes the driven count of entry 2 from 1 to 0; then 2 goes, and then 1 for the same
  // reason. In the second case the first entry goes, so the leader index 1 of the last one becomes
  // 0.
  const PruneCase cases[] = {
      {"a follower that is not free goes",
       {{1, 0x08, -1, 2}, {2, 0x02, 0, 0}, {3, 0x06, 0, 0}},
       {{1, 0x08, -1, 1}, {3, 0x06, 0, 0}}},
      {"later leader indexes shift down",
       {{1, 0x1A, -1, 0}, {2, 0x0C, -1, 1}, {3, 0x04, 1, 0}},
       {{2, 0x0C, -1, 1}, {3, 0x04, 0, 0}}},
      {"a chain collapses into its driver and then the driver goes",
       {{1, 0x1A, -1, 1}, {2, 0x02, 0, 1}, {3, 0x02, 1, 0}},
       {}},
      {"free entries stay",
       {{1, 0x0C, -1, 0}, {2, 0x06, 0, 0}},
       {{1, 0x0C, -1, 0}, {2, 0x06, 0, 0}}},
      {"a malformed lead from a removed entry is cut",
       {{1, 0x02, -1, 0}, {2, 0x06, 0, 0}},
       {{2, 0x06, -1, 0}}},
  };
  for (const PruneCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One element more than the case lists, as a real plan has its end entry after the last mover.
    std::vector<MovePlanEntry> plan(c.before.size() + 1);
    for (size_t i = 0; i < c.before.size(); ++i) {
      plan[i].object = c.before[i].object;
      plan[i].flags = c.before[i].flags;
      plan[i].leader = c.before[i].leader;
      plan[i].drivenCount = c.before[i].driven;
    }
    // The count is both input and output: pruning closes the gaps and lowers it to the number of
    // entries left.
    int32_t count = static_cast<int32_t>(c.before.size());
    PruneMovePlan(plan.data(), &count);
    std::vector<PruneEntry> got;
    for (int32_t i = 0; i < count; ++i) {
      const MovePlanEntry& e = plan[static_cast<size_t>(i)];
      got.push_back({e.object, e.flags, e.leader, e.drivenCount});
    }
    EXPECT_EQ(got, c.after);
  }
  // An empty plan and a missing count must both return without touching the null array.
  int32_t zero = 0;
  PruneMovePlan(nullptr, &zero);
  PruneMovePlan(nullptr, nullptr);
}

}  // namespace
}  // namespace vel
