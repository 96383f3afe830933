#include "engine/memory/sketch_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "fakes/failing_allocator.h"

namespace vel {
namespace {

class SketchHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(heap_.Init()); }

  SketchHeap heap_;

  HeapHandle Block(std::initializer_list<uint32_t> items) {
    HeapHandle h = 0;
    for (uint32_t item : items) EXPECT_EQ(heap_.AppendPointer(&h, item), 1);
    return h;
  }
  std::vector<uint32_t> Items(HeapHandle h) {
    uint32_t count = 0;
    const uint32_t* data = heap_.GetBlockData(h, &count);
    return std::vector<uint32_t>(data, data + count);
  }
  // Free blocks as (offset, size) in list order.
  std::vector<std::pair<uint32_t, uint32_t>> FreeList() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t f = heap_.FreeListHead(); f != 0; f = heap_.Word(f)) {
      out.emplace_back(f, heap_.Word(f + 4));
    }
    return out;
  }
};

// Random allocations, frees in every order and appends that move blocks:
// the free list stays in address order with no two neighbours unmerged,
// free and used blocks tile the arena, and every block keeps its items.
TEST_F(SketchHeapTest, MixedFreesKeepTheFreeListExact) {
  std::mt19937 random(53);
  std::vector<std::pair<HeapHandle, uint32_t>> live;  // block, its marker item
  uint32_t marker = 0;
  for (int step = 0; step < 20000; ++step) {
    const uint32_t roll = random() % 10;
    if (roll < 5 || live.empty()) {
      HeapHandle h = 0;
      ASSERT_EQ(heap_.Alloc(2 + random() % 12, &h, roll == 0), 1);
      ASSERT_EQ(heap_.AppendPointer(&h, ++marker), 1);
      live.emplace_back(h, marker);
    } else if (roll < 7) {
      auto& [h, item] = live[random() % live.size()];
      ASSERT_EQ(heap_.AppendPointer(&h, item), 1);  // may move the block
    } else {
      const size_t i = random() % live.size();
      heap_.Free(&live[i].first);
      live[i] = live.back();
      live.pop_back();
    }
  }
  // Free in address order, then check and free the rest in reverse order.
  std::sort(live.begin(), live.end());
  for (size_t i = 0; i < live.size(); i += 3) heap_.Free(&live[i].first);
  for (size_t i = live.size(); i-- > 0;) {
    if (live[i].first == 0) continue;
    EXPECT_EQ(Items(live[i].first).front(), live[i].second);
  }
  const auto free = FreeList();
  uint64_t freeBytes = 0;
  for (size_t i = 0; i < free.size(); ++i) {
    freeBytes += (free[i].second + 1) * 4;
    if (i > 0) {
      ASSERT_LT(free[i - 1].first, free[i].first);
      EXPECT_NE(free[i - 1].first + (free[i - 1].second + 1) * 4, free[i].first) << "unmerged";
    }
  }
  uint64_t usedBytes = 0;
  for (const auto& [h, item] : live) {
    if (h != 0) usedBytes += (heap_.GetBlockInfo(h).capacity + 1) * 4;
  }
  EXPECT_EQ(freeBytes + usedBytes + 8, heap_.ArenaSize());
  for (size_t i = live.size(); i-- > 0;) heap_.Free(&live[i].first);
  EXPECT_EQ(FreeList(),
            (std::vector<std::pair<uint32_t, uint32_t>>{{8, (heap_.ArenaSize() - 8) / 4 - 1}}));
}

// A sketch going away whole frees nothing block by block.
TEST_F(SketchHeapTest, FreesWhileDiscardingOnlyClearTheirHandles) {
  HeapHandle a = Block({1, 2});
  HeapHandle b = Block({3});
  const auto before = FreeList();
  heap_.BeginDiscard();
  heap_.Free(&a);
  heap_.Free(&b);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(FreeList(), before);
}

