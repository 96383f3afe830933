/*
 * Finds the tool-script service through the program's modules on each call.
 */
#include "engine/services/tool_script_services.h"

#include "engine/services/modules.h"

namespace vel {

ToolScriptServices& ToolScriptSvc() {
  return ProgramModules().Service<ToolScriptServices>().Get();
}

}  // namespace vel
