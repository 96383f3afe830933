#include "interaction/ink_points.h"

namespace vel {

void InkPointRing::Push(const InkPoint& p) {
  if (count_ == kInkPointCapacity) {
    // Full: the oldest place is overwritten and the start moves on, which
    // keeps the newest points without moving the others.
    (*slots_)[static_cast<size_t>(head_)] = p;
    head_ = (head_ + 1) % kInkPointCapacity;
    return;
  }
  (*slots_)[Slot(count_)] = p;
  ++count_;
}

void InkPointRing::DropFront(int32_t n) {
  if (n <= 0) return;
  if (n >= count_) {
    Clear();
    return;
  }
  head_ = (head_ + n) % kInkPointCapacity;
  count_ -= n;
}

}  // namespace vel
