#pragma once
// Shift+arrows step through the toolbox: left/right inside the current
// pop-out group, up/down through the toolbox's items, wrapping around.
namespace vel {

// True when another tool became current.
bool CycleTool(bool inGroup, bool forward);

}  // namespace vel
