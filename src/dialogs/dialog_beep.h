#pragma once
// The beep that tells the user a click was refused while a dialog is up.
#include <QEvent>

namespace vel {

void DialogBeep();
// Beeps for a button press (double clicks included); other events stay
// silent.
void BeepForMouseDown(QEvent::Type type);
// What stands in for the system beep, a seam of the modules (null: the
// system's); tests count beeps with it.
struct DialogBeeperHook {
  void (*beep)() = nullptr;
};

}  // namespace vel
