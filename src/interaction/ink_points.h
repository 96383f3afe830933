#pragma once
// Ink samples and the fixed-size ring that holds the newest of them: the
// stroke buffer and the pen packet ring both keep their last 10000 points,
// dropping the oldest when full. A point of pressure 0 separates strokes.
#include <array>
#include <cstdint>
#include <memory>

namespace vel {

struct InkPoint {
  float x = 0;  // sketch pixels
  float y = 0;
  float pressure = 0;  // 0..0.5; 0 separates two strokes
  bool operator==(const InkPoint&) const = default;
};

inline constexpr int32_t kInkPointCapacity = 10000;

inline bool IsInkSeparator(const InkPoint& p) {
  return p.pressure == 0.0f;
}

class InkPointRing {
 public:
  InkPointRing() : slots_(std::make_unique<std::array<InkPoint, kInkPointCapacity>>()) {}

  int32_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // Point i in order of arrival (0 oldest); i must be below Count().
  const InkPoint& At(int32_t i) const { return (*slots_)[Slot(i)]; }
  // Stores the point at the end; when full the oldest is dropped first.
  void Push(const InkPoint& p);
  // Drops the first n points (all when n >= Count()).
  void DropFront(int32_t n);
  void Clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  size_t Slot(int32_t i) const { return static_cast<size_t>((head_ + i) % kInkPointCapacity); }
  std::unique_ptr<std::array<InkPoint, kInkPointCapacity>> slots_;
  int32_t head_ = 0;
  int32_t count_ = 0;
};

}  // namespace vel
