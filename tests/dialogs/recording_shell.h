#pragma once
// Records the error boxes that field validation shows.
#include <QString>
#include <vector>

#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "fakes/scoped_service.h"

namespace vel {

class RecordingShell : public ShellServices {
 public:
  int32_t ShowErrorBox(int32_t /*mode*/, const char16_t* text, const char16_t* caption,
                       int32_t /*helpTopic*/, int32_t /*keepBusy*/) override {
    texts.push_back(QString::fromUtf16(text));
    captions.push_back(QString::fromUtf16(caption));
    return 1;
  }

  std::vector<QString> texts;
  std::vector<QString> captions;

 private:
  fakes::ScopedService<ShellServices> inPlace_{this};
};

}  // namespace vel
