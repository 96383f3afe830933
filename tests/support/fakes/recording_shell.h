#pragma once
// A shell service that records the message and error boxes it is asked to
// show (the wider RecordingShell of recording_services.h does not). Installed for
// the lifetime of the object; the default shell comes back afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "fakes/scoped_service.h"

namespace vel::fakes {

class BoxRecordingShell : public ShellServices {
 public:
  struct MessageBoxCall {
    uint32_t flags;
    std::u16string text;
    int32_t keepBusy;
    std::u16string title;
  };
  struct ErrorBoxCall {
    int32_t mode;
    std::u16string text;
    std::u16string caption;
    int32_t helpTopic;
    int32_t keepBusy;
  };

  BoxRecordingShell() = default;
  BoxRecordingShell(const BoxRecordingShell&) = delete;
  BoxRecordingShell& operator=(const BoxRecordingShell&) = delete;

  bool ShowMessageBox(uint32_t flags, const char16_t* text, int32_t keepBusy,
                      const char16_t* title) override {
    messageBoxes.push_back({flags, text ? text : u"", keepBusy, title ? title : u""});
    if (onShow) onShow();
    return messageBoxAnswer;
  }
  int32_t ShowErrorBox(int32_t mode, const char16_t* text, const char16_t* caption,
                       int32_t helpTopic, int32_t keepBusy) override {
    errorBoxes.push_back({mode, text ? text : u"", caption ? caption : u"", helpTopic, keepBusy});
    if (onShow) onShow();
    return errorBoxResult;
  }

  std::vector<MessageBoxCall> messageBoxes;
  std::vector<ErrorBoxCall> errorBoxes;
  bool messageBoxAnswer = true;
  int32_t errorBoxResult = 1;
  // Runs while a box is "open", as a modal loop would.
  void (*onShow)() = nullptr;

 private:
  ScopedService<ShellServices> inPlace_{this};
};

}  // namespace vel::fakes
