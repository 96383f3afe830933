/*
 * Turns toolbox commands into selections of a toolbox entry, given as an (item, entry) pair. A
 * command looks up its tool's pair, tells the toolbar through a hook which tool the button shows,
 * then selects the pair unless it is already current. The custom-tool button goes further and
 * takes up the remembered custom tool.
 */
#include "app/shell/tool_commands.h"

#include <array>

#include "custom_tools/new_tool_command.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "interaction/toolbox_tree.h"

namespace vel {
namespace {

// Indexed by tool number minus one: tool 1 is the first name and tool 17 the last. The empty
// strings for 15 and 16 keep 17 in its place.
constexpr std::array<const char16_t*, 17> kToolNames = {
    u"移动箭头工具",
    u"旋转箭头工具",
    u"缩放箭头工具",
    u"点工具",
    u"圆工具",
    u"线段直尺工具",
    u"射线直尺工具",
    u"直线直尺工具",
    u"多边形边工具",
    u"多边形和边工具",
    u"多边形工具",
    u"信息工具",
    u"文本工具",
    u"自定义工具",
    u"",
    u"",
    u"标记工具",
};

bool CurrentPairIs(int32_t item, int32_t entry) {
  int32_t currentItem = 0;
  int32_t currentEntry = 0;
  GetCurrentToolboxEntry(&currentItem, &currentEntry);
  return currentItem == item && currentEntry == entry;
}

}  // namespace

std::u16string ToolName(int32_t tool) {
  if (tool < kFirstToolId || tool > kLastToolId) return {};
  return kToolNames[static_cast<size_t>(tool - 1)];
}

bool FindToolButton(int32_t tool, int32_t* item, int32_t* entry) {
  return FindToolInToolbox(tool, item, entry);
}

void SelectToolboxEntryIfChanged(PointerStateMachine& machine, int32_t item, int32_t entry) {
  if (CurrentPairIs(item, entry)) return;
  SelectToolboxToolInSketch(machine, item, entry);
}

// The button's own entry is selected first, then the remembered custom tool over it. With none
// remembered the entry stays; if the tool cannot be selected, the default tool takes over.
void SelectToolByIndex(PointerStateMachine& machine, int32_t tool) {
  if (tool == kToolAppliedCustom) return;
  int32_t item = 0;
  int32_t entry = 0;
  if (FindToolButton(tool, &item, &entry)) SelectToolboxEntryIfChanged(machine, item, entry);
  if (tool != kToolCustomButton) return;
  // The custom-tool button takes up the current custom tool again.
  const CurrentToolRef current = CurrentCustomToolRef();
  if (current.list == nullptr) return;
  if (!SelectCustomTool(current.list, current.index)) SelectDefaultTool(machine);
}

void ActivateToolIndex(PointerStateMachine& machine, int32_t tool) {
  int32_t item = 0;
  int32_t entry = 0;
  if (!FindToolButton(tool, &item, &entry) || CurrentPairIs(item, entry)) return;
  SelectToolboxToolInSketch(machine, item, entry);
}

ToolCommandState UpdateToolCommand(const PointerStateMachine& machine, uint32_t id) {
  ToolCommandState state;
  // Command 34021 would give tool 14 by subtraction, but it stands for the applied custom tool
  // here, so that the button stays checked while one is in use.
  const int32_t tool = id == kCustomToolCommand ? kToolAppliedCustom : ToolOfCommand(id);
  const int32_t current = CurrentTool(machine);
  // The custom tool button also reads checked while its own tool is
  // current (chosen before any custom tool is applied).
  state.checked = current == tool || (id == kCustomToolCommand && current == kToolCustomButton);
  return state;
}

void OnToolCommand(PointerStateMachine& machine, uint32_t id) {
  if (!IsToolCommand(id)) return;
  const int32_t tool = ToolOfCommand(id);
  int32_t item = 0;
  int32_t entry = 0;
  // Without a toolbar hook the button is left as it is, and the tool is still selected.
  const ToolButtonSetter setter = ProgramModules().Hooks<ToolButtonSetterHook>().Get().show;
  if (FindToolButton(tool, &item, &entry) && setter != nullptr) setter(item, tool);
  SelectToolByIndex(machine, tool);
  ActivateToolIndex(machine, tool);
}

}  // namespace vel
