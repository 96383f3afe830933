#pragma once
// The pointer action protocol: an object's drag handle (a parameter's value
// box, a picture's corner) hands the pointer state machine a record whose
// handler then receives the pointer's events until it lets go.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

// Event types: 1/5 move without press, 2/6 press, 3/7 move while pressed,
// 4/8 release, any other value cancels.
inline constexpr int32_t kPointerActionMove = 1;
inline constexpr int32_t kPointerActionPress = 2;
inline constexpr int32_t kPointerActionDrag = 3;
inline constexpr int32_t kPointerActionRelease = 4;
inline constexpr int32_t kPointerActionCancel = 0;

// handler (point, modifier flags, event type, record, out cursor). Nonzero
// while it takes the event and keeps tracking; after 0, and after a release
// or a cancel whatever it answers, the caller drops the record (the record
// may already be gone).
using PointerActionFn = int32_t (*)(ScreenPoint point, int32_t modifiers, int32_t event,
                                    void* record, int32_t* cursor);

// The first member of every action record, so that the record is its own
// action.
struct PointerAction {
  PointerActionFn handler = nullptr;
  int32_t cursor = 0;  // the cursor asked for when the action was made
};

}  // namespace vel
