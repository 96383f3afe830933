/*
 * Keeps one unowned tool pointer per toolbox id and gives the caller a reference that can be
 * called without a null check: an id out of range or an empty slot yields one shared base-class
 * object whose methods do nothing.
 */
#include "interaction/pointer_tools.h"

#include <cassert>
#include <string>

#include "engine/services/modules.h"
#include "engine/services/service_slot.h"

namespace vel {
namespace {

PointerTool g_nothing;

bool InRange(int32_t toolId) {
  return toolId >= kFirstToolId && toolId <= kLastToolId;
}

}  // namespace

bool PointerToolRegistry::Register(int32_t toolId, PointerTool* tool) {
  if (!InRange(toolId) || tool == nullptr) return false;
  // A reference into the array, so the assignment at the end fills the slot itself. Ids start at
  // 1, which leaves element 0 unused.
  PointerTool*& slot = tools_[static_cast<size_t>(toolId)];
  if (slot == tool) return true;
  if (slot != nullptr) {
    const std::string name = "the pointer tool of tool " + std::to_string(toolId);
    ReportServiceConflict(name.c_str());
    assert(!"a second pointer tool was registered for one tool id");
    return false;
  }
  slot = tool;
  return true;
}

void PointerToolRegistry::Unregister(int32_t toolId, PointerTool* tool) {
  if (!InRange(toolId)) return;
  PointerTool*& slot = tools_[static_cast<size_t>(toolId)];
  // The comparison keeps a tool that Register refused from clearing the slot of the one that holds
  // it.
  if (slot == tool) slot = nullptr;
}

PointerTool& PointerToolRegistry::For(int32_t toolId) {
  PointerTool* tool = InRange(toolId) ? tools_[static_cast<size_t>(toolId)] : nullptr;
  return tool != nullptr ? *tool : g_nothing;
}

bool PointerToolRegistry::Has(int32_t toolId) const {
  return InRange(toolId) && tools_[static_cast<size_t>(toolId)] != nullptr;
}

PointerToolRegistry& PointerTools(Modules& modules) {
  return modules.Service<PointerToolRegistry>().Get();
}

PointerToolRegistry& PointerTools() {
  return PointerTools(ProgramModules());
}

}  // namespace vel
