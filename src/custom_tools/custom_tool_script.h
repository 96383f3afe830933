#pragma once
// The current custom tool as a tool script, for applying it click by click
// with the toolbox: its givens that the user supplies (the automatic ones
// are matched by label when the script loads), and its steps, built in the
// sketch it is applied to once the last given is there.
#include <memory>

#include "engine/services/tool_script_services.h"

namespace vel {

struct Sketch;

// Null when the tool has no given for the user, or when automatic givens
// are missing from the sketch (the missing-givens dialog has then said
// which).
std::unique_ptr<ToolScript> MakeCustomToolScript(Sketch& sketch, Sketch* tool);

}  // namespace vel
