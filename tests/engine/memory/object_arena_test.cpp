// The object arena: aligned, zero-filled records that never overlap, freed
// records reused by their own size, failures that leave the arena usable.
#include "engine/memory/object_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "fakes/failing_allocator.h"

namespace vel {
namespace {

bool IsZero(const void* record, uint32_t size) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

struct ArenaCase {
  uint32_t size;
  int count;
};

class ObjectArenaRecords : public ::testing::TestWithParam<ArenaCase> {};

// Many records of one size, across several chunks: each on its own cache
// line, zero-filled, and disjoint from every other.
TEST_P(ObjectArenaRecords, AreAlignedZeroedAndDisjoint) {
  const ArenaCase c = GetParam();
  ObjectArena arena;
  std::vector<std::pair<unsigned char*, unsigned char*>> spans;
  for (int i = 0; i < c.count; ++i) {
    auto* record = static_cast<unsigned char*>(arena.Allocate(c.size));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % ObjectArena::kRecordAlign, 0u);
    ASSERT_TRUE(IsZero(record, c.size)) << "record " << i;
    std::memset(record, 0xA5, c.size);  // later records must not be written over
    spans.emplace_back(record, record + c.size);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first);
  for (const auto& span : spans) {
    ASSERT_EQ(span.first[0], 0xA5);
    ASSERT_EQ(span.second[-1], 0xA5);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ObjectArenaRecords,
                         ::testing::Values(ArenaCase{1, 40}, ArenaCase{272, 5000},
                                           ArenaCase{300, 700}, ArenaCase{4096, 300},
                                           ArenaCase{4097, 20}, ArenaCase{20000, 3}));

// A freed record comes back, cleared, to the next request of its size and
// to no other.
TEST(ObjectArena, AFreedRecordServesTheNextOfItsSizeOnly) {
  ObjectArena arena;
  void* small = arena.Allocate(272);
  void* other = arena.Allocate(400);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(other, nullptr);
  std::memset(small, 0x5A, 272);
  const size_t spare = arena.SpareRecords(272);
  arena.Free(small, 272);
  EXPECT_EQ(arena.SpareRecords(272), spare + 1);
  void* different = arena.Allocate(400);
  EXPECT_NE(different, small);
  void* again = arena.Allocate(260);  // rounds to the same record size
  EXPECT_EQ(again, small);
  EXPECT_TRUE(IsZero(again, 272));
}

TEST(ObjectArena, LargeRecordsAreFreedOneByOne) {
  ObjectArena arena;
  void* large = arena.Allocate(10000);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % ObjectArena::kRecordAlign, 0u);
  arena.Free(large, 10000);  // the sanitizers report a mismatch or a leak here
  EXPECT_EQ(arena.ChunkBytes(), 0u);
}

// Out of memory: null, nothing handed out, and the arena serves again once
// memory is back.
TEST(ObjectArena, AFailedChunkLeavesTheArenaUsable) {
  ObjectArena arena;
  {
    fakes::FailingAllocator failing(0);
    EXPECT_EQ(arena.Allocate(272), nullptr);
    EXPECT_EQ(arena.Allocate(20000), nullptr);
  }
  EXPECT_EQ(arena.ChunkBytes(), 0u);
  void* record = arena.Allocate(272);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(IsZero(record, 272));
}

// A large sketch's records lie in chunks that start on 2 MiB boundaries,
// where the system can back them with large pages; records stay packed
// one after the other within each chunk.
TEST(ObjectArena, LargeChunksStartOnLargePageBoundaries) {
  ObjectArena arena;
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  int32_t onBoundary = 0;
  unsigned char* previous = nullptr;
  int32_t packed = 0;
  for (int i = 0; i < 40000; ++i) {
    auto* record = static_cast<unsigned char*>(arena.Allocate(320));
    ASSERT_NE(record, nullptr);
    if (reinterpret_cast<uintptr_t>(record) % kLargePage == 0) ++onBoundary;
    if (previous != nullptr && record == previous + 320) ++packed;
    previous = record;
  }
  // 12.8 MB of records: chunks of 2 MiB and more from about 4 MB on.
  EXPECT_GE(onBoundary, 2);
  EXPECT_GT(packed, 40000 - 20);
}

// Records still handed out go with the arena, large ones too (the leak
// checker of the sanitizer build holds this).
TEST(ObjectArena, ReleaseFreesEveryChunkAndTheArenaStartsAgain) {
  ObjectArena arena;
  for (int i = 0; i < 1000; ++i) ASSERT_NE(arena.Allocate(320), nullptr);
  ASSERT_NE(arena.Allocate(9000), nullptr);
  EXPECT_GT(arena.ChunkBytes(), 1000u * 320u);
  arena.Release();
  EXPECT_EQ(arena.ChunkBytes(), 0u);
  EXPECT_NE(arena.Allocate(320), nullptr);
}

}  // namespace
}  // namespace vel
