/*
 * Sounds the refusal beep through the DialogShell service found in ProgramModules; the shell's
 * Beep here passes it on to QApplication.
 */
#include "dialogs/base/dialog_beep.h"

#include <QApplication>

#include "dialogs/base/dialog_shell.h"
#include "engine/services/modules.h"

namespace vel {

DialogShell& TheDialogShell() {
  return ProgramModules().Service<DialogShell>().Get();
}

void DialogShell::Beep() {
  QApplication::beep();
}

void DialogBeep() {
  TheDialogShell().Beep();
}

// Qt reports the second press of a double click as MouseButtonDblClick.
void BeepForMouseDown(QEvent::Type type) {
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) DialogBeep();
}

}  // namespace vel