TEST_F(SketchHeapTest, FreshArenaLayout) {
  EXPECT_EQ(heap_.ArenaSize(), 4104u);
  EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{8, 1023}}));
}

TEST_F(SketchHeapTest, FirstAllocSplitsAtTheStart) {
  HeapHandle h = 0;
  ASSERT_EQ(heap_.Alloc(5, &h, false), 1);
  EXPECT_EQ(h, 8u);
  EXPECT_EQ(heap_.GetBlockInfo(h).capacity, 5);
  EXPECT_EQ(heap_.GetBlockInfo(h).count, 0);
  EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{32, 1017}}));
}

TEST_F(SketchHeapTest, SmallRequestsAndNearFitsTakeTheWholeBlock) {
  HeapHandle a = 0;
  ASSERT_EQ(heap_.Alloc(1, &a, false), 1);
  EXPECT_EQ(heap_.GetBlockInfo(a).capacity, 2);

  // Make a free block of exactly 7 words between two used blocks.
  HeapHandle hole = 0, after = 0;
  ASSERT_EQ(heap_.Alloc(7, &hole, false), 1);
  ASSERT_EQ(heap_.Alloc(3, &after, false), 1);
  heap_.Free(&hole);
  EXPECT_EQ(hole, 0u);
  // A request of 5 finds the size-7 block first (n + 2): taken whole.
  HeapHandle again = 0;
  ASSERT_EQ(heap_.Alloc(5, &again, false), 1);
  EXPECT_EQ(again, 20u);
  EXPECT_EQ(heap_.GetBlockInfo(again).capacity, 7);
}

TEST_F(SketchHeapTest, AdjacentFreesMergeInEitherOrder) {
  for (bool firstFirst : {true, false}) {
    HeapHandle a = 0, b = 0, guard = 0;
    ASSERT_EQ(heap_.Alloc(4, &a, false), 1);
    ASSERT_EQ(heap_.Alloc(4, &b, false), 1);
    ASSERT_EQ(heap_.Alloc(4, &guard, false), 1);
    const uint32_t start = a;
    if (firstFirst) {
      heap_.Free(&a);
      heap_.Free(&b);
    } else {
      heap_.Free(&b);
      heap_.Free(&a);
    }
    auto list = FreeList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (std::pair<uint32_t, uint32_t>{start, 9}));
    heap_.Free(&guard);
    // Everything merged back into one block.
    EXPECT_EQ(FreeList().size(), 1u);
  }
}

TEST_F(SketchHeapTest, AppendGrowthIsGeometricThenLinear) {
  struct Case {
    uint32_t fill;
    uint32_t expectedAfterOneMore;
  };
  for (Case c : {Case{2, 4}, Case{30, 60}, Case{40, 72}}) {
    HeapHandle h = 0;
    ASSERT_EQ(heap_.Alloc(c.fill, &h, false), 1);
    ASSERT_EQ(heap_.GetBlockInfo(h).capacity, c.fill);
    for (uint32_t i = 0; i < c.fill; ++i) ASSERT_EQ(heap_.AppendPointer(&h, i + 1), 1);
    ASSERT_EQ(heap_.AppendPointer(&h, 999), 1);
    EXPECT_EQ(heap_.GetBlockInfo(h).capacity, c.expectedAfterOneMore) << c.fill;
    auto items = Items(h);
    ASSERT_EQ(items.size(), c.fill + 1);
    EXPECT_EQ(items.front(), 1u);
    EXPECT_EQ(items.back(), 999u);
    heap_.Free(&h);
  }
}

