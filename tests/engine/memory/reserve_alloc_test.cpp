/*
 * Checks an allocator that holds a large and a small reserve block and gives them up when the
 * system refuses a request. Each refusal costs one reserve, the large one first, and is followed
 * by a retry; null comes back only when nothing is left to give. Fake allocators refuse requests
 * for the length of a scope, and the Has functions show what was spent. The reserves are shared
 * state, so the fixture takes them before each test and drops them afterwards.
 */
#include "engine/memory/reserve_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "fakes/failing_allocator.h"

namespace vel {
namespace {

class ReserveAllocTest : public ::testing::Test {
 protected:
  void SetUp() override { AllocateReserves(); }
  void TearDown() override { FreeReserves(); }
};

TEST_F(ReserveAllocTest, GivesUpTheLargeReserveFirstThenTheSmallOne) {
  fakes::FailingAllocator fail(0);
  // Every system request fails: both reserves go, then the call fails.
  EXPECT_EQ(AllocWithReserve(64, 0), nullptr);
  EXPECT_FALSE(HasLargeReserve());
  EXPECT_FALSE(HasSmallReserve());
}

TEST_F(ReserveAllocTest, ARetryAfterGivingUpTheLargeReserveSucceeds) {
  // The first request fails; the retry after releasing the large block works.
  static int calls = 0;
  // The lambda captures nothing and counts in a static, which must start from zero here.
  calls = 0;
  void* block = nullptr;
  {
    fakes::StandInAllocator firstRefused(
        [](size_t size) -> void* { return ++calls == 1 ? nullptr : std::malloc(size); });
    block = AllocWithReserve(32, kAllocZero);
  }
  ASSERT_NE(block, nullptr);
  // The last of the 32 bytes shows that the block from the retry is zeroed too.
  EXPECT_EQ(static_cast<unsigned char*>(block)[31], 0);
  EXPECT_FALSE(HasLargeReserve());
  EXPECT_TRUE(HasSmallReserve());
  FreeMemory(block);
}

TEST_F(ReserveAllocTest, NoReserveFlagTouchesNeither) {
  fakes::FailingAllocator fail(0);
  EXPECT_EQ(AllocWithReserve(64, kAllocNoReserve), nullptr);
  EXPECT_TRUE(HasLargeReserve());
  EXPECT_TRUE(HasSmallReserve());
}

TEST_F(ReserveAllocTest, CacheLineBlocksStartOnALineAndAreZeroedToTheirSize) {
  // 1, 280 and 4097 are not multiples of 64, so alignment must not depend on the size.
  for (size_t size : {size_t{1}, size_t{64}, size_t{280}, size_t{4097}}) {
    auto* block = static_cast<unsigned char*>(AllocWithReserve(size, kAllocZero | kAllocCacheLine));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << size;
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0) << size;
    FreeMemory(block);
  }
  // The system refusing still releases a reserve and retries.
  fakes::FailingAllocator fail(0);
  EXPECT_EQ(AllocWithReserve(64, kAllocCacheLine), nullptr);
  EXPECT_FALSE(HasLargeReserve());
}

TEST_F(ReserveAllocTest, ReallocReleasesOnlyWhenAllowed) {
  void* block = AllocWithReserve(16, 0);
  ASSERT_NE(block, nullptr);
  void* before = block;
  {
    fakes::FailingAllocator fail(0);
    // The first argument permits spending reserves. The result is 1 or 0, and the block itself is
    // passed back through the pointer.
    EXPECT_EQ(ReallocWithReserve(false, 1 << 20, &block), 0);
    EXPECT_TRUE(HasLargeReserve());
    EXPECT_EQ(ReallocWithReserve(true, 1 << 20, &block), 0);
    EXPECT_FALSE(HasLargeReserve());
    EXPECT_FALSE(HasSmallReserve());
  }
  EXPECT_EQ(block, before);  // unchanged on failure
  // Success may move the block, so only the pointer now in block may be freed.
  EXPECT_EQ(ReallocWithReserve(false, 1 << 10, &block), 1);
  FreeMemory(block);
}

// Makes one system request fail so that exactly the large reserve goes.
void GiveUpLargeReserve() {
  static int calls = 0;
  calls = 0;
  fakes::StandInAllocator firstRefused(
      [](size_t size) -> void* { return ++calls == 1 ? nullptr : std::malloc(size); });
  FreeMemory(AllocWithReserve(8, 0));
}

TEST_F(ReserveAllocTest, IsMemoryLowTakesTheLargeReserveBack) {
  GiveUpLargeReserve();
  ASSERT_FALSE(HasLargeReserve());
  ASSERT_TRUE(HasSmallReserve());
  {
    fakes::FailingAllocator fail(0);
    EXPECT_TRUE(IsMemoryLow());  // cannot take it back yet
  }
  // The failing allocator takes the reserves back when its scope ends, so the large one has to be
  // given up again before its return can be seen.
  GiveUpLargeReserve();
  EXPECT_FALSE(IsMemoryLow());
  EXPECT_TRUE(HasLargeReserve());
}

TEST_F(ReserveAllocTest, AfterBothReservesAreGoneMemoryIsLowWithoutTrying) {
  {
    fakes::FailingAllocator fail(0);
    EXPECT_EQ(AllocWithReserve(8, 0), nullptr);
  }
  FreeReserves();  // the helper took them back; drop them again
  // The system would grant memory again here, yet with the small reserve gone the answer is low
  // and the large one is not taken back.
  EXPECT_TRUE(IsMemoryLow());
  EXPECT_FALSE(HasLargeReserve());
}

TEST_F(ReserveAllocTest, LowMemoryHandlerRunsOnceTheSmallReserveIsGone) {
  static int handled = 0;
  handled = 0;
  AllocateReservesWithHandler([] { ++handled; });
  // The small reserve is still held, so the handler must stay quiet.
  CheckSmallReserve();
  EXPECT_EQ(handled, 0);
  FreeReserves();
  CheckSmallReserve();
  EXPECT_EQ(handled, 1);
  // Leaves no counting handler behind for later tests.
  AllocateReservesWithHandler(nullptr);
}

}  // namespace
}  // namespace vel
