#include "dialogs/dialog_beep.h"

#include <QApplication>

namespace vel {

namespace {

void (*g_beeper)() = nullptr;

}  // namespace

void DialogBeep() {
  if (g_beeper != nullptr) {
    g_beeper();
  } else {
    QApplication::beep();
  }
}

void BeepForMouseDown(QEvent::Type type) {
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) DialogBeep();
}

void SetDialogBeeper(void (*beeper)()) {
  g_beeper = beeper;
}

}  // namespace vel
