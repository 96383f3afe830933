#pragma once
// Paste of objects: a copied selection is a tool-shaped sketch (see
// tool_build.h), and pasting reproduces its steps in the target sketch at
// the paste position (commands/edit/clipboard_selection.h chooses it).
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct Sketch;

// Creates the tool-shaped sketch's objects in the sketch (which must be
// current), moved by the paste position, as one undoable step, and selects
// them. 0, 100 or the failing step's code.
int32_t PlacePastedObjects(Sketch& sketch, Sketch* pasted, const ShortRect& copied);

}  // namespace vel
