#include "app/wiring/custom_color_wiring.h"

#include <QApplication>
#include <QGuiApplication>

#include "app/clipboard/picture_wiring.h"
#include "app/frame/color_menu_state.h"
#include "commands/command_table.h"
#include "commands/display/style_commands.h"
#include "dialogs/display/color_dialog.h"
#include "document/document_environment.h"
#include "engine/base/command_action.h"
#include "engine/services/modules.h"
#include "engine/sketch/gobj.h"
#include "text/text_colors.h"

namespace vel {
namespace {

// Every other question keeps the environment's defaults.
class CustomColorEnvironment final : public DocumentEnvironment {
 public:
  const uint32_t* CustomColors() override { return RetainedCustomColors(); }
  // The block read from the preference file (at most 16 colours, bounded
  // by its reader) replaces the table's first colours.
  void SetCustomColors(uint32_t* block) override { vel::SetCustomColors(block); }
};

// Display ▸ 颜色 ▸ 其它: the colour dialog from the selection's common
// colour; the chosen colour goes to the selection (a drawing takes it
// into its pixels). Shift keeps the colours of new objects.
void OtherColorCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  const ColorMenuReport& report = LastColorMenuReport();
  GObj* drawing = SelectedDrawing(sketch);
  uint32_t colour = drawing != nullptr ? drawing->color & 0xFFFFFFu
                    : report.hasColor  ? report.color & 0xFFFFFFu
                                       : 0;
  if (!ChooseColorWithHook(&colour, QApplication::activeWindow())) return;
  if (drawing != nullptr) {
    RecolorSelectedDrawing(sketch, colour);
    return;
  }
  const bool keepDefaults = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
  ApplyColorToSelection(sketch, colour, keepDefaults);
}

}  // namespace

void InstallCustomColorEnvironment(Modules& modules) {
  static CustomColorEnvironment environment;
  modules.Service<DocumentEnvironment>().Install(&environment);
  InstallCommandAction(modules, CommandAction::ChooseOtherColor, &OtherColorCommand);
}

}  // namespace vel
