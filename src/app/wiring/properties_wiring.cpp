/*
 * Connects the object Properties sheet to its two ways in, the command for the selection and the
 * information popup for a single object. Both beep instead of opening a second sheet.
 */
#include "app/wiring/properties_wiring.h"

#include <QApplication>

#include "commands/command_table.h"
#include "commands/construct/locus_command.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "properties/install_page_rows.h"
#include "properties/properties_run.h"
#include "text/info_popups.h"

namespace vel {
namespace {

// Works on the popup's object whatever is selected, so unlike the command it does not test the
// selection.
void ShowPopupObjectProperties(Sketch& sketch, GObj* obj) {
  if (PropertiesRunOpen()) {
    QApplication::beep();
    return;
  }
  ShowObjectProperties(ProgramModules(), sketch, false, obj, 0, nullptr);
}

}  // namespace

void InstallPropertiesWiring(Modules& modules) {
  InstallPropertyPageRows(modules);
  InstallObjectPropertiesSheet(modules);
  InstallCommandAction(modules, CommandAction::ShowProperties, [](Sketch* sketch, int32_t) {
    // One sheet at a time, and only over a selection.
    if (sketch == nullptr || PropertiesRunOpen() || sketch->selectionHead == 0) {
      QApplication::beep();
      return;
    }
    ShowPropertiesOfSelection(ProgramModules(), *sketch);
  });
  modules.Hooks<ShowPropertiesHook>().Install({&ShowPopupObjectProperties});
}

}  // namespace vel
