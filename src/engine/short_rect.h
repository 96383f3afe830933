#pragma once
// 16-bit screen rectangle; empty when right < left or bottom < top.
#include <cstdint>

namespace vel {

struct ShortRect {
  int16_t left = 32767;
  int16_t top = 32767;
  int16_t right = -32768;
  int16_t bottom = -32768;

  bool IsEmpty() const { return right < left || bottom < top; }
  static constexpr ShortRect Empty() { return ShortRect{}; }
  // The "everything dirty" rectangle a new sketch starts with.
  static constexpr ShortRect Everything() { return ShortRect{-32640, -32640, 32639, 32639}; }
  bool operator==(const ShortRect&) const = default;
};

}  // namespace vel
