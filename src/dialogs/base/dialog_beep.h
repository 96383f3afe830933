#pragma once
// The beep that tells the user a click was refused while a dialog is up.
#include <QEvent>

namespace vel {

void DialogBeep();
// Beeps for a button press (double clicks included); other events stay
// silent.
void BeepForMouseDown(QEvent::Type type);
// The beep is the dialog shell's (`DialogShell::Beep`, the system's by
// default); tests count beeps with it.

}  // namespace vel
