#pragma once
// Hiding and showing objects (state 0 shown, 1 hidden by the user, 2..4
// hidden by the engine, 4 = hidden because a new object was built on it).
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct UndoRecord;

inline constexpr int32_t kShown = 0;
inline constexpr int32_t kHiddenByUser = 1;
inline constexpr int32_t kHiddenUnderNewObject = 4;

// One undo step: UndoKind::Shown or UndoKind::Hidden. hiddenState: the state
// the object is hidden with on the hidden side of the step (the one it had
// before it was shown, or the one it was given); any but the user's rides
// along, so that undo and redo hide it as it was.
int32_t RecordHideUndo(Sketch& sketch, GObj* obj, bool shown, int32_t hiddenState = kHiddenByUser);
// Appends to the record the UndoKind::HiddenStates pair of an object of its hide lists
// when `state`, the one it has on the step's hidden side, is not the
// user's; false when memory runs out.
bool AppendHiddenState(UndoRecord* record, const GObj* obj, int32_t state);

// Nesting depth of iterated evaluation (set by the iteration code).
int32_t IterationDepth();
void SetIterationDepth(int32_t depth);

}  // namespace vel
