#pragma once
// Shift+arrows step through the toolbox: left/right inside the current
// pop-out group, up/down through the toolbox's items, wrapping around.
namespace vel {

class PointerStateMachine;

// True when another tool became current.
bool CycleTool(PointerStateMachine& machine, bool inGroup, bool forward);

}  // namespace vel