TEST_F(SketchHeapTest, ArenaGrowsAndKeepsHandlesValid) {
  std::vector<HeapHandle> handles;
  // Far more than 4 KB of lists forces several growths (and moves).
  for (uint32_t i = 0; i < 200; ++i) {
    HeapHandle h = 0;
    for (uint32_t k = 0; k < 20; ++k) ASSERT_EQ(heap_.AppendPointer(&h, i * 100 + k), 1);
    handles.push_back(h);
  }
  EXPECT_GT(heap_.ArenaSize(), 4104u);
  EXPECT_EQ((heap_.ArenaSize() - 4104) % 8192, 0u);
  for (uint32_t i = 0; i < handles.size(); ++i) {
    auto items = Items(handles[i]);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[19], i * 100 + 19);
  }
  for (auto& h : handles) heap_.Free(&h);
  EXPECT_EQ(FreeList().size(), 1u);
  EXPECT_EQ(FreeList()[0], (std::pair<uint32_t, uint32_t>{8, heap_.ArenaSize() / 4 - 3}));
}

TEST_F(SketchHeapTest, CompactionTrimsSlackWithoutMovingBlocks) {
  HeapHandle big = 0, next = 0;
  ASSERT_EQ(heap_.Alloc(20, &big, false), 1);
  ASSERT_EQ(heap_.Alloc(4, &next, false), 1);
  heap_.SetCount(big, 3);
  heap_.Compact();
  EXPECT_EQ(heap_.GetBlockInfo(big).capacity, 7);  // count + 4
  EXPECT_EQ(heap_.GetBlockInfo(big).count, 3);
  // The trimmed tail (20 - 3 - 5 = 12 words) is now free right after it.
  auto list = FreeList();
  ASSERT_GE(list.size(), 1u);
  EXPECT_EQ(list[0], (std::pair<uint32_t, uint32_t>{big + 8 * 4, 12}));
  // A block with little slack is left alone.
  heap_.SetCount(next, 0);
  heap_.Compact();
  EXPECT_EQ(heap_.GetBlockInfo(next).capacity, 4);
}

// Growth by a fixed step made filling a large sketch quadratic: the arena
// grows by about half its size, still in whole 8 KB steps.
TEST_F(SketchHeapTest, ArenaGrowsGeometricallyInWholeSteps) {
  std::vector<uint32_t> sizes{heap_.ArenaSize()};
  for (int i = 0; i < 4000; ++i) {
    HeapHandle h = 0;
    ASSERT_EQ(heap_.Alloc(1000, &h, false), 1);
    if (heap_.ArenaSize() != sizes.back()) sizes.push_back(heap_.ArenaSize());
  }
  ASSERT_GE(sizes.back(), 4000u * 1001 * 4);
  // Fixed 8 KB steps would have taken about two thousand growths.
  EXPECT_LT(sizes.size(), 30u);
  for (size_t i = 1; i < sizes.size(); ++i) {
    EXPECT_EQ((sizes[i] - kHeapInitialSize) % kHeapGrowth, 0u) << sizes[i];
    EXPECT_LE(sizes[i] - sizes[i - 1], std::max(kHeapGrowth, sizes[i - 1] / 2)) << sizes[i];
  }
}

// Compaction walks the whole arena. After one that gives back little, the
// next waits until the arena has doubled; until then the arena grows.
TEST_F(SketchHeapTest, CompactionWaitsAfterOneThatGaveBackLittle) {
  // Fills the free space with blocks that have no slack, leaving every free
  // block too small for the next request of 60 items.
  auto fillTight = [&] {
    for (;;) {
      bool fits = false;
      for (auto [offset, size] : FreeList()) fits = fits || size >= 60;
      if (!fits) return;
      HeapHandle h = 0;
      ASSERT_EQ(heap_.Alloc(60, &h, false), 1);
      heap_.SetCount(h, heap_.GetBlockInfo(h).capacity);
    }
  };
  // A block of 500 items holding none: compaction would trim it to 4.
  auto slackBlock = [&] {
    HeapHandle h = 0;
    EXPECT_EQ(heap_.Alloc(500, &h, false), 1);
    return h;
  };
  auto exhaust = [&] {
    fillTight();
    HeapHandle h = 0;
    ASSERT_EQ(heap_.Alloc(60, &h, true), 1);
    heap_.SetCount(h, 60);
  };
  exhaust();  // at 4104 bytes: compacts, gives back nothing, grows
  EXPECT_EQ(heap_.ArenaSize(), 4104u + 8192u);
  exhaust();  // past twice 4104: compacts again, nothing again, grows
  EXPECT_EQ(heap_.ArenaSize(), 4104u + 2 * 8192u);
  const HeapHandle waiting = slackBlock();
  exhaust();  // below twice 12296: no compaction, the slack stays
  EXPECT_EQ(heap_.GetBlockInfo(waiting).capacity, 500);
  EXPECT_EQ(heap_.ArenaSize(), 4104u + 3 * 8192u);
  exhaust();  // at 28680, past twice 12296: compaction trims the slack
  EXPECT_EQ(heap_.GetBlockInfo(waiting).capacity, 4);
}

