#include "engine/services/tool_script_services.h"

#include "engine/services/service_slot.h"

namespace vel {
namespace {

ServiceSlot<ToolScriptServices>& ToolScriptSlot() {
  static ServiceSlot<ToolScriptServices> slot("ToolScriptServices");
  return slot;
}

}  // namespace

ToolScriptServices& ToolScriptSvc() {
  return ToolScriptSlot().Get();
}

bool InstallToolScriptServices(ToolScriptServices* services) {
  return ToolScriptSlot().Install(services);
}

}  // namespace vel
