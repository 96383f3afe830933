#pragma once
// What the engine asks of the action buttons module. Their per-frame poll
// is a frame-tick subscription and releasing a button that goes away is an
// object-gone notice (notices.h).
#include <string>

namespace vel {

struct GObj;
struct Sketch;

class ActionButtonServices {
 public:
  virtual ~ActionButtonServices() = default;
  // Lets the sketch's hide/show buttons acting on the object follow its
  // hidden state.
  virtual void SyncDependentHideShowButtons(Sketch& /*sketch*/, GObj* /*obj*/) {}
  // The shortcut key a button's caption gives it (0 clears it); false when
  // the key is refused.
  virtual bool SetButtonShortcut(GObj* /*button*/, char16_t /*key*/) { return false; }
  // The caption a button of the sketch (none: one without targets there)
  // has until the user names it.
  virtual std::u16string ButtonDefaultCaption(Sketch* /*sketch*/, GObj* /*button*/) { return {}; }
};

ActionButtonServices& ActionButtonSvc();

}  // namespace vel
