#pragma once
// The current tool and the selection in the installed toolbox. The tool id
// lives in the settings of the pointer machine of the workspace (with the
// arrow's drag mode, the custom tool being applied and the marker mode
// beside it), so each call is handed that machine; everything that changes
// the tool goes through here, so the registered tools learn when they stop
// and start being current, and the toolbar hears when to redraw.
#include <cstdint>

#include "engine/services/subscriber_list.h"
#include "interaction/toolbox_tree.h"

namespace vel {

class PointerStateMachine;

// Cursor kinds of the tools.
inline constexpr int32_t kCursorConstruct = 8;
inline constexpr int32_t kCursorText = 9;
inline constexpr int32_t kCursorInformation = 18;

// What the toolbar hears. A refresh asks it to redraw from the toolbox's
// current pair (it may coalesce several); a tool change follows every
// SetCurrentTool and custom tool mode.
class ToolboxSubscriber {
 public:
  virtual ~ToolboxSubscriber() = default;
  virtual void OnToolboxRefresh() {}
  virtual void OnCurrentToolChanged(int32_t /*tool*/) {}
};
// Subscribers join `modules.Subscribers<ToolboxSubscriber>()`.
// Tells the subscribers to redraw the toolbox.
void RefreshToolbox();

// Makes (item, entry) the toolbox's current pair and its tool current;
// entry 0 on a group selects the group's current child, entry kToolboxNone
// clears the selection (tool 1). A tool that cannot be used clears the
// selection with fallBack set, else selects the default tool.
void SelectToolboxTool(PointerStateMachine& machine, int32_t item, int32_t entry, bool fallBack);
// The same for the displayed sketch.
void SelectToolboxToolInSketch(PointerStateMachine& machine, int32_t item, int32_t entry);
// The header's default entry, else the first usable plain tool, else none.
void SelectDefaultTool(PointerStateMachine& machine);
// When the custom tool button is the current entry, the default tool.
void DeselectCustomTool(PointerStateMachine& machine);

// Makes the tool current (see the .cpp for what stops and starts); false
// when the tool cannot be used with the displayed sketch (the default
// tool is then selected).
bool SetCurrentTool(PointerStateMachine& machine, int32_t tool);
// Whether the current construction tool (or the custom tool being
// applied) can be used with the displayed sketch; when not, the default
// tool is selected and the answer is false.
bool CheckToolAvailable(PointerStateMachine& machine);
// Applies a custom tool: the current tool becomes 16 with that tool (an
// opaque reference the custom-tool code gives); the availability answer.
bool SelectCustomToolMode(PointerStateMachine& machine, const void* customTool);
// The arrow's drag mode for the current tool: 0 translate, 1 rotate
// (tool 2), 2 dilate (tool 3).
int32_t ArrowToolMode(const PointerStateMachine& machine);

int32_t CurrentTool(const PointerStateMachine& machine);
// The custom tool being applied while tool 16 is current, else null.
const void* CurrentCustomTool(const PointerStateMachine& machine);
// Set while the marker tool is current.
bool MarkerModeOn(const PointerStateMachine& machine);

}  // namespace vel
