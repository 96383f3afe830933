#pragma once
// The marker tool (tool 17) as far as its geometric gesture goes: hovering
// over a place where an angle can be marked, or over an angle marker, opens
// a hover tracker; a press on a vertex starts the angle-mark gesture at
// once, a press on a crossed straight once the pointer moves away, and a
// press on a marker steps its number of arcs. Release makes the marker and
// its points as one undo step. Free strokes are not part of it.
#include <cstdint>

namespace vel {

// Registers the tool for id 17 with the pointer machine's tool registry.
void InstallMarkerTool();
// Takes it back, ending whatever it has in progress (tests).
void UninstallMarkerTool();

}  // namespace vel
