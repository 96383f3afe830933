#pragma once
// Makes the engine allocator's system allocations fail after a number of
// successes, for the lifetime of the object. Reserve blocks the engine held
// before are taken back afterwards, so other tests see the state they had.
#include <cstddef>
#include <cstdlib>

#include "engine/memory/reserve_alloc.h"

namespace vel::fakes {

class FailingAllocator {
 public:
  explicit FailingAllocator(int successes)
      : hadLarge_(HasLargeReserve()), hadSmall_(HasSmallReserve()) {
    Left() = successes;
    SystemAllocator a;
    a.alloc = &Alloc;
    a.realloc = &Realloc;
    SetSystemAllocatorForTesting(a);
  }
  ~FailingAllocator() {
    SetSystemAllocatorForTesting(SystemAllocator{});
    if (hadLarge_ || hadSmall_) AllocateReserves();
  }
  FailingAllocator(const FailingAllocator&) = delete;
  FailingAllocator& operator=(const FailingAllocator&) = delete;

 private:
  static int& Left() {
    static int left = 0;
    return left;
  }
  static void* Alloc(size_t size) {
    if (Left() <= 0) return nullptr;
    --Left();
    return std::malloc(size == 0 ? 1 : size);
  }
  static void* Realloc(void* block, size_t size) {
    if (Left() <= 0) return nullptr;
    --Left();
    return std::realloc(block, size == 0 ? 1 : size);
  }

  bool hadLarge_;
  bool hadSmall_;
};

}  // namespace vel::fakes
