/*
 * Decides from two points whether a press has become a drag and what rectangle it spans, and looks
 * up the press kind of a tool.
 */
#include "interaction/pointer_gesture.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vel {
namespace {

// Indexed by tool id minus one, so the order must follow the ids: tool 12 reads entry 11, the
// information press.
constexpr std::array<int32_t, 17> kToolPress = {
    kToolPressArrow,        kToolPressArrow,        kToolPressArrow,        kToolPressConstruction,
    kToolPressConstruction, kToolPressConstruction, kToolPressConstruction, kToolPressConstruction,
    kToolPressConstruction, kToolPressConstruction, kToolPressConstruction, kToolPressInformation,
    kToolPressText,         kToolPressNothing,      kToolPressNothing,      kToolPressConstruction,
    kToolPressHoverFirst,
};

}  // namespace

bool BeyondDragThreshold(ScreenPoint press, ScreenPoint current) {
  // The axes are judged separately: a move by (6, 6) is still a click, one by (7, 0) a drag.
  return std::abs(current.x - press.x) > kDragThreshold ||
         std::abs(current.y - press.y) > kDragThreshold;
}

ShortRect MarqueeRect(ScreenPoint press, ScreenPoint current) {
  ShortRect rect{std::min(press.x, current.x), std::min(press.y, current.y),
                 std::max(press.x, current.x), std::max(press.y, current.y)};
  // A band of 7 by 7 is empty, one of 20 by 2 is kept.
  if (rect.right - rect.left < kMarqueeMinimum && rect.bottom - rect.top < kMarqueeMinimum) {
    return ShortRect::Empty();
  }
  return rect;
}

int32_t ToolPressBehaviour(int32_t tool) {
  if (tool < 1 || tool > static_cast<int32_t>(kToolPress.size())) return kToolPressNothing;
  return kToolPress[static_cast<size_t>(tool - 1)];
}

}  // namespace vel
