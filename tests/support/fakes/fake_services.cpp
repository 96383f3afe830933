/*
 * Puts the recording fakes into the service slots and subscriber lists of the current
 * ProgramModules(), and takes them out again on destruction. Services go by slot, one per
 * interface, while frame ticks, object removals and sketch notices go through lists that hold
 * several fakes at once. The leave bits given to the constructor keep the text or editor fakes
 * out. The log queries at the end read the lines the fakes have appended.
 */
#include "fakes/fake_services.h"

#include <algorithm>

#include "engine/base/catalogue.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"

namespace vel::fakes {

// The capacity counts the terminating zero: with room for 4, "Point" gives n = min(5, 3) = 3, so
// "Poi" and a zero are written and 3 is returned. The first entry with the key wins; a later
// duplicate is not reached.
int32_t FakeCommand::LoadListString(StringList list, int32_t item, char16_t* out,
                                    int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  // An item without an entry leaves an empty string rather than the caller's old buffer contents.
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

namespace {

// T has to be spelled out at the call: deduced from the argument it would be the fake's class, not
// the service interface that names the slot.
template <class T>
void Put(T* fake) {
  ProgramModules().Service<T>().Install(fake);
}

// Gives a service back while the fake still answers it: what the fixture's
// workspace and modules do after the fixture has gone must not reach it.
template <class T>
void TakeBack(T* fake) {
  ServiceSlot<T>& slot = ProgramModules().Service<T>();
  // A slot that now holds another implementation, or never got this fake, is left as it is.
  if (&slot.Get() == fake) slot.Install(nullptr);
}

}  // namespace

FakeServices::FakeServices(uint32_t leave) : leave_(leave) {
  Put<DrawServices>(&draw);
  // The bits combine: 3 leaves out both the text fakes and the editor.
  if ((leave_ & kLeaveText) == 0) {
    Put<LabelServices>(&labels);
    Put<TextStartupServices>(&textStartup);
  }
  if ((leave_ & kLeaveEditor) == 0) Put<EditorServices>(&editor);
  Put<DocumentServices>(&document);
  Put<ViewServices>(&view);
  Put<PointerServices>(&pointer);
  Put<MotionServices>(&motions);
  Put<ActionButtonServices>(&buttons);
  Put<CommandServices>(&command);
  Put<ShellServices>(&shell);
  ProgramModules().Subscribers<FrameTickSubscriber>().Add(&motions);
  ProgramModules().Subscribers<FrameTickSubscriber>().Add(&buttons);
  ProgramModules().Subscribers<FrameTickSubscriber>().Add(&popups);
  if ((leave_ & kLeaveEditor) == 0)
    ProgramModules().Subscribers<FrameTickSubscriber>().Add(&editor);
  ProgramModules().Subscribers<ObjectGoneSubscriber>().Add(&motions);
  ProgramModules().Subscribers<ObjectGoneSubscriber>().Add(&buttons);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&motions);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&pointer);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&buttons);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&popups);
  if ((leave_ & kLeaveEditor) == 0) {
    ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(&editor);
  }
}

// Runs before the member fakes are destroyed, so the pointers compared and removed here are still
// valid. It does not look at leave_: TakeBack skips fakes that were left out, and Remove is called
// for the editor even if it was never added.
FakeServices::~FakeServices() {
  TakeBack<DrawServices>(&draw);
  TakeBack<LabelServices>(&labels);
  TakeBack<TextStartupServices>(&textStartup);
  TakeBack<EditorServices>(&editor);
  TakeBack<DocumentServices>(&document);
  TakeBack<ViewServices>(&view);
  TakeBack<PointerServices>(&pointer);
  TakeBack<MotionServices>(&motions);
  TakeBack<ActionButtonServices>(&buttons);
  TakeBack<CommandServices>(&command);
  TakeBack<ShellServices>(&shell);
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
    // With position 0, rfind tests only the start of the line. An empty prefix matches the whole
    // log.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

bool FakeServices::Called(const std::string& line) const {
  // Compares whole lines, arguments included: "RequestViewUpdate" does not find
  // "RequestViewUpdate(1)", which Matching would.
  return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace vel::fakes
