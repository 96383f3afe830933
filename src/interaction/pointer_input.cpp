#include "interaction/pointer_input.h"

#include "engine/services/service_slot.h"

namespace vel {
namespace {

ServiceSlot<PointerInput>& PointerSlot() {
  static ServiceSlot<PointerInput> slot("PointerInput");
  return slot;
}
ServiceSlot<SketchKeyInput>& KeySlot() {
  static ServiceSlot<SketchKeyInput> slot("SketchKeyInput");
  return slot;
}
ServiceSlot<InkInput>& InkSlot() {
  static ServiceSlot<InkInput> slot("InkInput");
  return slot;
}

}  // namespace

PointerInput& PointerInputSvc() {
  return PointerSlot().Get();
}
bool InstallPointerInput(PointerInput* input) {
  return PointerSlot().Install(input);
}
SketchKeyInput& SketchKeyInputSvc() {
  return KeySlot().Get();
}
bool InstallSketchKeyInput(SketchKeyInput* input) {
  return KeySlot().Install(input);
}
InkInput& InkInputSvc() {
  return InkSlot().Get();
}
bool InstallInkInput(InkInput* input) {
  return InkSlot().Install(input);
}

}  // namespace vel
