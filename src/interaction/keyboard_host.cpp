/*
 * Looks the host up in the program's modules on each call.
 */
#include "interaction/keyboard_host.h"

#include "engine/services/modules.h"

namespace vel {

KeyboardHost& KeyboardHostSvc() {
  return ProgramModules().Service<KeyboardHost>().Get();
}

}  // namespace vel
