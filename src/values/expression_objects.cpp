#include "values/expression_objects.h"

#include "engine/services/modules.h"

namespace vel {

ExpressionObjects& ExpressionObjectsSvc() {
  return ProgramModules().Service<ExpressionObjects>().Get();
}

}  // namespace vel
