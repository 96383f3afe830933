// Drag planning over a small construction with the real behaviour codes of
// the constraint table: which givens move, which drive which, and the
// order in which everything reached is updated.
#include "engine/sketch/drag_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "drag_scene.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/drag_planner.h"
#include "fakes/engine_fixture.h"
#include "fakes/failing_allocator.h"

namespace vel {
namespace {

// A copy of one plan entry that outlives the planner's array. The object is kept by name, so an
// expected plan can be written as a table and a mismatch is readable.
struct PlanItem {
  std::string name;
  uint16_t flags;
  int16_t leader;
  bool operator==(const PlanItem& o) const {
    return name == o.name && flags == o.flags && leader == o.leader;
  }
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages:
// {"A", 0x3E, -1} prints as {A, 0x3e, -1}. The return to std::dec matters, since under std::hex
// the leader -1 would print as ffff.
void PrintTo(const PlanItem& item, std::ostream* os) {
  *os << "{" << item.name << ", 0x" << std::hex << item.flags << std::dec << ", " << item.leader
      << "}";
}

// Adds Plan() to the scene: it runs the planner, checks the rules shared by all successful plans,
// and copies the results out, so that a test compares only names, flags and leaders.
class DragPlanTest : public DragScene {
 protected:
  // Plans, checks what must hold of every plan, and keeps both outputs as
  // names; false when planning failed.
  bool Plan(int32_t mode, GObj* chain) {
    // Cleared first because several tests plan more than once. After a failed call the three
    // containers are empty instead of still holding the previous plan.
    plan.clear();
    order.clear();
    orderFlags.clear();
    MovePlanEntry* entries = nullptr;
    MarkedObject* list = nullptr;
    const int32_t result = PlanDrag(*sketch, mode, chain, &entries, &list);
    // Checked before the result is looked at, so that a failed plan, too, must leave no mark
    // behind on the objects.
    ExpectMarksCleared();
    if (result == 0) {
      // A failed plan hands nothing over, so there is nothing to free on this path.
      EXPECT_EQ(entries, nullptr);
      EXPECT_EQ(list, nullptr);
      return false;
    }
    EXPECT_EQ(result, 1);
    // A failed EXPECT does not stop the function, and ASSERT cannot be used in one that returns
    // bool. This return is what keeps the loops below from reading a null array.
    if (entries == nullptr || list == nullptr) {
      ADD_FAILURE() << "a successful plan has both outputs";
      return false;
    }
    // Index of each reached object in the update list, used to compare a child's place with its
    // parents' places.
    std::map<const GObj*, size_t> position;
    // The list carries no count; an entry with a null object ends it.
    for (size_t i = 0; list[i].object != nullptr; ++i) {
      // emplace reports false when the object is already a key, which is how a second appearance
      // in the list is caught.
      EXPECT_TRUE(position.emplace(list[i].object, i).second) << "reached twice";
      order.push_back(NameOf(list[i].object));
      orderFlags[NameOf(list[i].object)] = list[i].flags;
    }
    // Parents come first, except parents that move by themselves.
    for (const auto& [obj, at] : position) {
      for (int32_t p = 0; p < ParentCount(*sketch, obj); ++p) {
        auto parent = position.find(ParentAt(*sketch, obj, p));
        // A parent outside the list is not updated by this drag, so it puts no limit on where its
        // child may stand.
        if (parent == position.end() || (list[parent->second].flags & kPlanSelfMoving) != 0) {
          continue;
        }
        EXPECT_LT(parent->second, at)
            << NameOf(ParentAt(*sketch, obj, p)) << " after " << NameOf(obj);
      }
    }
    // Recounts, for each entry, how many others name it as their leader, to be compared with the
    // planner's own drivenCount.
    std::vector<int32_t> driven;
    for (int32_t i = 0; entries[i].object != kNoObject; ++i) {
      const MovePlanEntry& e = entries[i];
      plan.push_back({NameOf(sketch->At(e.object)), e.flags, e.leader});
      driven.push_back(0);
      // An entry without a moving flag belongs in the update list alone, not in the move plan.
      EXPECT_NE(e.flags & kPlanMovingFlags, 0);
      // An entry either drives, with leader -1, or names its leader by index. That index must be
      // below its own, so that one pass from the front meets a leader before the entries it leads.
      if ((e.flags & kPlanDriver) != 0) {
        EXPECT_EQ(e.leader, -1);
      } else {
        EXPECT_GE(e.leader, 0);
        EXPECT_LT(e.leader, i);
        // The range is tested again because the EXPECTs above do not stop the loop, and a bad
        // leader would index outside the tally.
        if (e.leader >= 0 && e.leader < i) ++driven[static_cast<size_t>(e.leader)];
      }
    }
    // For the plan {I, -1}, {P, 0} the tally is {1, 0}: entry 0 leads one entry and entry 1 leads
    // none.
    for (size_t i = 0; i < driven.size(); ++i) EXPECT_EQ(entries[i].drivenCount, driven[i]);
    // After a success both arrays belong to the caller. Everything the tests need has been copied
    // by now.
    FreeMemory(entries);
    FreeMemory(list);
    return true;
  }

