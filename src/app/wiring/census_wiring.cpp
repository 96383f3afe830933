#include "app/wiring/census_wiring.h"

#include "app/frame/color_menu_state.h"
#include "app/frame/motion_bar.h"
#include "commands/census_host.h"
#include "custom_tools/script_state.h"
#include "engine/services/modules.h"
#include "interaction/motion_list.h"

namespace vel {
namespace {

class AppCensusHost final : public CensusHost {
 public:
  ScriptState* script = nullptr;  // that of the workspace installed for
  bool MotionControllerShown() override { return MotionBarShown(); }
  void RefreshMotionControllerControls() override {
    if (MotionBar* bar = TheMotionBar()) bar->Refresh();
  }
  bool MotionsRunning(Sketch& sketch) override { return CountRunningMotions(sketch) > 0; }
  bool MotionsPaused(Sketch& sketch) override { return vel::MotionsPaused(sketch); }
  bool AnyDocumentMotion() override { return AnySketchHasMotions(); }
  int32_t MotionState(Sketch& sketch, const GObj* obj) override {
    return MotionStateOf(sketch, const_cast<GObj*>(obj));
  }
  // The script view's prompt says which given the user selects next; it
  // follows every selection change, however the selection was made.
  void RematchCustomTools(Sketch* sketch) override { script->TrackSelectionAgainstGivens(sketch); }
  // The context menu copies the Colour popup in this state.
  void DisableColorMenu() override { NoteColorMenu({}); }
  void UpdateColorMenu(bool hasColor, uint32_t color) override {
    NoteColorMenu({true, hasColor, color});
  }
};

AppCensusHost g_censusHost;

}  // namespace

void InstallCensusWiring(Modules& modules, Workspace& workspace) {
  g_censusHost.script = &ScriptStateOf(workspace);
  modules.Service<CensusHost>().Install(&g_censusHost);
}

}  // namespace vel