// After a compaction that gave back a good share, the next exhaustion
// compacts again, arena doubled or not.
TEST_F(SketchHeapTest, CompactionThatPaidRunsAgain) {
  // Blocks of n items holding one, in every free block that takes them.
  auto fillWithSlack = [&](uint32_t n) {
    std::vector<HeapHandle> blocks;
    for (;;) {
      bool fits = false;
      for (auto [offset, size] : FreeList()) fits = fits || size >= n;
      if (!fits) return blocks;
      HeapHandle h = 0;
      EXPECT_EQ(heap_.Alloc(n, &h, false), 1);
      heap_.SetCount(h, 1);
      blocks.push_back(h);
    }
  };
  const std::vector<HeapHandle> first = fillWithSlack(40);
  HeapHandle h = 0;
  ASSERT_EQ(heap_.Alloc(60, &h, true), 1);
  heap_.SetCount(h, 60);
  EXPECT_EQ(heap_.ArenaSize(), 4104u);  // the slack given back was enough
  for (HeapHandle b : first) EXPECT_EQ(heap_.GetBlockInfo(b).capacity, 5);
  const std::vector<HeapHandle> second = fillWithSlack(20);
  ASSERT_FALSE(second.empty());
  ASSERT_EQ(heap_.Alloc(60, &h, true), 1);
  for (HeapHandle b : second) EXPECT_EQ(heap_.GetBlockInfo(b).capacity, 5);
}

TEST_F(SketchHeapTest, GrowthFailureLeavesBlockUnchanged) {
  HeapHandle h = 0;
  ASSERT_EQ(heap_.Alloc(1000, &h, false), 1);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(heap_.AppendPointer(&h, i), 1);
  FreeReserves();
  {
    fakes::FailingAllocator fail(0);
    EXPECT_EQ(heap_.AppendPointer(&h, 5000), 0);
    HeapHandle other = 7;
    EXPECT_EQ(heap_.Alloc(2000, &other, true), 0);
    EXPECT_EQ(other, 0u);
  }
  EXPECT_EQ(heap_.GetBlockInfo(h).count, 1000);
  EXPECT_EQ(Items(h)[999], 999u);
}

TEST_F(SketchHeapTest, HandleZeroReadsAsEmpty) {
  EXPECT_EQ(heap_.GetBlockInfo(0).count, 0);
  EXPECT_EQ(heap_.GetPointerAt(0, 0), 0u);
  EXPECT_EQ(heap_.IndexOf(0, 5), -1);
  HeapHandle zero = 0;
  heap_.Free(&zero);
  EXPECT_EQ(heap_.CountDistinctCyclic(0), 0);
  HeapHandle copy = 9;
  EXPECT_EQ(heap_.CopyBlock(0, &copy), 1);
  EXPECT_EQ(copy, 0u);
}

