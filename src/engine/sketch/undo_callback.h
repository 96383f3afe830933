#pragma once
// History steps whose undo and redo are done by a routine of their owner
// (UndoKind::Callback): the routine is called with its data and a message.
#include <cstdint>

#include "engine/sketch/undo_record.h"

namespace vel {

struct Sketch;

// Pushes a callback step (no name id, no genus): 1, or 0 when memory runs
// out, and then the function hears at once that its step is gone (message
// 0 when perform was asked for, 1 otherwise) so that it can free its data.
int32_t RecordCallbackUndo(Sketch& sketch, UndoCallback function, bool perform, void* userData);

// Undoes (undo true) or redoes the change saved in data, in the sketch
// whose history holds the step; 0, or the failing result that stops it.
using UndoDataFunction = int32_t (*)(Sketch& sketch, uint8_t* data, int32_t size, bool undo);
// A callback step that keeps its own copy of the data, named by item
// nameItem of StringList::UndoStep in the Undo and Redo items, and pushed as done.
// 1, or 0 when memory runs out (nothing is pushed) or the data is invalid.
int32_t RecordDataUndo(Sketch& sketch, int32_t nameItem, UndoDataFunction function,
                       const void* data, int32_t size);

}  // namespace vel