  // Move plan in the planner's order; leaders are indexes into this same sequence.
  std::vector<PlanItem> plan;
  std::vector<std::string> order;
  // Reading with [] inserts a zero for a name that was not reached, so tests for absence use
  // count().
  std::map<std::string, uint16_t> orderFlags;
};

using Names = std::vector<std::string>;

// Dependents are reached and must be updated, but carry only the follower flag. With no moving
// flag among their bits they get no entry in the plan.
TEST_F(DragPlanTest, AFreePointIsTheOnlyDriverAndItsDependentsOnlyFollow) {
  ASSERT_TRUE(Plan(kDragTranslate, Chain({A})));
  // All plan entries with leader -1 in these tests have bit 0x08 set, and all led entries lack it.
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"A", 0x3E, -1}}));
  EXPECT_EQ(order, (Names{"A", "s", "m", "I", "J", "X", "meas", "C", "calc"}));
  for (const char* follower : {"s", "m", "I", "J", "X", "meas", "C", "calc"}) {
    EXPECT_EQ(orderFlags[follower], kPlanFollower) << follower;
  }
}

// The flags 0x30 hold no moving bit. The grabbed object is therefore updated with the rest but
// gets no plan entry; the two drivers do the moving.
TEST_F(DragPlanTest, ASegmentMovesBothEndsAsDriversAndStaysInTheOrderListOnly) {
  ASSERT_TRUE(Plan(kDragTranslate, Chain({s})));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"A", 0x3E, -1}, {"B", 0x3E, -1}}));
  EXPECT_EQ(orderFlags["s"], 0x30);
  // The plan is built from the back of this list, which is why B precedes A here while the plan
  // above has A first.
  EXPECT_EQ(order, (Names{"B", "A", "m", "I", "J", "s", "X", "meas", "C", "calc"}));
}

// Bit 0x40 marks an object that moves by itself. Together with the driver bit it makes a plan of
// one entry, with no parent pulled in.
TEST_F(DragPlanTest, AMeasurementMovesByItselfAndPullsInNoParent) {
  ASSERT_TRUE(Plan(kDragTranslate, Chain({meas})));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"meas", 0x4C, -1}}));
  // Its value does not change, so nothing that depends on it is reached.
  EXPECT_EQ(order, (Names{"meas"}));
  EXPECT_EQ(orderFlags["meas"], 0x4C);
}

TEST_F(DragPlanTest, AnActionButtonNeitherPullsNorFollowsItsPoint) {
  ASSERT_TRUE(Plan(kDragTranslate, Chain({btn})));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"btn", 0x4C, -1}}));
  EXPECT_EQ(order, (Names{"btn"}));
  // The opposite direction: dragging A must not reach the button either. Plan() starts from empty
  // containers, so the first drag cannot leave a btn entry behind.
  ASSERT_TRUE(Plan(kDragTranslate, Chain({A})));
  EXPECT_EQ(orderFlags.count("btn"), 0u);
}

