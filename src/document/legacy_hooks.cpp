#include "document/legacy_hooks.h"

#include "engine/services/modules.h"

namespace vel {

const LegacyReaderHooks& LegacyHooks() {
  return ProgramModules().Hooks<LegacyReaderHooks>().Get();
}

}  // namespace vel
