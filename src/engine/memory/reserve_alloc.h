#pragma once
// The engine allocator: two reserve blocks (40960 and 10240 bytes) are given
// up, one after the other, when the system refuses memory, so an allocation
// can still succeed and the user can save.
#include <cstddef>
#include <cstdint>

namespace vel {

inline constexpr uint32_t kAllocZero = 4;         // zero-fill the block
inline constexpr uint32_t kAllocNoReserve = 128;  // never give up a reserve
inline constexpr uint32_t kAllocCacheLine = 256;  // start the block on a cache line
inline constexpr size_t kLargeReserveSize = 40960;
inline constexpr size_t kSmallReserveSize = 10240;

void* AllocWithReserve(size_t size, uint32_t flags);
// 1 with *block replaced, 0 with it unchanged.
int32_t ReallocWithReserve(bool mayRelease, size_t size, void** block);
void FreeMemory(void* block);
bool IsMemoryLow();
void AllocateReserves();
void AllocateReservesWithHandler(void (*handler)());
void FreeReserves();
void CheckSmallReserve();
bool HasLargeReserve();
bool HasSmallReserve();

// Test seam: the system allocator behind the engine's. A null function
// restores malloc/realloc.
struct SystemAllocator {
  void* (*alloc)(size_t) = nullptr;
  void* (*realloc)(void*, size_t) = nullptr;
};
void SetSystemAllocatorForTesting(SystemAllocator allocator);

}  // namespace vel
