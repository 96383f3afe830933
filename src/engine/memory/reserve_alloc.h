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

// The system allocator behind the engine's: a service of the modules, so
// that a test refuses memory on its own modules. The default is the C
// runtime's; blocks of either are given back with free().
class SystemAllocator {
 public:
  virtual ~SystemAllocator() = default;
  // A block of at least size bytes (one for 0), on a cache line when asked.
  virtual void* Alloc(size_t size, bool lineAligned);
  virtual void* Realloc(void* block, size_t size);
};

}  // namespace vel
