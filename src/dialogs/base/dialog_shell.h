#pragma once
// What the dialogs ask of the program around them: opening a help topic (an
// index into the help pages), the idle pass that a menu button's open menu
// and the modal calculator keep going, and the beep that tells the user a
// click was refused. A service of the program's modules; the defaults open
// no help, run no idle work and beep with the system.
#include <cstdint>

namespace vel {

class DialogShell {
 public:
  virtual ~DialogShell() = default;
  virtual void OpenHelp(int32_t /*topic*/) {}
  virtual void RunIdleWork() {}
  virtual void Beep();
};

// The shell of the modules in force.
DialogShell& TheDialogShell();

}  // namespace vel
