#pragma once
// The beep that tells the user a click was refused while a dialog is up.
#include <QEvent>

namespace vel {

void DialogBeep();
// Beeps for a button press (double clicks included); other events stay
// silent.
void BeepForMouseDown(QEvent::Type type);
// Replaces the system beep (null restores it); tests count beeps with it.
void SetDialogBeeper(void (*beeper)());

}  // namespace vel
