#pragma once
// The offset-addressed byte heap of a sketch. Every variable-length list of
// the engine lives here; objects hold byte offsets, never pointers, so the
// arena can move when it grows. The current sketch's arena is the heap base.
#include <cstdint>
#include <cstring>

#include "engine/handles.h"

namespace vel {

inline constexpr uint32_t kHeapInitialSize = 4104;
// The arena grows in whole steps of this size, about half the arena at a time.
inline constexpr uint32_t kHeapGrowth = 8192;

struct HeapBlockInfo {
  uint16_t capacity = 0;
  uint16_t count = 0;
};

// The heap base: arena address of the current sketch (null with none).
uint8_t* HeapBase();
void SetHeapBase(uint8_t* base);

namespace detail {
extern uint8_t* g_heapBase;
// A used block's header word, or null for handle 0 or a handle outside the
// arena. Inline with the readers below: recompute reads every object's
// parents through them.
inline uint32_t* UsedBlockHeader(HeapHandle handle) {
  if (handle == 0 || g_heapBase == nullptr || (handle & 3) != 0 || handle < 8) return nullptr;
  uint32_t arenaBytes;
  std::memcpy(&arenaBytes, g_heapBase + 4, 4);
  if (handle > arenaBytes - 4) return nullptr;
  return reinterpret_cast<uint32_t*>(g_heapBase + handle);
}
}  // namespace detail

struct SketchHeap {
  // A fresh 4104-byte arena; null on failure.
  static uint8_t* Create();
  static void Destroy(uint8_t* arena);
  // Returns 1 and a block with count 0; 0 and handle 0 when the arena cannot grow.
  static int32_t Alloc(uint32_t n, HeapHandle* out, bool mayCompact);
  static int32_t AllocCounted(uint32_t n, HeapHandle* out, uint32_t count);
  static void Free(HeapHandle* handle);
  // The current arena goes away whole next: from now on frees only clear
  // their handles (freeing block by block would cost a walk per block).
  static void BeginDiscard();
  static int32_t AppendPointer(HeapHandle* handle, uint32_t item);
  static void RemovePointer(HeapHandle handle, uint32_t item, bool keepOrder);
  // Removes the last occurrence, keeping the order: objects leave their
  // parents' dependents newest first, so the search stays short.
  static void RemoveLastPointer(HeapHandle handle, uint32_t item);
  static HeapBlockInfo GetBlockInfo(HeapHandle handle) {
    const uint32_t* header = detail::UsedBlockHeader(handle);
    if (header == nullptr) return {};
    return {static_cast<uint16_t>(*header & 0xffff), static_cast<uint16_t>(*header >> 16)};
  }
  // Address of the items (valid until the next call that may allocate) and count.
  static uint32_t* GetBlockData(HeapHandle handle, uint32_t* count) {
    uint32_t* header = detail::UsedBlockHeader(handle);
    if (count) *count = header ? *header >> 16 : 0;
    return header ? header + 1 : nullptr;
  }
  static uint32_t GetPointerAt(HeapHandle handle, int32_t i);
  static int32_t IndexOf(HeapHandle handle, uint32_t item);
  static int32_t CopyBlock(HeapHandle handle, HeapHandle* out);
  static int32_t CompareBlocks(HeapHandle a, HeapHandle b, bool allowReversed, int32_t* reversed);
  // A new block (0 on failure or for an empty source).
  static HeapHandle CopyWithoutDuplicates(HeapHandle handle, bool cyclic);
  static void SetCount(HeapHandle handle, uint16_t count);
  // Trims the slack of every block now; allocation compacts on its own only
  // while compacting gives back a good share of the arena.
  static void Compact();
  // Arena size and free-list head, for checks.
  static uint32_t ArenaSize();
  static uint32_t FreeListHead();
};

int32_t CountDistinctCyclic(HeapHandle handle);

// Low-level word access to the current arena (little-endian 32-bit words).
uint32_t HeapWord(uint32_t offset);
void SetHeapWord(uint32_t offset, uint32_t value);

}  // namespace vel
