/*
 * Passes both calls straight to the main frame and keeps no state.
 */
#include "app/custom_tools/script_view_toggle.h"

#include "app/shell/frame_access.h"

namespace vel {

bool ScriptViewShown() {
  return FrameScriptViewShown();
}

void SetScriptViewShown(bool show) {
  ShowFrameScriptView(show);
}

}  // namespace vel
