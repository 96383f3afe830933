#pragma once
// The sketch's mark slots: marked givens of the transform and construct
// commands (object reference and state per slot).
#include <array>
#include <cstdint>

namespace vel {

inline constexpr int32_t kMarkSlotCount = 31;
inline constexpr int32_t kMarkSlotCoordSystem = 24;

struct MarkSlot {
  int32_t object = 0;
  int32_t state = 0;
};

using MarkSlots = std::array<MarkSlot, kMarkSlotCount>;

}  // namespace vel
