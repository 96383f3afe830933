#pragma once
// How a link inside formatted text looks: the popups and the tracking of
// object references share these numbers.
#include <cstdint>

namespace vel {

inline constexpr int32_t kLinkPlain = 0;
inline constexpr int32_t kLinkHovered = 1;
inline constexpr int32_t kLinkPressed = 2;

}  // namespace vel
