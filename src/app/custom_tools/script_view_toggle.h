#pragma once
// Showing and hiding the main frame's script view bar, for the custom
// tools' menu item and the new-tool dialog's box. Without a main frame
// there is no bar: it reads hidden and showing it does nothing.
namespace vel {

bool ScriptViewShown();
void SetScriptViewShown(bool show);

}  // namespace vel
