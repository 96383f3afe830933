#include "fakes/fake_services.h"

#include <algorithm>

#include "engine/base/catalogue.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"

namespace vel::fakes {

int32_t FakeCommand::LoadListString(StringList list, int32_t item, char16_t* out,
                                    int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  for (const auto& [key, text] : strings) {
    if (key.first != list || key.second != item) continue;
    int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), capacity - 1);
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
    return n;
  }
  return 0;
}

FakeServices::FakeServices() {
  ProgramModules().Service<DrawServices>().Install(&draw);
  ProgramModules().Service<LabelServices>().Install(&labels);
  ProgramModules().Service<TextStartupServices>().Install(&textStartup);
  ProgramModules().Service<EditorServices>().Install(&editor);
  ProgramModules().Service<DocumentServices>().Install(&document);
  ProgramModules().Service<ViewServices>().Install(&view);
  ProgramModules().Service<PointerServices>().Install(&pointer);
  ProgramModules().Service<MotionServices>().Install(&motions);
  ProgramModules().Service<ActionButtonServices>().Install(&buttons);
  ProgramModules().Service<CommandServices>().Install(&command);
  ProgramModules().Service<ShellServices>().Install(&shell);
  ProgramModules().Subscribers<FrameTickSubscriber>().Add(&motions);
  ProgramModules().Subscribers<FrameTickSubscriber>().Add(&buttons);
  ProgramModules().Subscribers<FrameTickSubscriber>().Add(&popups);
  ProgramModules().Subscribers<FrameTickSubscriber>().Add(&editor);
  ProgramModules().Subscribers<ObjectGoneSubscriber>().Add(&motions);
  ProgramModules().Subscribers<ObjectGoneSubscriber>().Add(&buttons);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&motions);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&pointer);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&buttons);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&popups);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&editor);
}

FakeServices::~FakeServices() {
  ProgramModules().Service<DrawServices>().Install(nullptr);
  ProgramModules().Service<LabelServices>().Install(nullptr);
  ProgramModules().Service<TextStartupServices>().Install(nullptr);
  ProgramModules().Service<EditorServices>().Install(nullptr);
  ProgramModules().Service<DocumentServices>().Install(nullptr);
  ProgramModules().Service<ViewServices>().Install(nullptr);
  ProgramModules().Service<PointerServices>().Install(nullptr);
  ProgramModules().Service<MotionServices>().Install(nullptr);
  ProgramModules().Service<ActionButtonServices>().Install(nullptr);
  ProgramModules().Service<CommandServices>().Install(nullptr);
  ProgramModules().Service<ShellServices>().Install(nullptr);
  ProgramModules().Subscribers<FrameTickSubscriber>().Remove(&motions);
  ProgramModules().Subscribers<FrameTickSubscriber>().Remove(&buttons);
  ProgramModules().Subscribers<FrameTickSubscriber>().Remove(&popups);
  ProgramModules().Subscribers<FrameTickSubscriber>().Remove(&editor);
  ProgramModules().Subscribers<ObjectGoneSubscriber>().Remove(&motions);
  ProgramModules().Subscribers<ObjectGoneSubscriber>().Remove(&buttons);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Remove(&motions);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Remove(&pointer);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Remove(&buttons);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Remove(&popups);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Remove(&editor);
}

std::vector<std::string> FakeServices::Matching(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& line : log) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

bool FakeServices::Called(const std::string& line) const {
  return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace vel::fakes
