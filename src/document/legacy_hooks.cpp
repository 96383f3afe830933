/*
 * Looks up the legacy reader's callbacks in the modules the sketch carries.
 */
#include "document/legacy_hooks.h"

#include "engine/sketch/sketch.h"

namespace vel {

const LegacyReaderHooks& LegacyHooks(const Sketch& sketch) {
  return sketch.modules.Hooks<LegacyReaderHooks>().Get();
}

}  // namespace vel
