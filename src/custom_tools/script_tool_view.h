#pragma once
// Custom tools (tool sketches of a tool list) shown in the script view:
// the script state reads and changes the tool record of the sketch, and a
// changed tool marks its list entry, so its document counts as modified.
#include "custom_tools/script_state.h"

namespace vel {

class Modules;

struct Sketch;
struct ToolList;

// The shown tool over a tool sketch; owner null for a tool-folder tool.
std::unique_ptr<ScriptTool> MakeScriptTool(ToolList* owner, Sketch* tool);

// Shows the tool (null: none) in the program's script state.
void ShowCustomToolScript(ToolList* owner, Sketch* tool);
// The shown tool and its list, or none.
void ShownCustomToolScript(ToolList** owner, Sketch** tool);
// After a tool's name changed: the title follows when it is shown.
void UpdateScriptTitleOf(Sketch* tool);

// Answers the New Tool command's script-view seams and lets the view go
// of a tool before it is destroyed.
void InstallScriptToolView(Modules& modules);

}  // namespace vel