TEST_F(DragPlanTest, AnImageDrivesItsPreImageThroughTheInverseTransformation) {
  ASSERT_TRUE(Plan(kDragTranslate, Chain({I})));
  // The vector's ends stay: the image is a given moving on its own.
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"I", 0x1A, -1}, {"P", 0x07, 0}}));
  // P comes first although it is the one being led: leaders come first in the plan, but parents
  // come first in the update order, and the image is computed from its pre-image.
  EXPECT_EQ(order, (Names{"P", "I"}));
}

TEST_F(DragPlanTest, IdenticalImagesShareOneGroupAndEachDrivesItsOwnPreImage) {
  // PlanDrag is called directly because Plan() does not keep differentGroup.
  MovePlanEntry* entries = nullptr;
  MarkedObject* list = nullptr;
  ASSERT_EQ(PlanDrag(*sketch, kDragTranslate, Chain({I, J}), &entries, &list), 1);
  ASSERT_NE(entries, nullptr);
  std::vector<PlanItem> got;
  std::vector<int32_t> differentGroup;
  for (int32_t i = 0; entries[i].object != kNoObject; ++i) {
    got.push_back({NameOf(sketch->At(entries[i].object)), entries[i].flags, entries[i].leader});
    differentGroup.push_back(entries[i].differentGroup);
  }
  FreeMemory(entries);
  FreeMemory(list);
  // The leader indexes show the pairing: Q follows entry 0, which is J, and P follows entry 1,
  // which is I. Sharing a group must not make one image lead both pre-images.
  EXPECT_EQ(got, (std::vector<PlanItem>{
                     {"J", 0x1A, -1}, {"I", 0x1A, -1}, {"Q", 0x07, 0}, {"P", 0x07, 1}}));
  // The pre-images move in the images' shared group, the images in group 0.
  EXPECT_EQ(differentGroup, (std::vector<int32_t>{0, 0, 1, 1}));
}

// With flags 0x1E the point is a driver of its own. The expected order has one name, so neither
// the path nor anything else is touched.
TEST_F(DragPlanTest, APointOnAPathMovesAlongItWithoutPullingThePath) {
  ASSERT_TRUE(Plan(kDragTranslate, Chain({X})));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"X", 0x1E, -1}}));
  EXPECT_EQ(order, (Names{"X"}));
}

// A is reached twice, once as a grabbed object and once through s, yet may get only one entry.
// Being grabbed together with A must not change the 0x30 of s either.
TEST_F(DragPlanTest, GrabbingAPointAndItsSegmentMovesBothEnds) {
  ASSERT_TRUE(Plan(kDragTranslate, Chain({A, s})));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"B", 0x3E, -1}, {"A", 0x3E, -1}}));
  EXPECT_EQ(orderFlags["s"], 0x30);
}

TEST_F(DragPlanTest, TheImageOfAMidpointMovesTheMidpointsEndsInTheImagesGroup) {
  GObj* E = Named("E", FreePoint(100, 0));
  GObj* F = Named("F", FreePoint(110, 0));
  // K is m moved by the vector from E to F. E and F are missing from the plan and the order below,
  // so the vector itself stays put.
  GObj* K = Named("K", Make(ConstraintRow::TranslateByVector, {m, E, F}));
  MovePlanEntry* entries = nullptr;
  MarkedObject* list = nullptr;
  ASSERT_EQ(PlanDrag(*sketch, kDragTranslate, Chain({K}), &entries, &list), 1);
  std::vector<PlanItem> got;
  std::vector<int32_t> differentGroup;
  for (int32_t i = 0; entries[i].object != kNoObject; ++i) {
    got.push_back({NameOf(sketch->At(entries[i].object)), entries[i].flags, entries[i].leader});
    differentGroup.push_back(entries[i].differentGroup);
  }
  FreeMemory(entries);
  FreeMemory(list);
  // The midpoint is not a given: it moves with its group and drives both
  // ends, which move freely in that group.
  EXPECT_EQ(got, (std::vector<PlanItem>{
                     {"K", 0x1A, -1}, {"m", 0x02, 0}, {"A", 0x07, 1}, {"B", 0x07, 1}}));
  // m leaves the group of its leader K and holds 1. A and B move in the same group as their leader
  // m and hold 0, as does K, which has no leader.
  EXPECT_EQ(differentGroup, (std::vector<int32_t>{0, 1, 0, 0}));
  // Planned again through Plan() to apply its general checks and to get the update order, in which
  // K comes last, after m.
  ASSERT_TRUE(Plan(kDragTranslate, Chain({K})));
  EXPECT_EQ(order, (Names{"B", "A", "s", "I", "J", "X", "meas", "C", "calc", "m", "K"}));
}

