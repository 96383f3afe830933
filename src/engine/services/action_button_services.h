#pragma once
// What the engine asks of the action buttons module. Their per-frame poll
// is a frame-tick subscription and releasing a button that goes away is an
// object-gone notice (notices.h).
namespace vel {

struct GObj;

class ActionButtonServices {
 public:
  virtual ~ActionButtonServices() = default;
  // Lets hide/show buttons acting on the object follow its hidden state.
  virtual void SyncDependentHideShowButtons(GObj* /*obj*/) {}
};

ActionButtonServices& ActionButtonSvc();
// Null restores the do-nothing default; a second implementation is refused.
bool InstallActionButtonServices(ActionButtonServices* services);

}  // namespace vel
