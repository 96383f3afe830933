#pragma once
// Records a state-swap step: the objects of a chain and each one's class
// state as its state-transfer slot writes it. Drags, motions and nudges
// push one before they move anything; undo exchanges the saved states with
// the live ones.
#include <cstdint>
#include <vector>

#include "engine/sketch/gobj.h"
#include "engine/sketch/undo_record.h"

namespace vel {

// kind: UndoKind::StateSwap or UndoKind::MotionSwap. valueObjects: objects
// whose value is driven (parameters), whose value the class state does not
// hold; each one's present value is kept as well. The step goes onto the
// sketch that holds the chain. 0, or 100 when memory runs out (nothing is
// pushed then).
int32_t RecordStateSwapUndo(Sketch& sketch, const UndoDescriptor& descriptor, GObj* chain,
                            UndoKind kind, const std::vector<GObj*>& valueObjects = {});

}  // namespace vel