// Of the three parents only O moves. C is in the order because it is reached from O, while s and
// meas are neither planned nor updated.
TEST_F(DragPlanTest, APeggedTextMovesWithItsPointButLeavesUnplannedValuesAlone) {
  GObj* T = Named("T", Make(ConstraintRow::PeggedText, {O, s, meas}));
  ASSERT_TRUE(Plan(kDragTranslate, Chain({T})));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"O", 0x3E, -1}}));
  EXPECT_EQ(order, (Names{"O", "C", "T"}));
  EXPECT_EQ(orderFlags["T"], kPlanWhole);
}

TEST_F(DragPlanTest, ACalculationMovedWithAPeggedTextPullsInNoMeasurement) {
  // The text reads the calculation: grabbing both moves the text's point
  // and the calculation by itself. The measurement the calculation reads
  // is not planned, so neither it nor the segment's ends may move.
  GObj* T = Named("T", Make(ConstraintRow::PeggedText, {O, s, calc}));
  // calc is a parent of T but moves by itself, so the parents-first check in Plan() lets it stand
  // on either side of T.
  ASSERT_TRUE(Plan(kDragTranslate, Chain({calc, T})));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"O", 0x3E, -1}, {"calc", 0x4C, -1}}));
  EXPECT_EQ(orderFlags.count("meas"), 0u);
  EXPECT_EQ(orderFlags.count("A"), 0u);
  EXPECT_EQ(orderFlags.count("B"), 0u);
  EXPECT_EQ(orderFlags["calc"], 0x4C);
}

// A Calculation object created on the Free row without parents gets 0x3E, the same flags as a free
// point, and not the 0x4C of a measurement or calculation that has parents.
TEST_F(DragPlanTest, AParameterMovesAloneAndItsDependentsAreNotReached) {
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::Free);
  basics.classIndex = ToIndex(ObjectClass::Calculation);
  GObj* param = Named("param", CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr,
                                                       true, false, nullptr, true));
  ASSERT_NE(param, nullptr);
  // This dependent exists only to be absent from the order below: moving the parameter on screen
  // does not change its value.
  Named("uses", Make(ConstraintRow::Calculation, {param}));
  ASSERT_TRUE(Plan(kDragTranslate, Chain({param})));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"param", 0x3E, -1}}));
  EXPECT_EQ(order, (Names{"param"}));
}

// The circle's radius segment (code 2 in translate and rotate, 0 in
// dilate) moves with the circle only when dilating.
struct ModeCase {
  int32_t mode;
  std::vector<PlanItem> plan;
};

