/*
 * Steps to the next or previous selectable tool, either among the toolbox items or among the
 * entries of the current pop-out item. CycleTool wraps round at the ends, skips what Selectable
 * refuses and returns false without selecting anything when no other tool qualifies.
 */
#include "interaction/tool_cycling.h"

#include <cstdint>

#include "interaction/current_tool.h"
#include "interaction/keyboard_host.h"
#include "interaction/toolbox_tree.h"

namespace vel {
namespace {

// A custom tool entry counts only while a custom tool can be selected.
bool Selectable(int32_t item, int32_t entry) {
  ToolButtonInfo info;
  if (!GetToolButtonInfo(item, entry, &info) || info.tool <= 0) return false;
  return info.customIndex < 0 || KeyboardHostSvc().CanSelectCustomTool();
}

// With 5 positions, forward takes 5 to 1 and backward takes 1 to (1 + 5 - 2) % 5 + 1 = 5.
int32_t Wrap(int32_t at, int32_t count, bool forward) {
  // 1-based positions.
  return forward ? at % count + 1 : (at + count - 2) % count + 1;
}

}  // namespace

bool CycleTool(PointerStateMachine& machine, bool inGroup, bool forward) {
  const int32_t items = ToolboxItemCount();
  if (items <= 0) return false;
  int32_t item = 0;
  int32_t entry = 0;
  GetCurrentToolboxEntry(&item, &entry);
  if (item < 1 || item > items) item = 0;

  if (inGroup) {
    ToolButtonInfo info;
    if (item == 0 || !GetToolButtonInfo(item, 0, &info) || !info.popOut) return false;
    const int32_t children = GetToolboxItemValue(item);
    if (children < 2) return false;
    int32_t at = entry >= 1 && entry <= children ? entry : 1;
    // One try fewer than there are children, so the starting entry is never reached again.
    for (int32_t tries = 1; tries < children; ++tries) {
      at = Wrap(at, children, forward);
      if (Selectable(item, at)) {
        SelectToolboxTool(machine, item, at, false);
        return true;
      }
    }
    return false;
  }

  // Without a current item the start is the far end, so the first wrap lands on item 1 going
  // forward or on the last going backward.
  int32_t at = item != 0 ? item : (forward ? items : 1);
  const int32_t tries = item != 0 ? items - 1 : items;
  for (int32_t i = 0; i < tries; ++i) {
    at = Wrap(at, items, forward);
    if (Selectable(at, 0)) {
      SelectToolboxTool(machine, at, 0, false);
      return true;
    }
  }
  return false;
}

}  // namespace vel
