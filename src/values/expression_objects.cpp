/*
 * Finds the ExpressionObjects answers through the given sketch's own modules, not globally.
 */
#include "values/expression_objects.h"

#include "engine/sketch/sketch.h"

namespace vel {

ExpressionObjects& ExpressionObjectsSvc(const Sketch& sketch) {
  return sketch.modules.Service<ExpressionObjects>().Get();
}

}  // namespace vel
