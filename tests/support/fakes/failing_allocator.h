#pragma once
// The engine allocator's system allocations answered by the test, on the
// test's modules while the object lives. FailingAllocator fails them after
// a number of successes; reserve blocks the engine held before are taken
// back afterwards, so other tests see the state they had.
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "engine/memory/reserve_alloc.h"
#include "fakes/scoped_service.h"

namespace vel::fakes {

// The test's functions in place of the system's; a null one is the
// system's.
class StandInAllocator : public SystemAllocator {
 public:
  using AllocFunction = void* (*)(size_t);
  using ReallocFunction = void* (*)(void*, size_t);
  explicit StandInAllocator(AllocFunction alloc, ReallocFunction realloc = nullptr)
      : alloc_(alloc), realloc_(realloc) {}
  void* Alloc(size_t size, bool lineAligned) override {
    return alloc_ != nullptr ? alloc_(size) : SystemAllocator::Alloc(size, lineAligned);
  }
  void* Realloc(void* block, size_t size) override {
    return realloc_ != nullptr ? realloc_(block, size) : SystemAllocator::Realloc(block, size);
  }

 private:
  AllocFunction alloc_;
  ReallocFunction realloc_;
  ScopedService<SystemAllocator> inPlace_{this};
};

class FailingAllocator {
 public:
  explicit FailingAllocator(int successes)
      : hadLarge_(HasLargeReserve()), hadSmall_(HasSmallReserve()) {
    Left() = successes;
  }
  ~FailingAllocator() {
    allocator_.reset();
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
  std::unique_ptr<StandInAllocator> allocator_ =
      std::make_unique<StandInAllocator>(&Alloc, &Realloc);
};

}  // namespace vel::fakes
