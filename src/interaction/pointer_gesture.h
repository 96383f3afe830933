#pragma once
// The small rules that turn raw pointer positions into gestures: when a
// press becomes a drag, what rectangle a rubber band spans and what a press
// of each tool means.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/class_table.h"
#include "interaction/pointer_tools.h"

namespace vel {

// A press becomes a drag once the pointer is more than this many sketch
// pixels away on either axis, or once it has been held this long.
inline constexpr int32_t kDragThreshold = 6;
inline constexpr int64_t kHoldToDragMs = 500;
// A rubber band smaller than this in both width and height selects nothing.
inline constexpr int32_t kMarqueeMinimum = 8;

bool BeyondDragThreshold(ScreenPoint press, ScreenPoint current);

// The rectangle spanned by two corners (ordered); empty when it is below
// kMarqueeMinimum in both directions.
ShortRect MarqueeRect(ScreenPoint press, ScreenPoint current);

// What a press does with each tool (ids 1..17).
enum ToolPressKind : int32_t {
  kToolPressArrow = 0,
  kToolPressConstruction = 1,
  kToolPressInformation = 2,
  kToolPressText = 3,
  kToolPressHoverFirst = 4,
  kToolPressNothing = 5,
};
// The press kind of a tool; an unknown tool does nothing.
int32_t ToolPressBehaviour(int32_t tool);
// Tools 1..3 are the arrow variants.
inline bool IsArrowTool(int32_t tool) {
  return tool >= kToolTranslateArrow && tool <= kToolDilateArrow;
}

}  // namespace vel
