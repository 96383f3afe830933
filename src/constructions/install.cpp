#include "constructions/install.h"

#include "constructions/circle.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "engine/engine_init.h"

namespace vel {

void InstallConstructions() {
  EngineHooks hooks = CurrentEngineHooks();
  hooks.scaleMarkShapes = &ScaleMarkShapes;
  SetEngineHooks(hooks);

  InstallPointClass();
  InstallStraightClass();
  InstallCircleClasses();
}

}  // namespace vel
