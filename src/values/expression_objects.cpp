#include "values/expression_objects.h"

namespace vel {
namespace {

ExpressionObjects g_defaultObjects;
ExpressionObjects* g_objects = &g_defaultObjects;

}  // namespace

ExpressionObjects& ExpressionObjectsSvc() {
  return *g_objects;
}

void InstallExpressionObjects(ExpressionObjects* objects) {
  g_objects = objects != nullptr ? objects : &g_defaultObjects;
}

}  // namespace vel
