#include "interaction/keyboard_host.h"

#include "engine/runtime/modules.h"

namespace vel {

KeyboardHost& KeyboardHostSvc() {
  return ProgramModules().Service<KeyboardHost>().Get();
}

}  // namespace vel
