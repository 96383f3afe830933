#include "constructions/install.h"

#include "constructions/style_metrics.h"
#include "engine/engine_init.h"

namespace vel {

void InstallConstructions() {
  EngineHooks hooks = CurrentEngineHooks();
  hooks.scaleMarkShapes = &ScaleMarkShapes;
  SetEngineHooks(hooks);
}

}  // namespace vel
