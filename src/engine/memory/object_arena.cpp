#include "engine/memory/object_arena.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/memory/reserve_alloc.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VEL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VEL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VEL_POISON(address, size) ((void)(address), (void)(size))
#define VEL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace vel {
namespace {

// A chunk holds this many records at first and twice as many each time
// its size runs out again, up to about this many bytes: a small sketch
// stays small and a large one makes few chunks. Each large chunk is a
// mapping of its own, whose release costs a system call and a flush of
// every thread's address cache: 1 MiB chunks made closing a 200 000-object
// sketch spend most of its time unmapping. Pages of a chunk that no record
// reached were never touched and cost nothing.
constexpr uint32_t kFirstChunkRecords = 16;
constexpr size_t kLargestChunkBytes = size_t{8} << 20;
// Chunks of at least this size start on a boundary of it and ask the
// system for large pages: a large sketch then takes one page fault per
// 2 MiB instead of per 4 KiB as it is made or opened, and a full recompute
// walks its records with few address-cache misses.
constexpr size_t kLargePageBytes = size_t{2} << 20;

// Where the records of a chunk allocated at `block` start.
unsigned char* RecordsStart(unsigned char* block, size_t bytes) {
  if (bytes < kLargePageBytes) return block;
  const auto address = reinterpret_cast<uintptr_t>(block);
  const uintptr_t aligned = (address + kLargePageBytes - 1) & ~(uintptr_t{kLargePageBytes} - 1);
  return block + (aligned - address);
}

void AdviseLargePages(unsigned char* records, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const size_t whole = bytes / kLargePageBytes * kLargePageBytes;
  // Advice only: a system without large pages keeps small ones.
  if (whole > 0) (void)madvise(records, whole, MADV_HUGEPAGE);
#else
  (void)records;
  (void)bytes;
#endif
}

uint32_t RoundUp(uint32_t size) {
  return (size + ObjectArena::kRecordAlign - 1) / ObjectArena::kRecordAlign *
         ObjectArena::kRecordAlign;
}

}  // namespace

void* ObjectArena::Allocate(uint32_t size) {
  if (size == 0) size = 1;
  if (size > kLargestPooled) {
    try {
      large_.reserve(large_.size() + 1);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    void* record = AllocWithReserve(size, kAllocZero);
    if (record != nullptr) large_.push_back(record);
    return record;
  }
  const uint32_t recordBytes = RoundUp(size);
  const size_t index = recordBytes / kRecordAlign;
  try {
    if (classes_.size() <= index) classes_.resize(index + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  SizeClass& sizeClass = classes_[index];
  void* record = sizeClass.freeList;
  if (record != nullptr) {
    VEL_UNPOISON(record, recordBytes);
    sizeClass.freeList = *static_cast<void**>(record);
  } else {
    if (sizeClass.next == sizeClass.end && !Refill(sizeClass, recordBytes)) return nullptr;
    record = sizeClass.next;
    sizeClass.next += recordBytes;
    VEL_UNPOISON(record, recordBytes);
  }
  std::memset(record, 0, recordBytes);
  return record;
}

void ObjectArena::Free(void* record, uint32_t size) {
  if (record == nullptr) return;
  if (size == 0) size = 1;
  if (size > kLargestPooled) {
    for (size_t i = large_.size(); i-- > 0;) {
      if (large_[i] != record) continue;
      large_[i] = large_.back();
      large_.pop_back();
      FreeMemory(record);
      return;
    }
    return;  // not one of ours: leave it rather than free a stranger
  }
  const uint32_t recordBytes = RoundUp(size);
  SizeClass& sizeClass = classes_[recordBytes / kRecordAlign];
  *static_cast<void**>(record) = sizeClass.freeList;
  sizeClass.freeList = record;
  VEL_POISON(record, recordBytes);
}

size_t ObjectArena::SpareRecords(uint32_t size) const {
  if (size == 0) size = 1;
  if (size > kLargestPooled) return 0;
  const uint32_t recordBytes = RoundUp(size);
  const size_t index = recordBytes / kRecordAlign;
  if (index >= classes_.size()) return 0;
  const SizeClass& sizeClass = classes_[index];
  size_t spare = static_cast<size_t>(sizeClass.end - sizeClass.next) / recordBytes;
  for (void* record = sizeClass.freeList; record != nullptr;) {
    ++spare;
    VEL_UNPOISON(record, sizeof(void*));
    void* next = *static_cast<void**>(record);
    VEL_POISON(record, sizeof(void*));
    record = next;
  }
  return spare;
}

bool ObjectArena::Refill(SizeClass& sizeClass, uint32_t recordBytes) {
  uint32_t records = sizeClass.chunkRecords == 0 ? kFirstChunkRecords : sizeClass.chunkRecords * 2;
  while (records > 1 && size_t{records} * recordBytes > kLargestChunkBytes) records /= 2;
  const size_t bytes = size_t{records} * recordBytes;
  try {
    chunks_.reserve(chunks_.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A large chunk takes room to start on a large-page boundary.
  const size_t slack = bytes >= kLargePageBytes ? kLargePageBytes : 0;
  auto* block = static_cast<unsigned char*>(AllocWithReserve(bytes + slack, 0));
  if (block == nullptr) return false;
  unsigned char* start = RecordsStart(block, bytes);
  AdviseLargePages(start, bytes);
  chunks_.push_back(Chunk{block, bytes + slack});
  chunkBytes_ += bytes + slack;
  sizeClass.next = start;
  sizeClass.end = start + bytes;
  sizeClass.chunkRecords = records;
  VEL_POISON(block, bytes + slack);
  return true;
}

void ObjectArena::Release() {
  for (const Chunk& chunk : chunks_) {
    VEL_UNPOISON(chunk.block, chunk.bytes);
    FreeMemory(chunk.block);
  }
  chunks_.clear();
  for (void* record : large_) FreeMemory(record);
  large_.clear();
  classes_.clear();
  chunkBytes_ = 0;
}

}  // namespace vel