TEST_F(DragPlanTest, TheDragModeDecidesWhichParentsMoveWithACircle) {
  const ModeCase cases[] = {
      {kDragTranslate, {{"O", 0x3E, -1}}},
      {kDragRotate, {{"O", 0x3E, -1}}},
      {kDragDilate, {{"A", 0x3E, -1}, {"B", 0x3E, -1}, {"O", 0x3E, -1}}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(Plan(c.mode, Chain({C})));
    EXPECT_EQ(plan, c.plan);
    // Masked, because C may also carry bits for having been reached from its moving parents; only
    // the whole-object bits matter here.
    EXPECT_EQ(orderFlags["C"] & kPlanWhole, kPlanWhole);
  }
}

// A plan must leave nothing behind in the sketch that changes the next one, as happens when each
// mouse press plans the same selection again.
TEST_F(DragPlanTest, PlanningTwiceGivesTheSamePlan) {
  ASSERT_TRUE(Plan(kDragTranslate, Chain({I, J})));
  const std::vector<PlanItem> first = plan;
  const Names firstOrder = order;
  ASSERT_TRUE(Plan(kDragTranslate, Chain({I, J})));
  EXPECT_EQ(plan, first);
  EXPECT_EQ(order, firstOrder);
}

TEST_F(DragPlanTest, StaleMarksAreNotTakenForPlanRecords) {
  // Every object the drag reaches carries a number that names another
  // object's record; planning must not follow it, and clears it.
  for (GObj* obj : {A, B, s, m, I, J, X, meas, C, calc}) obj->marks = 3;
  ASSERT_TRUE(Plan(kDragTranslate, Chain({s})));
  // The same plan as for s without stale marks. Plan() has also checked that the numbers written
  // above are gone.
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"A", 0x3E, -1}, {"B", 0x3E, -1}}));
}

TEST_F(DragPlanTest, NothingToDragOrBadArgumentsFailWithNullOutputs) {
  // Both outputs start as non-null junk that is not dereferenced, so finding null afterwards
  // proves that the failing call wrote them.
  MovePlanEntry* entries = reinterpret_cast<MovePlanEntry*>(this);
  MarkedObject* list = reinterpret_cast<MarkedObject*>(this);
  EXPECT_EQ(PlanDrag(*sketch, kDragTranslate, nullptr, &entries, &list), 0);
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(list, nullptr);
  // -1 and 3 lie just outside the valid modes 0 to 2, and 1000 lies far outside.
  for (int32_t mode : {-1, 3, 1000}) {
    EXPECT_EQ(PlanDrag(*sketch, mode, A, &entries, &list), 0) << mode;
    EXPECT_EQ(entries, nullptr);
  }
  // With one output missing the call fails, but the output that was given must still be set to
  // null.
  EXPECT_EQ(PlanDrag(*sketch, kDragTranslate, A, nullptr, &list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(PlanDrag(*sketch, kDragTranslate, A, &entries, nullptr), 0);
  EXPECT_EQ(entries, nullptr);
  // The status variant runs the same planning and turns its outcome into a status code.
  EXPECT_EQ(PlanDragStatus(*sketch, kDragTranslate, nullptr, &entries, &list),
            kStatusCannotPlanDrag);
  ASSERT_EQ(PlanDragStatus(*sketch, kDragTranslate, A, &entries, &list), kStatusOk);
  FreeMemory(entries);
  FreeMemory(list);
  ExpectMarksCleared();
}

// Links hold handles, not pointers. Here A leads to B and B back to A, so the walk has to stop at
// an object it has already taken or it would not end.
TEST_F(DragPlanTest, AChainThatComesBackOnItselfIsPlannedOnce) {
  A->nextInChain = B->self;
  B->nextInChain = A->self;
  ASSERT_TRUE(Plan(kDragTranslate, A));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"B", 0x3E, -1}, {"A", 0x3E, -1}}));
  A->nextInChain = 987654;  // a stale handle ends the chain
  ASSERT_TRUE(Plan(kDragTranslate, A));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"A", 0x3E, -1}}));
  A->nextInChain = kNoObject;
}

// Planning starts from the object passed in, so being out of the sketch's object list changes
// nothing: X gets the same 0x1E as when it is linked.
TEST_F(DragPlanTest, AnUnlinkedObjectCanStillBePlanned) {
  GObj::UnlinkFromSketch(*sketch, X);
  ASSERT_TRUE(Plan(kDragTranslate, Chain({X})));
  EXPECT_EQ(plan, (std::vector<PlanItem>{{"X", 0x1E, -1}}));
}

