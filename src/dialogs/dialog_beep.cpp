/*
 * Sounds the refusal beep through the function in DialogBeeperHook when one is set, else through
 * Qt; mouse events pass a type test first.
 */
#include "dialogs/dialog_beep.h"

#include <QApplication>

#include "engine/services/modules.h"

namespace vel {

void DialogBeep() {
  if (void (*beep)() = ProgramModules().Hooks<DialogBeeperHook>().Get().beep) {
    beep();
  } else {
    QApplication::beep();
  }
}

void BeepForMouseDown(QEvent::Type type) {
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) DialogBeep();
}

}  // namespace vel