TEST_F(SketchHeapTest, ListOperations) {
  HeapHandle h = Block({10, 20, 30, 20});
  EXPECT_EQ(heap_.IndexOf(h, 20), 1);
  EXPECT_EQ(heap_.GetPointerAt(h, 3), 20u);
  EXPECT_EQ(heap_.GetPointerAt(h, 4), 0u);
  EXPECT_EQ(heap_.GetPointerAt(h, -1), 0u);
  heap_.RemovePointer(h, 20, true);
  EXPECT_EQ(Items(h), (std::vector<uint32_t>{10, 30, 20}));
  heap_.RemovePointer(h, 10, false);
  EXPECT_EQ(Items(h), (std::vector<uint32_t>{20, 30}));
  heap_.RemovePointer(h, 77, false);
  EXPECT_EQ(Items(h).size(), 2u);
  HeapHandle copy = 0;
  ASSERT_EQ(heap_.CopyBlock(h, &copy), 1);
  EXPECT_NE(copy, h);
  EXPECT_EQ(Items(copy), Items(h));
}

TEST_F(SketchHeapTest, RemoveLastPointerTakesTheLastOccurrenceAndKeepsOrder) {
  HeapHandle h = Block({10, 20, 30, 20, 40});
  heap_.RemoveLastPointer(h, 20);
  EXPECT_EQ(Items(h), (std::vector<uint32_t>{10, 20, 30, 40}));
  heap_.RemoveLastPointer(h, 77);
  EXPECT_EQ(Items(h), (std::vector<uint32_t>{10, 20, 30, 40}));
  heap_.RemoveLastPointer(h, 40);
  heap_.RemoveLastPointer(h, 10);
  EXPECT_EQ(Items(h), (std::vector<uint32_t>{20, 30}));
  heap_.RemoveLastPointer(0, 20);  // no block: nothing happens
}

TEST_F(SketchHeapTest, CountDistinctCyclicCases) {
  const uint32_t A = 1, B = 2;
  EXPECT_EQ(heap_.CountDistinctCyclic(Block({A, B, B, A})), 2);
  EXPECT_EQ(heap_.CountDistinctCyclic(Block({A})), 1);
  EXPECT_EQ(heap_.CountDistinctCyclic(Block({A, A, A})), 1);
  EXPECT_EQ(heap_.CountDistinctCyclic(Block({A, B, 3})), 3);
}

TEST_F(SketchHeapTest, CopyWithoutDuplicates) {
  const uint32_t A = 1, B = 2, C = 3;
  EXPECT_EQ(Items(heap_.CopyWithoutDuplicates(Block({A, B, B, C, A}), true)),
            (std::vector<uint32_t>{A, B, C}));
  EXPECT_EQ(Items(heap_.CopyWithoutDuplicates(Block({A, B, A, C}), false)),
            (std::vector<uint32_t>{A, B, C}));
  // Cyclic keeps non-adjacent repeats.
  EXPECT_EQ(Items(heap_.CopyWithoutDuplicates(Block({A, B, A, C}), true)),
            (std::vector<uint32_t>{A, B, A, C}));
  EXPECT_EQ(heap_.CopyWithoutDuplicates(0, true), 0u);
}

TEST_F(SketchHeapTest, CompareBlocks) {
  const uint32_t A = 1, B = 2, C = 3;
  HeapHandle abc = Block({A, B, C});
  HeapHandle cba = Block({C, B, A});
  int32_t reversed = 7;
  EXPECT_EQ(heap_.CompareBlocks(abc, cba, false, &reversed), 0);
  EXPECT_EQ(heap_.CompareBlocks(abc, cba, true, &reversed), 1);
  EXPECT_EQ(reversed, 1);
  EXPECT_EQ(heap_.CompareBlocks(abc, Block({A, B, C}), true, &reversed), 1);
  EXPECT_EQ(reversed, 0);
  EXPECT_EQ(heap_.CompareBlocks(abc, Block({A, B}), true, &reversed), 0);
}

}  // namespace
}  // namespace vel
