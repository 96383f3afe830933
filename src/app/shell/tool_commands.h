#pragma once
// The toolbox commands: tool k is command 34007 + k. They select the
// tool's entry in the toolbox, and tell the toolbar which tool a button
// of a group shows.
#include <cstdint>
#include <string>

namespace vel {

class PointerStateMachine;

inline constexpr uint32_t kToolCommandBase = 34007;
inline constexpr uint32_t kFirstToolCommand = 34008;
inline constexpr uint32_t kLastToolCommand = 34024;
inline constexpr uint32_t kCustomToolCommand = 34021;

inline constexpr int32_t ToolOfCommand(uint32_t id) {
  return static_cast<int32_t>(id) - static_cast<int32_t>(kToolCommandBase);
}
inline constexpr uint32_t CommandOfTool(int32_t tool) {
  return kToolCommandBase + static_cast<uint32_t>(tool);
}
inline constexpr bool IsToolCommand(uint32_t id) {
  return id >= kFirstToolCommand && id <= kLastToolCommand;
}

// The tool's name, its tooltip and status text; empty for 15 and 16.
std::u16string ToolName(int32_t tool);

// The toolbox item (the toolbar button, from 1) and the entry inside it
// that show tool k; false when the toolbox has none.
bool FindToolButton(int32_t tool, int32_t* item, int32_t* entry);
// Selects the toolbox entry of tool k (nothing for 16).
void SelectToolByIndex(PointerStateMachine& machine, int32_t tool);
// Selects (item, entry) in the displayed sketch when it is not current.
void SelectToolboxEntryIfChanged(PointerStateMachine& machine, int32_t item, int32_t entry);
// Makes tool k's entry current when it is not.
void ActivateToolIndex(PointerStateMachine& machine, int32_t tool);

struct ToolCommandState {
  bool enabled = true;
  bool checked = false;
};
ToolCommandState UpdateToolCommand(const PointerStateMachine& machine, uint32_t id);

// Where a tool command puts the tool on its button (the toolbar answers,
// through this seam of the modules).
using ToolButtonSetter = void (*)(int32_t item, int32_t tool);
struct ToolButtonSetterHook {
  ToolButtonSetter show = nullptr;
};
// The command: the tool goes onto its button, then its entry is selected.
void OnToolCommand(PointerStateMachine& machine, uint32_t id);

}  // namespace vel
