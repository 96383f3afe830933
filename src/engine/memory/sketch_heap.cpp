// The sketch heap: a first-fit allocator over one growable arena, addressed
// by byte offsets. Free blocks form an address-ordered list so that freeing
// can merge neighbours and compaction can walk the arena in one pass.
//
// Growth and compaction are paced so that filling a sketch stays linear: the
// arena grows by about half its size (in whole 8 KB steps), and compaction,
// which walks every block, runs again only while it keeps giving back a good
// share of the arena.
#include "engine/memory/sketch_heap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/memory/reserve_alloc.h"

static_assert(std::endian::native == std::endian::little,
              "the sketch heap stores little-endian words in place");

namespace vel {

namespace {
// The trailer's size, known before its type's members are.
constexpr uint32_t kTrailerWords = 4;
}  // namespace

// Bookkeeping kept just past the arena's last block: it moves with the
// arena when it grows or the sketch switches, and leaves the arena's own
// header and block layout as they are.
struct SketchHeap::Trailer {
  // Compaction on exhaustion waits until the arena has at least this size.
  uint32_t compactFloor = 0;
  // A free block's offset (0: the list head) where the search for the
  // place of a freed block may start when that block lies beyond it: frees
  // in a run tend to land near one another, and the list can be long.
  uint32_t freeHint = 0;
  // The arena is about to be destroyed whole: frees give nothing back.
  uint32_t discarding = 0;
  uint32_t unused = 0;
};

namespace {
constexpr uint32_t kTrailerBytes = kTrailerWords * 4;
static_assert(kHeapInitialSize % 8 == 0 && kHeapGrowth % 8 == 0, "the trailer stays aligned");

// About half the arena in whole growth steps, at least one step; 0 when
// even one step would pass the 32-bit offsets.
uint32_t GrowthStep(uint32_t size) {
  const uint64_t limit = UINT32_MAX - kTrailerBytes;
  uint64_t step = std::max<uint64_t>(kHeapGrowth, size / 2 / kHeapGrowth * kHeapGrowth);
  if (size + step > limit) step = kHeapGrowth;
  return size + step > limit ? 0 : static_cast<uint32_t>(step);
}

uint16_t CapacityOf(const uint32_t* header) {
  return static_cast<uint16_t>(*header & 0xffff);
}
uint16_t CountOf(const uint32_t* header) {
  return static_cast<uint16_t>(*header >> 16);
}
void WriteHeader(uint32_t* header, uint32_t capacity, uint32_t count) {
  *header = (capacity & 0xffff) | (count << 16);
}

}  // namespace

uint32_t SketchHeap::ArenaBytes() const {
  return arena_ ? *WordAt(4) : 0;
}

SketchHeap::Trailer* SketchHeap::TrailerOf() const {
  return reinterpret_cast<Trailer*>(arena_ + ArenaBytes());
}

void SketchHeap::SetFree(uint32_t offset, uint32_t next, uint32_t size) {
  *WordAt(offset) = next;
  *WordAt(offset + 4) = size;
}

// Inserts a free block of `size` words at `offset` in address order and
// merges it with the following, then the preceding, free block.
void SketchHeap::InsertFree(uint32_t offset, uint32_t size) {
  Trailer* trailer = TrailerOf();
  uint32_t prev = trailer->freeHint < offset ? trailer->freeHint : 0;
  uint32_t cur = FreeNext(prev);
  while (cur != 0 && cur < offset) {
    prev = cur;
    cur = FreeNext(cur);
  }
  SetFree(offset, cur, size);
  *WordAt(prev) = offset;  // prev 0 is the list head word
  if (cur != 0 && FreeEnd(offset) == cur) {
    SetFree(offset, FreeNext(cur), FreeSize(offset) + FreeSize(cur) + 1);
  }
  if (prev != 0 && FreeEnd(prev) == offset) {
    SetFree(prev, FreeNext(offset), FreeSize(prev) + FreeSize(offset) + 1);
    trailer->freeHint = prev;
  } else {
    trailer->freeHint = offset;
  }
}

bool SketchHeap::Grow() {
  const uint32_t oldSize = ArenaBytes();
  const uint32_t step = GrowthStep(oldSize);
  if (step == 0) return false;
  const Trailer trailer = *TrailerOf();
  void* block = arena_;
  if (!ReallocWithReserve(true, size_t{oldSize} + step + kTrailerBytes, &block)) return false;
  arena_ = static_cast<uint8_t*>(block);
  *WordAt(4) = oldSize + step;
  *TrailerOf() = trailer;
  // Append at the end of the free list, merging with a last block that
  // ends exactly at the old arena end.
  uint32_t prev = 0;
  uint32_t cur = FreeNext(0);
  while (cur != 0) {
    prev = cur;
    cur = FreeNext(cur);
  }
  const uint32_t words = step / 4 - 1;
  if (prev != 0 && FreeEnd(prev) == oldSize) {
    SetFree(prev, 0, FreeSize(prev) + words + 1);
  } else {
    SetFree(oldSize, 0, words);
    *WordAt(prev) = oldSize;
  }
  return true;
}

// Trims the slack of every used block; answers the bytes given back.
uint32_t SketchHeap::CompactArena() {
  const uint32_t end = ArenaBytes();
  uint32_t reclaimed = 0;
  uint32_t offset = 8;
  uint32_t nextFree = FreeNext(0);
  while (offset < end) {
    if (offset == nextFree) {
      uint32_t span = (FreeSize(offset) + 1) * 4;
      nextFree = FreeNext(offset);
      offset += span;
      continue;
    }
    uint32_t* header = WordAt(offset);
    uint32_t capacity = CapacityOf(header);
    uint32_t count = CountOf(header);
    uint32_t span = (capacity + 1) * 4;
    if (capacity > count + 6) {
      WriteHeader(header, count + 4, count);
      uint32_t rest = offset + (count + 5) * 4;
      InsertFree(rest, capacity - count - 5);
      reclaimed += (capacity - count - 4) * 4;
      // The freed tail may have merged with the free block after it.
      uint32_t f = FreeNext(0);
      while (f != 0 && f < rest) f = FreeNext(f);
      nextFree = f;
      span = (count + 5) * 4;
    }
    offset += span;
  }
  return reclaimed;
}

// Compaction costs a walk of the whole arena. It pays while it gives back
// at least an eighth of the arena; after one that gives back less, the next
// waits until the arena has doubled.
void SketchHeap::CompactWhenItPays() {
  const uint32_t size = ArenaBytes();
  if (size < TrailerOf()->compactFloor) return;
  const uint32_t reclaimed = CompactArena();
  TrailerOf()->compactFloor =
      reclaimed >= size / 8 ? size
                            : static_cast<uint32_t>(std::min<uint64_t>(2ull * size, UINT32_MAX));
}

uint32_t SketchHeap::Word(uint32_t offset) const {
  return *WordAt(offset);
}
void SketchHeap::SetWord(uint32_t offset, uint32_t value) {
  *WordAt(offset) = value;
}

bool SketchHeap::Init() {
  static_assert(sizeof(Trailer) == kTrailerBytes);
  Release();
  auto* arena = static_cast<uint8_t*>(AllocWithReserve(kHeapInitialSize + kTrailerBytes, 0));
  if (arena == nullptr) return false;
  auto* words = reinterpret_cast<uint32_t*>(arena);
  words[0] = 8;
  words[1] = kHeapInitialSize;
  words[2] = 0;
  words[3] = kHeapInitialSize / 4 - 3;  // 1023 words after its next-word
  *reinterpret_cast<Trailer*>(arena + kHeapInitialSize) = Trailer{};
  arena_ = arena;
  return true;
}

void SketchHeap::Release() {
  if (arena_ != nullptr) FreeMemory(arena_);
  arena_ = nullptr;
}

uint32_t SketchHeap::ArenaSize() const {
  return ArenaBytes();
}
uint32_t SketchHeap::FreeListHead() const {
  return arena_ ? FreeNext(0) : 0;
}

void SketchHeap::Compact() {
  if (arena_ != nullptr) CompactArena();
}

int32_t SketchHeap::Alloc(uint32_t n, HeapHandle* out, bool mayCompact) {
  *out = 0;
  if (arena_ == nullptr) return 0;
  if (n < 2) n = 2;
  // Capacity is a 16-bit field and a block taken whole may be n + 2 words.
  if (n > 0xfffc) return 0;
  bool compacted = false;
  for (;;) {
    uint32_t prev = 0;
    uint32_t cur = FreeNext(0);
    while (cur != 0 && FreeSize(cur) < n && FreeNext(cur) != 0) {
      prev = cur;
      cur = FreeNext(cur);
    }
    if (cur == 0 || FreeSize(cur) < n) {
      if (mayCompact && !compacted) {
        CompactWhenItPays();
        compacted = true;
        continue;
      }
      if (!Grow()) return 0;
      continue;
    }
    uint32_t size = FreeSize(cur);
    uint32_t next = FreeNext(cur);
    uint32_t capacity = size;
    if (size >= n + 3) {
      uint32_t rest = cur + (n + 1) * 4;
      SetFree(rest, next, size - n - 1);
      next = rest;
      capacity = n;
    }
    *WordAt(prev) = next;
    // The block taken is no longer free; the one before it still is.
    if (TrailerOf()->freeHint == cur) TrailerOf()->freeHint = prev;
    WriteHeader(WordAt(cur), capacity, 0);
    *out = cur;
    return 1;
  }
}

int32_t SketchHeap::AllocCounted(uint32_t n, HeapHandle* out, uint32_t count) {
  if (!Alloc(n, out, true)) return 0;
  uint32_t* header = WordAt(*out);
  WriteHeader(header, CapacityOf(header), count > CapacityOf(header) ? CapacityOf(header) : count);
  return 1;
}

void SketchHeap::Free(HeapHandle* handle) {
  uint32_t* header = UsedBlockHeader(*handle);
  if (header == nullptr || TrailerOf()->discarding != 0) {
    *handle = 0;
    return;
  }
  InsertFree(*handle, CapacityOf(header));
  *handle = 0;
}

void SketchHeap::BeginDiscard() {
  if (arena_ != nullptr) TrailerOf()->discarding = 1;
}

int32_t SketchHeap::AppendPointer(HeapHandle* handle, uint32_t item) {
  if (*handle == 0) {
    HeapHandle fresh = 0;
    if (!Alloc(2, &fresh, true)) return 0;
    *handle = fresh;
  }
  uint32_t* header = UsedBlockHeader(*handle);
  if (header == nullptr) return 0;
  uint32_t capacity = CapacityOf(header);
  uint32_t count = CountOf(header);
  if (count >= capacity) {
    uint32_t grown = capacity <= 30 ? capacity + capacity : capacity + 32;
    if (grown > 0xfffc) return 0;
    HeapHandle bigger = 0;
    if (!Alloc(grown, &bigger, true)) return 0;
    // Alloc may have moved the arena: re-read everything through the base.
    std::memcpy(WordAt(bigger + 4), WordAt(*handle + 4), count * 4);
    uint32_t* newHeader = WordAt(bigger);
    WriteHeader(newHeader, CapacityOf(newHeader), count);
    HeapHandle old = *handle;
    Free(&old);
    *handle = bigger;
    header = WordAt(bigger);
  }
  *WordAt(*handle + 4 + count * 4) = item;
  WriteHeader(header, CapacityOf(header), count + 1);
  return 1;
}

void SketchHeap::RemovePointer(HeapHandle handle, uint32_t item, bool keepOrder) {
  uint32_t* header = UsedBlockHeader(handle);
  if (header == nullptr) return;
  uint32_t count = CountOf(header);
  uint32_t* items = header + 1;
  for (uint32_t i = 0; i < count; ++i) {
    if (items[i] != item) continue;
    if (keepOrder) {
      std::memmove(items + i, items + i + 1, (count - i - 1) * 4);
    } else {
      items[i] = items[count - 1];
    }
    WriteHeader(header, CapacityOf(header), count - 1);
    return;
  }
}

void SketchHeap::RemoveLastPointer(HeapHandle handle, uint32_t item) {
  uint32_t* header = UsedBlockHeader(handle);
  if (header == nullptr) return;
  const uint32_t count = CountOf(header);
  uint32_t* items = header + 1;
  for (uint32_t i = count; i-- > 0;) {
    if (items[i] != item) continue;
    std::memmove(items + i, items + i + 1, (count - i - 1) * 4);
    WriteHeader(header, CapacityOf(header), count - 1);
    return;
  }
}

uint32_t SketchHeap::GetPointerAt(HeapHandle handle, int32_t i) const {
  uint32_t count = 0;
  const uint32_t* items = GetBlockData(handle, &count);
  if (items == nullptr || i < 0 || static_cast<uint32_t>(i) >= count) return 0;
  return items[i];
}

int32_t SketchHeap::IndexOf(HeapHandle handle, uint32_t item) const {
  uint32_t count = 0;
  const uint32_t* items = GetBlockData(handle, &count);
  for (uint32_t i = 0; i < count; ++i) {
    if (items[i] == item) return static_cast<int32_t>(i);
  }
  return -1;
}

void SketchHeap::SetCount(HeapHandle handle, uint16_t count) {
  uint32_t* header = UsedBlockHeader(handle);
  if (header == nullptr) return;
  WriteHeader(header, CapacityOf(header), count > CapacityOf(header) ? CapacityOf(header) : count);
}

int32_t SketchHeap::CopyBlock(HeapHandle handle, HeapHandle* out) {
  *out = 0;
  uint32_t count = 0;
  GetBlockData(handle, &count);
  if (count == 0) return 1;
  HeapHandle copy = 0;
  if (!Alloc(count, &copy, true)) return 0;
  // Re-read the source after the allocation, which may have moved the arena.
  std::memcpy(WordAt(copy + 4), WordAt(handle + 4), count * 4);
  uint32_t* header = WordAt(copy);
  WriteHeader(header, CapacityOf(header), count);
  *out = copy;
  return 1;
}

int32_t SketchHeap::CompareBlocks(HeapHandle a, HeapHandle b, bool allowReversed,
                                  int32_t* reversed) const {
  if (reversed) *reversed = 0;
  uint32_t countA = 0;
  uint32_t countB = 0;
  const uint32_t* itemsA = GetBlockData(a, &countA);
  const uint32_t* itemsB = GetBlockData(b, &countB);
  if (countA != countB) return 0;
  if (countA == 0) return 1;
  if (std::memcmp(itemsA, itemsB, countA * 4) == 0) return 1;
  if (!allowReversed) return 0;
  for (uint32_t i = 0; i < countA; ++i) {
    if (itemsA[i] != itemsB[countA - 1 - i]) return 0;
  }
  if (reversed) *reversed = 1;
  return 1;
}

HeapHandle SketchHeap::CopyWithoutDuplicates(HeapHandle handle, bool cyclic) {
  uint32_t count = 0;
  GetBlockData(handle, &count);
  if (count == 0) return 0;
  HeapHandle copy = 0;
  if (!Alloc(count, &copy, true)) return 0;
  const uint32_t* items = WordAt(handle + 4);
  uint32_t* out = WordAt(copy + 4);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t item = items[i];
    bool drop = false;
    if (cyclic) {
      drop = kept > 0 && out[kept - 1] == item;
    } else {
      for (uint32_t j = 0; j < kept && !drop; ++j) drop = out[j] == item;
    }
    if (!drop) out[kept++] = item;
  }
  if (cyclic && kept > 1 && out[kept - 1] == out[0]) --kept;
  uint32_t* header = WordAt(copy);
  WriteHeader(header, CapacityOf(header), kept);
  return copy;
}

int32_t SketchHeap::CountDistinctCyclic(HeapHandle handle) const {
  uint32_t count = 0;
  const uint32_t* items = GetBlockData(handle, &count);
  if (count == 0) return 0;
  int32_t distinct = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t pred = items[i == 0 ? count - 1 : i - 1];
    if (items[i] != pred) ++distinct;
  }
  return distinct < 1 ? 1 : distinct;
}

}  // namespace vel
