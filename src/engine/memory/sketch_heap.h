#pragma once
// The offset-addressed byte heap of a sketch. Every variable-length list of
// the engine lives here; objects hold byte offsets, never pointers, so the
// arena can move when it grows.
#include <cstdint>
#include <cstring>

#include "engine/base/handles.h"

namespace vel {

inline constexpr uint32_t kHeapInitialSize = 4104;
// The arena grows in whole steps of this size, about half the arena at a time.
inline constexpr uint32_t kHeapGrowth = 8192;

struct HeapBlockInfo {
  uint16_t capacity = 0;
  uint16_t count = 0;
};

// One sketch's heap. The sketch owns it (`sketch.heap`); a heap without an
// arena answers every lookup with nothing and refuses every allocation.
class SketchHeap {
 public:
  SketchHeap() = default;
  ~SketchHeap() { Release(); }
  SketchHeap(const SketchHeap&) = delete;
  SketchHeap& operator=(const SketchHeap&) = delete;

  // A fresh 4104-byte arena in place of any held one; false when memory
  // runs out (and then the heap holds none).
  bool Init();
  void Release();
  // The arena's address, for checks: it moves when the arena grows.
  const uint8_t* Arena() const { return arena_; }

  // Returns 1 and a block with count 0; 0 and handle 0 when the arena cannot grow.
  int32_t Alloc(uint32_t n, HeapHandle* out, bool mayCompact);
  int32_t AllocCounted(uint32_t n, HeapHandle* out, uint32_t count);
  void Free(HeapHandle* handle);
  // The arena goes away whole next: from now on frees only clear their
  // handles (freeing block by block would cost a walk per block).
  void BeginDiscard();
  int32_t AppendPointer(HeapHandle* handle, uint32_t item);
  void RemovePointer(HeapHandle handle, uint32_t item, bool keepOrder);
  // Removes the last occurrence, keeping the order: objects leave their
  // parents' dependents newest first, so the search stays short.
  void RemoveLastPointer(HeapHandle handle, uint32_t item);
  HeapBlockInfo GetBlockInfo(HeapHandle handle) const {
    const uint32_t* header = UsedBlockHeader(handle);
    if (header == nullptr) return {};
    return {static_cast<uint16_t>(*header & 0xffff), static_cast<uint16_t>(*header >> 16)};
  }
  // Address of the items (valid until the next call that may allocate) and count.
  uint32_t* GetBlockData(HeapHandle handle, uint32_t* count) const {
    uint32_t* header = UsedBlockHeader(handle);
    if (count) *count = header ? *header >> 16 : 0;
    return header ? header + 1 : nullptr;
  }
  uint32_t GetPointerAt(HeapHandle handle, int32_t i) const;
  int32_t IndexOf(HeapHandle handle, uint32_t item) const;
  int32_t CopyBlock(HeapHandle handle, HeapHandle* out);
  int32_t CompareBlocks(HeapHandle a, HeapHandle b, bool allowReversed, int32_t* reversed) const;
  // A new block (0 on failure or for an empty source).
  HeapHandle CopyWithoutDuplicates(HeapHandle handle, bool cyclic);
  void SetCount(HeapHandle handle, uint16_t count);
  // Trims the slack of every block now; allocation compacts on its own only
  // while compacting gives back a good share of the arena.
  void Compact();
  // Arena size and free-list head, for checks.
  uint32_t ArenaSize() const;
  uint32_t FreeListHead() const;
  // Distinct items of a cyclic list, runs counted once (at least 1; 0 empty).
  int32_t CountDistinctCyclic(HeapHandle handle) const;
  // Low-level word access (little-endian 32-bit words), for checks.
  uint32_t Word(uint32_t offset) const;
  void SetWord(uint32_t offset, uint32_t value);

 private:
  struct Trailer;
  // A used block's header word, or null for handle 0 or a handle outside
  // the arena. Inline with the readers above: recompute reads every
  // object's parents through them.
  uint32_t* UsedBlockHeader(HeapHandle handle) const {
    if (handle == 0 || arena_ == nullptr || (handle & 3) != 0 || handle < 8) return nullptr;
    uint32_t arenaBytes;
    std::memcpy(&arenaBytes, arena_ + 4, 4);
    if (handle > arenaBytes - 4) return nullptr;
    return reinterpret_cast<uint32_t*>(arena_ + handle);
  }
  uint32_t* WordAt(uint32_t offset) const { return reinterpret_cast<uint32_t*>(arena_ + offset); }
  uint32_t ArenaBytes() const;
  Trailer* TrailerOf() const;
  uint32_t FreeNext(uint32_t offset) const { return *WordAt(offset); }
  uint32_t FreeSize(uint32_t offset) const { return *WordAt(offset + 4); }
  void SetFree(uint32_t offset, uint32_t next, uint32_t size);
  uint32_t FreeEnd(uint32_t offset) const { return offset + (FreeSize(offset) + 1) * 4; }
  void InsertFree(uint32_t offset, uint32_t size);
  bool Grow();
  uint32_t CompactArena();
  void CompactWhenItPays();

  uint8_t* arena_ = nullptr;
};

}  // namespace vel
