// Allocation with reserve blocks. The reserves are plain system blocks held
// only so that they can be released when memory runs out.
#include "engine/memory/reserve_alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/services/modules.h"

namespace vel {
namespace {

void* g_largeReserve = nullptr;
void* g_smallReserve = nullptr;
void (*g_lowMemoryHandler)() = nullptr;
constexpr size_t kCacheLine = 64;

void* SystemAlloc(size_t size, bool lineAligned = false) {
  return ProgramModules().Service<SystemAllocator>().Get().Alloc(size, lineAligned);
}

void* SystemRealloc(void* block, size_t size) {
  return ProgramModules().Service<SystemAllocator>().Get().Realloc(block, size);
}

// Gives up the large reserve while it exists, else the small one; false when
// both are already gone.
bool GiveUpOneReserve() {
  if (g_largeReserve) {
    std::free(g_largeReserve);
    g_largeReserve = nullptr;
    return true;
  }
  if (g_smallReserve) {
    std::free(g_smallReserve);
    g_smallReserve = nullptr;
    return true;
  }
  return false;
}

}  // namespace

// With both reserves held, a request can reach the system three times: as it stands, after the
// large reserve is freed, and after the small one is.
void* AllocWithReserve(size_t size, uint32_t flags) {
  const bool lineAligned = (flags & kAllocCacheLine) != 0;
  void* block = SystemAlloc(size, lineAligned);
  while (block == nullptr) {
    if ((flags & kAllocNoReserve) != 0 || !GiveUpOneReserve()) return nullptr;
    block = SystemAlloc(size, lineAligned);
  }
  // Only the requested bytes are cleared; a line-aligned block of 100 bytes is rounded up to 128
  // by the default allocator, and its last 28 stay unset.
  if ((flags & kAllocZero) != 0) std::memset(block, 0, size);
  return block;
}

int32_t ReallocWithReserve(bool mayRelease, size_t size, void** block) {
  for (;;) {
    void* resized = SystemRealloc(*block, size);
    // A failed realloc leaves the old block valid, so *block is replaced only on success and the
    // retry starts from the same block.
    if (resized != nullptr) {
      *block = resized;
      return 1;
    }
    if (!mayRelease || !GiveUpOneReserve()) return 0;
  }
}

void FreeMemory(void* block) {
  std::free(block);
}

bool IsMemoryLow() {
  // The query also tries to win back the large reserve, but only while the small one is held; with
  // both gone it reports low memory without trying.
  if (g_largeReserve == nullptr && g_smallReserve != nullptr) {
    g_largeReserve = SystemAlloc(kLargeReserveSize);
  }
  return g_largeReserve == nullptr;
}

void AllocateReserves() {
  // Reserves come straight from the system allocator: through AllocWithReserve, getting one could
  // give up the other.
  if (g_smallReserve == nullptr) g_smallReserve = SystemAlloc(kSmallReserveSize);
  if (g_largeReserve == nullptr) g_largeReserve = SystemAlloc(kLargeReserveSize);
}

void AllocateReservesWithHandler(void (*handler)()) {
  AllocateReserves();
  g_lowMemoryHandler = handler;
}

void FreeReserves() {
  std::free(g_largeReserve);
  g_largeReserve = nullptr;
  std::free(g_smallReserve);
  g_smallReserve = nullptr;
}

void CheckSmallReserve() {
  // Allocation never calls the handler itself; it runs here, on each call made while the small
  // reserve is missing.
  if (g_smallReserve == nullptr && g_lowMemoryHandler != nullptr) g_lowMemoryHandler();
}

bool HasLargeReserve() {
  return g_largeReserve != nullptr;
}
bool HasSmallReserve() {
  return g_smallReserve != nullptr;
}

void* SystemAllocator::Alloc(size_t size, bool lineAligned) {
  // The size test keeps the rounding from wrapping around; a larger request falls through to
  // malloc.
  if (lineAligned && size <= SIZE_MAX - kCacheLine) {
    // aligned_alloc wants a whole number of lines; free() releases it.
    return std::aligned_alloc(kCacheLine, (size + kCacheLine - 1) / kCacheLine * kCacheLine);
  }
  return std::malloc(size == 0 ? 1 : size);
}

void* SystemAllocator::Realloc(void* block, size_t size) {
  // Realloc to size 0 may free the block and return null, which ReallocWithReserve would take for
  // failure.
  return std::realloc(block, size == 0 ? 1 : size);
}

}  // namespace vel
