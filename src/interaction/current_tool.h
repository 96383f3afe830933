#pragma once
// The current tool and the selection in the installed toolbox. The tool id
// itself lives in ThePointerMachine().Settings().tool (with the arrow's
// drag mode beside it); everything that changes it goes through here, so
// the registered tools learn when they stop and start being current, and
// the toolbar hears when to redraw.
#include <cstdint>

#include "engine/services/subscriber_list.h"
#include "interaction/toolbox_tree.h"

namespace vel {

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
void SelectToolboxTool(int32_t item, int32_t entry, bool fallBack);
// The same for the displayed sketch.
void SelectToolboxToolInSketch(int32_t item, int32_t entry);
// The header's default entry, else the first usable plain tool, else none.
void SelectDefaultTool();
// When the custom tool button is the current entry, the default tool.
void DeselectCustomTool();

// Makes the tool current (see the .cpp for what stops and starts); false
// when the tool cannot be used with the displayed sketch (the default
// tool is then selected).
bool SetCurrentTool(int32_t tool);
// Whether the current construction tool (or the custom tool being
// applied) can be used with the displayed sketch; when not, the default
// tool is selected and the answer is false.
bool CheckToolAvailable();
// Applies a custom tool: the current tool becomes 16 with that tool (an
// opaque reference the custom-tool code gives); the availability answer.
bool SelectCustomToolMode(const void* customTool);
// The arrow's drag mode for the current tool: 0 translate, 1 rotate
// (tool 2), 2 dilate (tool 3).
int32_t ArrowToolMode();

int32_t CurrentTool();
// The custom tool being applied while tool 16 is current, else null.
const void* CurrentCustomTool();
// Set while the marker tool is current.
bool MarkerModeOn();

// Back to tool 1 with no toolbox (tests).
void ResetCurrentToolForTesting();

}  // namespace vel
