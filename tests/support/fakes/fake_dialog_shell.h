#pragma once
// A dialog shell whose help, idle pass and beep are the test's own (each
// may stay empty: no help, no idle work, the system's beep).
#include <cstdint>
#include <functional>
#include <utility>

#include "dialogs/base/dialog_shell.h"

namespace vel::fakes {

class FakeDialogShell final : public DialogShell {
 public:
  void OpenHelp(int32_t topic) override {
    if (help) help(topic);
  }
  void RunIdleWork() override {
    if (idle) idle();
  }
  void Beep() override {
    if (beep) {
      beep();
    } else {
      DialogShell::Beep();
    }
  }

  std::function<void(int32_t)> help;
  std::function<void()> idle;
  std::function<void()> beep;
};

}  // namespace vel::fakes
