#pragma once
// The marker tool (tool 17) as far as its geometric gestures go: hovering
// over a place where an angle can be marked, over a path, a tick mark or an
// angle marker opens a hover tracker. A press on a vertex starts the
// angle-mark gesture at once, a press on a crossed straight once the
// pointer moves away or the press is held; a click on a path (a crossed
// straight included) adds a tick mark there; a click on a tick mark adds a
// stroke to it and a drag moves it along its path; a press on a marker
// steps its number of arcs. Each makes one undo step. A press on empty
// paper (or a path held or dragged away from) draws free ink, which the
// marker ink keeps until the session ends; Shift while a session is open
// erases its ink.
#include <cstdint>

namespace vel {

class Modules;

// Registers the tool for id 17 with the pointer machine's tool registry.
void InstallMarkerTool(Modules& modules);
// Ends whatever it has in progress (tests).
void UninstallMarkerTool();

}  // namespace vel