TEST_F(DragPlanTest, AParentCycleCannotBeOrderedAndFails) {
  // A corrupt sketch: A is made a dependent of its own midpoint.
  ASSERT_EQ(GObj::SetParents(*sketch, A, Block({m})), 1);
  EXPECT_FALSE(Plan(kDragTranslate, Chain({A})));
  EXPECT_FALSE(Plan(kDragTranslate, Chain({s})));
}

TEST_F(DragPlanTest, ASelectionOverALongChainIsOrderedParentsFirstEachObjectOnce) {
  // Segments each hanging on the previous one's midpoint and on a free
  // point of their own, all free points grabbed at once as after Select
  // All: the order must put every midpoint after its segment however deep.
  std::vector<GObj*> grabbed = {A, B};
  GObj* mid = m;
  constexpr int kDepth = 300;
  for (int i = 0; i < kDepth; ++i) {
    GObj* free = Named("F" + std::to_string(i), FreePoint(i, 100 + i));
    grabbed.push_back(free);
    GObj* segment = Named("S" + std::to_string(i), Make(ConstraintRow::Segment, {mid, free}));
    mid = Named("M" + std::to_string(i), Make(ConstraintRow::Midpoint, {segment}));
  }
  // Linked from the back, so that each object can take the handle of the one after it. The head
  // ends up as A, the first element.
  GObj* head = nullptr;
  for (auto it = grabbed.rbegin(); it != grabbed.rend(); ++it) {
    (*it)->nextInChain = head != nullptr ? head->self : kNoObject;
    head = *it;
  }
  ASSERT_TRUE(Plan(kDragTranslate, head));
  // Plan() checked parents first and each object once; every new object
  // is reached.
  EXPECT_EQ(order.size(), 10u + 3u * kDepth);
  // Only grabbed points move, 2 + 300 = 302 of them. Segments and midpoints follow and appear in
  // the order alone.
  EXPECT_EQ(plan.size(), grabbed.size());
}

// Each round lets one more allocation succeed, so failure strikes at every later step in turn
// until planning gets through. Each failed round passes through the failure checks in Plan().
TEST_F(DragPlanTest, RunningOutOfMemoryFailsCleanlyAtEveryStep) {
  ASSERT_TRUE(Plan(kDragTranslate, Chain({I, J})));
  const std::vector<PlanItem> full = plan;
  bool succeeded = false;
  for (int successes = 0; successes < 40 && !succeeded; ++successes) {
    SCOPED_TRACE(successes);
    bool ok = false;
    {
      fakes::FailingAllocator failing(successes);
      ok = Plan(kDragTranslate, Chain({I, J}));
    }
    if (ok) {
      EXPECT_EQ(plan, full);
      succeeded = true;
    }
  }
  // Without this, 40 failing rounds would pass unnoticed. If planning comes to need more than 39
  // allocations, the limit of the loop has to grow with it.
  EXPECT_TRUE(succeeded);
}

// The table's behaviour codes, spot-checked against the rows they come from.
struct CodeCase {
  int32_t row;
  int32_t mode;
  std::vector<int32_t> codes;  // positions 0 to 5
};

