#pragma once
// Puts a test's own implementation of a service in place of whatever
// implements it (a fake of FakeServices, a real library) for the lifetime
// of the object, and brings the previous one back afterwards. Services
// take one implementation at a time, so a test replaces one explicitly
// instead of installing a second over it.
#include "engine/services/action_button_services.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/motion_services.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/services/view_services.h"

namespace vel::fakes {

// Installs the replacement in place of whatever implements the service
// now (null: the default).
template <class T>
void ReplaceService(T* replacement) {
  ServiceSlot<T>& slot = ProgramModules().Service<T>();
  slot.Install(nullptr);
  slot.Install(replacement);
}

template <class T>
class ScopedService {
 public:
  explicit ScopedService(T* replacement)
      : previous_(ProgramModules().Service<T>().Installed() ? &ProgramModules().Service<T>().Get()
                                                            : nullptr) {
    ReplaceService(replacement);
  }
  ~ScopedService() { ReplaceService(previous_); }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;

 private:
  T* previous_;
};

}  // namespace vel::fakes
