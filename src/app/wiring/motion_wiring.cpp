#include "app/wiring/motion_wiring.h"

#include "app/frame/motion_bar.h"
#include "app/shell/status_hint.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "document/preferences.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "interaction/motion_list.h"
#include "interaction/motion_module.h"
#include "interaction/pointer_handlers.h"

namespace vel {
namespace {

constexpr int32_t kShowMotionBarRecord = 105;

// The speed unit follows the preference each time a command starts or
// changes motions.
void FollowSpeedPreference() {
  SetSpeedUnit(AppPreferences().motionSpeed);
}

// The pointer's hints about what a gesture would do go to the status bar.
class PointerHints final : public StatusHintHandler {
 public:
  void ShowHint(Sketch& sketch, int32_t index, GObj* obj) override {
    RequestObjectHint(sketch, index, obj);
  }
  void DropHint() override { ClearStatusProvider(false); }
};
PointerHints g_pointerHints;

bool AnythingSelected(const Sketch* sketch) {
  return sketch != nullptr && sketch->At(sketch->selectionHead) != nullptr;
}

}  // namespace

void InstallMotionWiring(Modules& modules) {
  InstallMotions(modules);
  FollowSpeedPreference();
  modules.Service<StatusHintHandler>().Install(&g_pointerHints);
  InstallCommandAction(modules, CommandAction::Animate, [](Sketch* sketch, int32_t) {
    if (sketch == nullptr) return;
    FollowSpeedPreference();
    DoMotionCommand(sketch, 0);
    // The controller comes up with the first animation when the menus offer
    // to show and hide it.
    if (CountRunningMotions(*sketch) > 0 && !MotionBarShown() &&
        FindCommandRow(kShowMotionBarRecord) >= 0) {
      ShowMotionBar(true);
    }
  });
  // 1 shows the motion controller, 0 hides it.
  InstallCommandAction(modules, CommandAction::ShowMotionController,
                       [](Sketch* /*sketch*/, int32_t show) { ShowMotionBar(show != 0); });
  // Bit 0: only the selection's motions; bit 1: faster.
  InstallCommandAction(modules, CommandAction::ScaleSpeed, [](Sketch* sketch, int32_t argument) {
    if (sketch == nullptr) return;
    ScaleAnimationSpeed(*sketch, (argument & 1) != 0 && AnythingSelected(sketch),
                        (argument & 2) != 0);
  });
  // Bit 1: only the selection's motions; stopping everything selects what
  // moved.
  InstallCommandAction(modules, CommandAction::StopMotions, [](Sketch* sketch, int32_t argument) {
    if (sketch == nullptr) return;
    StopAllMotions(*sketch,
                   (argument & kStopSelectionOnly) != 0 ? kStopSelectionOnly : kStopReselect);
  });
  // Bit 0: resume; clear: pause.
  InstallCommandAction(modules, CommandAction::ToggleMotionPause,
                       [](Sketch* sketch, int32_t argument) {
                         if (sketch != nullptr && MotionsPaused(*sketch) != ((argument & 1) == 0)) {
                           ToggleMotionPause(*sketch);
                         }
                       });
  InstallCommandAction(modules, CommandAction::StopMotionsEverywhere,
                       [](Sketch* /*sketch*/, int32_t) { StopMotionsEverywhere(); });
}

}  // namespace vel
