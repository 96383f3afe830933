#include "values/expression_objects.h"

#include "engine/services/service_slot.h"

namespace vel {
namespace {

ServiceSlot<ExpressionObjects>& Slot() {
  static ServiceSlot<ExpressionObjects> slot("ExpressionObjects");
  return slot;
}

}  // namespace

ExpressionObjects& ExpressionObjectsSvc() {
  return Slot().Get();
}

bool InstallExpressionObjects(ExpressionObjects* objects) {
  return Slot().Install(objects);
}

}  // namespace vel
