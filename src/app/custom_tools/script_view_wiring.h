#pragma once
// The script view in the main frame's "ScriptView" dock, joined to the
// program's script state: the state drives the view, the view asks the
// state for rows and prompts and hands it the user's actions.
class QDockWidget;

namespace vel {

class ScriptState;
class ScriptView;

// Puts the view into the dock (once) and connects it to the script state
// (that of the frame's workspace).
void AttachScriptView(ScriptState& state, QDockWidget* dock);
// Disconnects the state from the view before the frame goes.
void DetachScriptView();
// The attached view, for tests; null when none.
ScriptView* AttachedScriptView();

}  // namespace vel
