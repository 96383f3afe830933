#include "interaction/keyboard_host.h"

#include "engine/services/service_slot.h"

namespace vel {
namespace {

ServiceSlot<KeyboardHost>& HostSlot() {
  static ServiceSlot<KeyboardHost> slot("KeyboardHost");
  return slot;
}

}  // namespace

KeyboardHost& KeyboardHostSvc() {
  return HostSlot().Get();
}
bool InstallKeyboardHost(KeyboardHost* host) {
  return HostSlot().Install(host);
}

}  // namespace vel
