// The walk that undo and redefinition use: the chain and every object that
// takes motion from it, in sketch order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drag_scene.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/sketch/drag_plan.h"
#include "fakes/failing_allocator.h"

namespace vel {
namespace {

using Marked = std::vector<std::pair<std::string, uint16_t>>;

// Collect turns the raw list into names and flags that can be compared, and frees it. It returns
// false when CollectMarkedObjects reports failure.
class DragCollectTest : public DragScene {
 protected:
  bool Collect(GObj* chain, Marked* out) {
    out->clear();
    MarkedObject* list = nullptr;
    const int32_t result = CollectMarkedObjects(*sketch, chain, &list);
    // Checked before the result is looked at, so failed walks are held to the same rule as
    // complete ones.
    ExpectMarksCleared();
    if (result == 0) {
      EXPECT_EQ(list, nullptr);
      return false;
    }
    // Success gives a block even when nothing was collected; it then holds just the closing entry
    // with a null object.
    EXPECT_NE(list, nullptr);
    for (size_t i = 0; list != nullptr && list[i].object != nullptr; ++i) {
      out->emplace_back(NameOf(list[i].object), list[i].flags);
    }
    FreeMemory(list);
    return true;
  }
};

TEST_F(DragCollectTest, TheChainAndItsDependentsComeInSketchOrder) {
  Marked got;
  ASSERT_TRUE(Collect(Chain({A}), &got));
  // The button takes no motion from its point; B, P, Q and O are not reached.
  EXPECT_EQ(got, (Marked{{"A", 0x0C},
                         {"s", 0x01},
                         {"m", 0x01},
                         {"I", 0x01},
                         {"J", 0x01},
                         {"X", 0x01},
                         {"meas", 0x01},
                         {"calc", 0x01},
                         {"C", 0x01}}));
}

TEST_F(DragCollectTest, AChainObjectThatDependsOnAnotherCarriesBothMarks) {
  Marked got;
  ASSERT_TRUE(Collect(Chain({s, A}), &got));
  ASSERT_GE(got.size(), 2u);
  // The chain names s first, but the result follows sketch order, so A leads. The value 0x0D for s
  // is the chain's 0x0C joined with the dependent's 0x01.
  EXPECT_EQ(got[0], (std::pair<std::string, uint16_t>{"A", 0x0C}));
  EXPECT_EQ(got[1], (std::pair<std::string, uint16_t>{"s", 0x0D}));
  EXPECT_EQ(got.size(), 9u);
}

TEST_F(DragCollectTest, BadChainsEndWithoutHarm) {
  Marked got;
  ASSERT_TRUE(Collect(nullptr, &got));
  EXPECT_TRUE(got.empty());
  // A and B point at each other, so a walk that didn't notice objects it had already marked would
  // never end.
  A->nextInChain = B->self;
  B->nextInChain = A->self;
  ASSERT_TRUE(Collect(A, &got));
  EXPECT_EQ(got.size(), 10u);  // A and B, then the eight dependents
  // An invalid handle ends the chain after A, which leaves A and its eight dependents.
  A->nextInChain = -1;
  ASSERT_TRUE(Collect(A, &got));
  EXPECT_EQ(got.size(), 9u);
  A->nextInChain = kNoObject;
  B->nextInChain = kNoObject;
  EXPECT_EQ(CollectMarkedObjects(*sketch, A, nullptr), 0);
}

TEST_F(DragCollectTest, RunningOutOfMemoryLeavesNoMarks) {
  Marked full;
  ASSERT_TRUE(Collect(Chain({A}), &full));
  bool succeeded = false;
  // Each round lets one more allocation succeed, so every point of failure is met in turn until a
  // run completes.
  for (int successes = 0; successes < 10 && !succeeded; ++successes) {
    Marked got;
    bool ok = false;
    {
      fakes::FailingAllocator failing(successes);
      ok = Collect(Chain({A}), &got);
    }
    if (ok) {
      EXPECT_EQ(got, full);
      succeeded = true;
    }
  }
  // Without this the test would pass even if all ten rounds had failed.
  EXPECT_TRUE(succeeded);
}

}  // namespace
}  // namespace vel
