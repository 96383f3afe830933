#pragma once
// What the coordinate-system files share among themselves.
#include <cstdint>

#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"

namespace vel {

// Registers the apply routine of the grid-change undo kinds
// (UndoKind::PolarGrid to AxisChange).
void InstallCoordSystemUndo();
// The mark slots' chooser: another defined coordinate system than the one
// leaving slot 24 (search only), remembering that the leaving one may take
// the slot back; null when there is none.
GObj* FindOtherCoordSystem(Sketch& sketch, GObj* excluded);

}  // namespace vel
