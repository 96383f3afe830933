/*
 * Checks an array kept in fixed-size pages behind a table of page pointers. A lookup through
 * Locate or At is also what extends the array: it grows the table if needed, allocates the page
 * and raises the highest index. Pages stay where they are when the table grows, so element
 * pointers remain valid. The tests look into the table directly to see which pages exist after
 * lookups, truncation and failed allocations.
 */
#include "engine/memory/paged_array.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fakes/failing_allocator.h"

namespace vel {
namespace {

TEST(PagedArrayTest, GeometryFromHints) {
  struct Case {
    int32_t hint, elementSize, expected;
    int32_t slots, elementBytes, tableSize;
  };
  // Hints 0 and 3 give 8 slots and 9 gives 16, a power of two; an element size of 5 is rounded up
  // to 6. Ten expected elements take two pages of 8 or one of 16, and expecting none still gives a
  // table.
  for (Case c : {Case{3, 4, 10, 8, 4, 2}, Case{9, 4, 10, 16, 4, 1}, Case{8, 5, 0, 8, 6, 25},
                 Case{0, 52, 24, 8, 52, 6}, Case{16, 2, 0, 16, 2, 12}}) {
    PagedArray* a = PagedArray::Create(c.hint, c.elementSize, c.expected, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->slotMask + 1, c.slots) << c.hint;
    // Mask and shift must describe the same page size, or an index would split into the wrong page
    // and slot.
    EXPECT_EQ(1 << a->pageShift, c.slots);
    EXPECT_EQ(a->elementSize, c.elementBytes);
    EXPECT_EQ(a->pageTableSize, c.tableSize) << c.hint << " " << c.expected;
    // -1 means that no element has been reached yet.
    EXPECT_EQ(PagedArray::HighestIndex(a), -1);
    PagedArray::Free(a);
  }
}

TEST(PagedArrayTest, LocateAllocatesPagesOnDemandAndElementsNeverMove) {
  PagedArray* a = PagedArray::Create(8, 4, 8, 0);  // table of 2 pages
  ASSERT_NE(a, nullptr);
  int32_t offset = -1;
  uint8_t* page = nullptr;
  ASSERT_TRUE(PagedArray::Locate(a, 0, &offset, &page));
  EXPECT_EQ(offset, 0);
  EXPECT_NE(a->pageTable[0], nullptr);
  EXPECT_EQ(a->pageTable[1], nullptr);
  EXPECT_EQ(PagedArray::HighestIndex(a), 0);

  auto* first = static_cast<int32_t*>(PagedArray::At(3, a));
  ASSERT_NE(first, nullptr);
  *first = 42;
  // Growing the page table far beyond its size keeps element 3 in place.
  auto* far = static_cast<int32_t*>(PagedArray::At(1000, a));
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(*far, 0);  // pages are zero-filled
  // Index 1000 lies in page 1000 / 8 = 125, so the table needs at least 126 entries.
  EXPECT_GE(a->pageTableSize, 1000 / 8 + 1);
  EXPECT_EQ(PagedArray::At(3, a), first);
  EXPECT_EQ(*first, 42);
  EXPECT_EQ(PagedArray::HighestIndex(a), 1000);
  PagedArray::Free(a);
}

TEST(PagedArrayTest, NegativeIndexFailsWithoutSideEffects) {
  PagedArray* a = PagedArray::Create(8, 4, 8, 0);
  EXPECT_FALSE(PagedArray::Locate(a, -1, nullptr, nullptr));
  EXPECT_EQ(PagedArray::At(-5, a), nullptr);
  EXPECT_EQ(PagedArray::HighestIndex(a), -1);
  EXPECT_EQ(a->pageTable[0], nullptr);
  PagedArray::Free(a);
}

TEST(PagedArrayTest, TruncateKeepsThePageOfTheIndex) {
  PagedArray* a = PagedArray::Create(8, 4, 100, 0);
  for (int32_t i = 0; i < 60; ++i) *static_cast<int32_t*>(PagedArray::At(i, a)) = i;
  // Index 20 lies in page 2, which holds 16 to 23. That page stays, with element 17 in it, and
  // pages 3 to 7 go.
  PagedArray::Truncate(a, 20);
  EXPECT_NE(a->pageTable[2], nullptr);
  for (int32_t p = 3; p < a->pageTableSize; ++p) EXPECT_EQ(a->pageTable[p], nullptr) << p;
  EXPECT_EQ(PagedArray::HighestIndex(a), 20);
  EXPECT_EQ(*static_cast<int32_t*>(PagedArray::At(17, a)), 17);
  PagedArray::ZeroAll(a);
  EXPECT_EQ(*static_cast<int32_t*>(PagedArray::At(17, a)), 0);
  PagedArray::Free(a);
}

TEST(PagedArrayTest, FailedPageOrTableGrowthLeavesArrayUsable) {
  PagedArray* a = PagedArray::Create(8, 4, 8, 0);
  *static_cast<int32_t*>(PagedArray::At(1, a)) = 7;
  {
    fakes::FailingAllocator fail(0);
    // Index 9 is in page 1, which the table already has room for; 5000 would need page 625.
    EXPECT_EQ(PagedArray::At(9, a), nullptr);     // page allocation fails
    EXPECT_EQ(PagedArray::At(5000, a), nullptr);  // table growth fails
  }
  // Neither failed lookup may raise the highest index.
  EXPECT_EQ(PagedArray::HighestIndex(a), 1);
  EXPECT_EQ(a->pageTable[1], nullptr);
  EXPECT_EQ(*static_cast<int32_t*>(PagedArray::At(1, a)), 7);
  PagedArray::Free(a);
  PagedArray::Free(nullptr);
}

TEST(PagedArrayTest, CreateFailsCleanly) {
  // With 1 the first request succeeds and a later one fails, so Create must cope with being half
  // done.
  for (int successes : {0, 1}) {
    fakes::FailingAllocator fail(successes);
    EXPECT_EQ(PagedArray::Create(8, 4, 8, 0), nullptr);
  }
}

TEST(PagedArrayTest, DuplicateCountedArray) {
  // The first entry counts the values after it, so four integers are copied.
  const int32_t source[] = {3, 10, 20, 30};
  int32_t* copy = DuplicateCountedArray(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, source, sizeof(source)), 0);
  FreeMemory(copy);
  EXPECT_EQ(DuplicateCountedArray(nullptr), nullptr);
}

}  // namespace
}  // namespace vel