// The rows are chosen so that modes cannot be confused: at position 1, row 4 has 2 for rotate and
// 0 for dilate, while row 5 has 0 and 2.
TEST(DragBehaviorTest, RowsCarryTheirCodesPerMode) {
  const CodeCase cases[] = {
      {0, kDragTranslate, {0, 0, 0, 0, 0, 0}},   {4, kDragRotate, {0, 2, 0, 0, 0, 0}},
      {4, kDragDilate, {0, 0, 0, 0, 0, 0}},      {5, kDragRotate, {0, 0, 0, 0, 0, 0}},
      {5, kDragDilate, {0, 2, 0, 0, 0, 0}},      {15, kDragDilate, {2, 0, 0, 0, 0, 0}},
      {20, kDragTranslate, {1, 2, 2, 0, 0, 0}},  {20, kDragRotate, {1, 3, 3, 0, 0, 0}},
      {30, kDragDilate, {1, 2, 2, 2, 4, 4}},     {43, kDragTranslate, {5, 5, 5, 5, 5, 5}},
      {59, kDragRotate, {5, 5, 5, 5, 5, 5}},     {62, kDragTranslate, {1, 4, 4, 4, 4, 4}},
      {67, kDragTranslate, {0, 4, 0, 0, 0, 0}},  {67, kDragRotate, {0, 0, 0, 0, 0, 0}},
      {70, kDragDilate, {7, 7, 7, 7, 7, 7}},     {89, kDragTranslate, {0, 6, 6, 6, 6, 6}},
      {104, kDragTranslate, {0, 2, 5, 5, 5, 5}}, {115, kDragRotate, {2, 0, 2, 2, 2, 2}},
      {122, kDragTranslate, {4, 4, 0, 0, 0, 0}},
  };
  for (const CodeCase& c : cases) {
    // Each codes vector must hold six numbers, since all six positions are read without a size
    // check.
    for (int32_t position = 0; position < 6; ++position) {
      EXPECT_EQ(DragBehaviorCode(c.row, c.mode, position), c.codes[static_cast<size_t>(position)])
          << "row " << c.row << " mode " << c.mode << " position " << position;
    }
  }
}

TEST(DragBehaviorTest, EveryCodeIsInRangeAndBadQueriesGiveNeverQueued) {
  for (int32_t row = 0; row < kConstraintCount; ++row) {
    for (int32_t word : ConstraintTable()[static_cast<size_t>(row)].dragBehavior) {
      EXPECT_GE(word, 0);
      EXPECT_LE(word, 7);
    }
  }
  // The queries step just outside each range in turn: row, mode, then position. Such a query gets
  // the never code instead of a read outside the table.
  EXPECT_EQ(DragBehaviorCode(-1, 0, 0), kDragCodeNever);
  EXPECT_EQ(DragBehaviorCode(kConstraintCount, 0, 0), kDragCodeNever);
  EXPECT_EQ(DragBehaviorCode(0, 3, 0), kDragCodeNever);
  EXPECT_EQ(DragBehaviorCode(0, -1, 0), kDragCodeNever);
  EXPECT_EQ(DragBehaviorCode(0, 0, -1), kDragCodeNever);
}

// Planning works over the sketch it is given: the same handles name the
// scene's much busier points in the current sketch.
TEST_F(DragPlanTest, ASketchBesideTheCurrentOnePlansOverItsOwnObjects) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* a = FreePoint(*other, 0, 0);
  GObj* b = FreePoint(*other, 10, 0);
  GObj* ab = Make(*other, ConstraintRow::Segment, {a, b});
  GObj* mid = Make(*other, ConstraintRow::Midpoint, {a, b});
  ASSERT_NE(mid, nullptr);
  // Makes sure the premise holds: the two sketches use equal handles for different points. A
  // lookup in the wrong sketch would then find B and not fail visibly.
  ASSERT_EQ(b->self, B->self);
  b->nextInChain = kNoObject;
  MovePlanEntry* entries = nullptr;
  MarkedObject* list = nullptr;
  ASSERT_EQ(PlanDrag(*other, kDragTranslate, b, &entries, &list), 1);
  // Compared as a set, since only membership matters here. a must be absent, because dragging b
  // does not move the other end.
  std::set<GObj*> reached;
  for (const MarkedObject* e = list; e->object != nullptr; ++e) reached.insert(e->object);
  EXPECT_EQ(reached, (std::set<GObj*>{b, ab, mid}));
  for (const MovePlanEntry* e = entries; e->object != kNoObject; ++e) {
    EXPECT_TRUE(other->At(e->object) == b || other->At(e->object) == ab ||
                other->At(e->object) == mid);
  }
  FreeMemory(entries);
  FreeMemory(list);
  // The scene's check does not speak for this second sketch, so its marks are examined by hand.
  // The object table can contain null slots.
  for (GObj* obj : other->objects) {
    if (obj != nullptr) {
      EXPECT_EQ(obj->marks, 0u);
    }
  }
  ExpectMarksCleared();
  DestroySketch(other);
}

}  // namespace
}  // namespace vel
