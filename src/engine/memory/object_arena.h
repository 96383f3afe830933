#pragma once
// Storage of a sketch's object records. Records of one size share chunks
// and are handed out one after the other, so that a sketch's objects lie
// packed in creation order with no per-record allocator header or padding
// to a cache line: a full recompute walks fewer lines, a large sketch
// touches fewer pages. A freed record is kept for the next one of its size.
// Chunks of 2 MiB and more start on a large-page boundary and ask for large
// pages. The chunks go all at once when the arena does, after the sketch's
// objects have been destroyed.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vel {

class ObjectArena {
 public:
  // Records start on a multiple of this and take a multiple of it (the
  // platform's allocation alignment).
  static constexpr uint32_t kRecordAlign = alignof(std::max_align_t);
  // Larger records are allocated one by one (and still freed with the
  // arena).
  static constexpr uint32_t kLargestPooled = 4096;

  ObjectArena() = default;
  ~ObjectArena() { Release(); }
  ObjectArena(const ObjectArena&) = delete;
  ObjectArena& operator=(const ObjectArena&) = delete;

  // A zero-filled record of at least size bytes, or null when memory runs
  // out.
  void* Allocate(uint32_t size);
  // Gives back a record; size is the one it was allocated with.
  void Free(void* record, uint32_t size);
  // Frees every chunk; records still handed out become invalid.
  void Release();

  // Records of this size that can be handed out before the arena needs
  // more memory.
  size_t SpareRecords(uint32_t size) const;
  // Bytes the chunks hold.
  size_t ChunkBytes() const { return chunkBytes_; }

 private:
  struct SizeClass {
    void* freeList = nullptr;  // each free record starts with the next one
    unsigned char* next = nullptr;
    unsigned char* end = nullptr;
    uint32_t chunkRecords = 0;  // records in the last chunk made
  };

  bool Refill(SizeClass& sizeClass, uint32_t recordBytes);

  std::vector<SizeClass> classes_;  // index: record bytes / kRecordAlign
  struct Chunk {
    void* block;  // as allocated
    size_t bytes;
  };
  std::vector<Chunk> chunks_;
  std::vector<void*> large_;  // records above kLargestPooled
  size_t chunkBytes_ = 0;
};

}  // namespace vel
