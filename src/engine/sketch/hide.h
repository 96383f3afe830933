#pragma once
// Hiding and showing objects (state 0 shown, 1 hidden by the user, 2..4
// hidden by the engine, 4 = hidden because a new object was built on it).
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

inline constexpr int32_t kShown = 0;
inline constexpr int32_t kHiddenByUser = 1;
inline constexpr int32_t kHiddenUnderNewObject = 4;

// One undo step: UndoKind::Shown or UndoKind::Hidden.
int32_t RecordHideUndo(Sketch& sketch, GObj* obj, bool shown);

// Nesting depth of iterated evaluation (set by the iteration code).
int32_t IterationDepth();
void SetIterationDepth(int32_t depth);

}  // namespace vel
