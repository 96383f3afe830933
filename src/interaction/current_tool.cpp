/*
 * Switches the workspace's tool and keeps the selected (item, entry) pair in the toolbox header in
 * step with it. A pick enters through SelectToolboxTool, which resolves the pair and calls
 * SetCurrentTool; that stops what the old tool had going, writes the pointer machine's settings,
 * tells the subscribers and then asks the new tool whether it accepts the displayed sketch. A
 * refusal leads to SelectDefaultTool, which calls back into SelectToolboxTool, and g_defaultDepth
 * ends that recursion. A picked pair reaches the header after its tool has been accepted.
 */
#include "interaction/current_tool.h"

#include "engine/base/refresh_class.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/engine_context.h"
#include "interaction/pointer_gesture.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"

namespace vel {

// The slot owns the installed tree; InstallToolbox moves trees in and out through this reference.
std::unique_ptr<ToolboxTree>& InstalledToolboxSlot();

namespace {

// Guards the default tool's own selection: a default that cannot be used
// either clears the selection instead of asking for the default again.
int g_defaultDepth = 0;

// Runs before the usability check, so a refused tool is announced too, ahead of the default that
// replaces it.
void NotifyToolChanged(int32_t tool) {
  ProgramModules().Subscribers<ToolboxSubscriber>().ForEach(
      [tool](ToolboxSubscriber& s) { s.OnCurrentToolChanged(tool); });
}

// Relies on the ids between point and polygon being contiguous. The applied custom tool lies
// outside the range, so callers test for it separately.
bool IsConstructionTool(int32_t tool) {
  return tool >= kToolPoint && tool <= kToolPolygon;
}

// The tool (or the custom tool being applied) asked about the displayed
// sketch.
bool ToolUsable(PointerStateMachine& machine) {
  Sketch* sketch = DisplayedSketch();
  // Without a displayed sketch nothing can refuse the tool; CheckToolAvailable can put the
  // question again later.
  if (sketch == nullptr) return true;
  const int32_t tool = machine.Settings().tool;
  return PointerTools().For(tool).Activate(machine, *sketch, tool) == 0;
}

// False means the tool asked about was refused, even though a default may now be current, so a
// caller must not go on to record the refused tool.
bool AvailableOrDefault(PointerStateMachine& machine) {
  StopActivity(kActivityConstruction);
  if (ToolUsable(machine)) return true;
  SelectDefaultTool(machine);
  return false;
}

void EndPointerTracker() {
  const PointerStateId state = PointerSvc().PointerState();
  if (state == PointerStateId::TrackerHover || state == PointerStateId::TrackerPressed) {
    PointerSvc().EndTrackingSession();
  }
}

// The header is entry 0. Its usable and current fields hold the selected item and entry, unlike
// those of other entries, where usable tells whether the entry can be picked.
ToolboxEntry* Header() {
  ToolboxTree* toolbox = MutableInstalledToolbox();
  return toolbox != nullptr ? &toolbox->entries[0] : nullptr;
}

void ClearSelection(PointerStateMachine& machine, bool postAlways) {
  ToolboxEntry* header = Header();
  // Read before the header is overwritten: with postAlways false, the redraw is skipped when the
  // pair was already empty and the arrow already current.
  const bool clear =
      header == nullptr || (header->usable == kToolboxNone && header->current == kToolboxNone);
  if (header != nullptr) {
    header->usable = kToolboxNone;
    header->current = kToolboxNone;
  }
  const bool wasArrow = machine.Settings().tool == kToolTranslateArrow;
  // The arrow tools skip the usability check in SetCurrentTool, so this call cannot be refused and
  // cannot lead back to the default tool.
  SetCurrentTool(machine, kToolTranslateArrow);
  if (postAlways || !clear || !wasArrow) RefreshToolbox();
}

// The (item, entry) pair of an array index; false when it is not an item
// of the top level or an entry of one.
bool PairOfIndex(int32_t index, int32_t* item, int32_t* entry) {
  // Searches item by item, then through each item's children, with both numbers starting at 1.
  // Entry 0 stands for the item itself, which is how SelectToolboxTool recognises a pick of a
  // whole group.
  const int32_t count = ToolboxItemCount();
  for (int32_t n = 1; n <= count; ++n) {
    if (ToolboxItemIndex(n) == index) {
      *item = n;
      *entry = 0;
      return true;
    }
    const int32_t children = GetToolboxItemValue(n);
    for (int32_t k = 1; k <= children; ++k) {
      const int32_t at = ToolboxEntryIndex(n, k);
      if (at < 0) break;
      if (at == index) {
        *item = n;
        *entry = k;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void RefreshToolbox() {
  ProgramModules().Subscribers<ToolboxSubscriber>().ForEach(
      [](ToolboxSubscriber& s) { s.OnToolboxRefresh(); });
}

// Takes ownership of *toolbox only when validation accepts it, partly unusable trees included. On
// rejection the caller keeps the tree and the installed one stays, but *previous has already been
// emptied. A null or empty toolbox uninstalls and leaves the current tool as it is.
int32_t InstallToolbox(PointerStateMachine& machine, std::unique_ptr<ToolboxTree>* toolbox,
                       std::unique_ptr<ToolboxTree>* previous) {
  if (previous != nullptr) previous->reset();
  std::unique_ptr<ToolboxTree>& slot = InstalledToolboxSlot();
  if (toolbox == nullptr || !*toolbox) {
    std::unique_ptr<ToolboxTree> old = std::move(slot);
    if (previous != nullptr) *previous = std::move(old);
    RefreshToolbox();
    return kToolboxOk;
  }
  const int32_t result = ValidateToolbox(toolbox->get());
  if (result != kToolboxOk && result != kToolboxPartlyUnusable) return result;
  std::unique_ptr<ToolboxTree> old = std::move(slot);
  slot = std::move(*toolbox);
  if (previous != nullptr) *previous = std::move(old);
  SetCurrentTool(machine, kToolTranslateArrow);
  // A pair stored in the new tree must not survive here: SelectToolboxTool could take it for the
  // current selection and return early.
  slot->entries[0].usable = kToolboxNone;
  slot->entries[0].current = kToolboxNone;
  SelectDefaultTool(machine);
  RefreshToolbox();
  return result;
}

void SelectToolboxTool(PointerStateMachine& machine, int32_t item, int32_t entry, bool fallBack) {
  ToolboxEntry* header = Header();
  if (header == nullptr) return;
  // The pair alone is not enough. SelectCustomToolMode changes the tool without touching the
  // header, so picking the same button again must still switch back.
  if (item == header->usable && entry == header->current && item != kToolboxNone) {
    ToolButtonInfo info;
    if (GetToolButtonInfo(item, entry, &info) && info.tool == machine.Settings().tool) return;
  }
  if (item == kToolboxNone || entry == kToolboxNone) {
    ClearSelection(machine, true);
    return;
  }
  const int32_t index = ToolboxEntryIndex(item, entry);
  if (index < 0) {
    if (fallBack) {
      ClearSelection(machine, true);
    } else {
      SelectDefaultTool(machine);
    }
    return;
  }
  ToolboxTree* toolbox = MutableInstalledToolbox();
  ToolboxEntry& located = toolbox->entries[static_cast<size_t>(index)];
  // Picking a group means picking the child it remembers. fallBack is not passed on, but inside
  // SelectDefaultTool the depth counter still turns a refusal into a cleared selection.
  if (located.kind == kToolboxGroup && entry == 0) {
    SelectToolboxToolInSketch(machine, item, located.current);
    return;
  }
  ToolButtonInfo info;
  GetToolButtonInfo(item, entry, &info);
  if (!SetCurrentTool(machine, info.tool)) {
    if (fallBack) {
      ClearSelection(machine, true);
    } else {
      SelectDefaultTool(machine);
    }
    return;
  }
  // The tool check may have changed the toolbox (a nested default).
  header = Header();
  if (header == nullptr) return;
  header->usable = static_cast<uint16_t>(item);
  header->current = static_cast<uint16_t>(entry);
  const int32_t top = ToolboxItemIndex(item);
  // The group remembers this child, so a later pick of the group with entry 0 returns to it.
  if (entry != 0) toolbox->entries[static_cast<size_t>(top)].current = static_cast<uint16_t>(entry);
  toolbox->entries[1].current = static_cast<uint16_t>(item);
  RefreshToolbox();
}

void SelectToolboxToolInSketch(PointerStateMachine& machine, int32_t item, int32_t entry) {
  SelectToolboxTool(machine, item, entry, false);
}

void SelectDefaultTool(PointerStateMachine& machine) {
  const ToolboxTree* toolbox = InstalledToolbox();
  if (toolbox == nullptr || g_defaultDepth > 0) {
    ClearSelection(machine, false);
    return;
  }
  const auto& entries = toolbox->entries;
  // The header's value is an array index, not an item number, so PairOfIndex has to translate the
  // target. If the wanted entry is 5 but unusable and the first usable plain tool is at 3, the
  // target becomes 3.
  const int32_t wanted = entries[0].value;
  int32_t firstTool = -1;
  bool reached = false;
  // Preorder is the array order; unusable entries are not selectable.
  for (int32_t i = 1; i < static_cast<int32_t>(entries.size()); ++i) {
    const ToolboxEntry& e = entries[static_cast<size_t>(i)];
    if (i == wanted && e.usable != 0) {
      reached = true;
      break;
    }
    if (firstTool < 0 && e.kind == kToolboxTool && e.usable != 0) firstTool = i;
  }
  int32_t item = 0;
  int32_t entry = 0;
  const int32_t target = reached ? wanted : firstTool;
  if (target < 0 || !PairOfIndex(target, &item, &entry)) {
    ClearSelection(machine, false);
    return;
  }
  // While the counter is raised, a nested request for the default clears the selection instead of
  // trying the same entry again.
  ++g_defaultDepth;
  SelectToolboxTool(machine, item, entry, true);
  --g_defaultDepth;
}

// Looks at the selected button rather than at the machine's tool, which may differ from it while a
// custom tool is applied.
void DeselectCustomTool(PointerStateMachine& machine) {
  const ToolboxEntry* header = Header();
  if (header == nullptr || header->usable == kToolboxNone) return;
  ToolButtonInfo info;
  if (GetToolButtonInfo(header->usable, header->current, &info) && info.tool == kToolCustomButton) {
    SelectDefaultTool(machine);
  }
}

bool SetCurrentTool(PointerStateMachine& machine, int32_t tool) {
  const int32_t old = machine.Settings().tool;
  // Popups, the construction in progress, text editing, the marker stroke
  // and touch contacts end, in this order.
  StopActivity(kActivityPopups);
  // The settings still hold the old id here, so the tool being stopped sees itself as current.
  PointerTools().For(old).Deactivate(machine, old);
  StopActivity(kActivityConstruction);
  StopActivity(kActivityTextEdit);
  StopActivity(kActivityTracking);
  StopActivity(kActivityTouch);
  EndPointerTracker();

  machine.Settings().tool = tool;
  // ArrowToolMode reads the tool from the settings, so the id has to be stored first. Tool 2 gives
  // mode 1, for example.
  machine.Settings().arrowMode = ArrowToolMode(machine);
  machine.Settings().customTool = nullptr;
  ScheduleCommandRefresh();
  // Select All names the new tool's kind.
  CommandSvc().MarkCommandClassDirty(RefreshClass::SelectAll);

  machine.Settings().markerMode = tool == kToolMarker;
  if (IsArrowTool(tool)) {
    ShellSvc().MarkStatusHintStale();
    machine.SetCursorKind(kCursorArrow);
  } else {
    if (IsConstructionTool(tool) || tool == kToolCustomButton) {
      machine.SetCursorKind(kCursorConstruct);
    } else if (tool == kToolInformation) {
      machine.SetCursorKind(kCursorInformation);
    } else if (tool == kToolText) {
      machine.SetCursorKind(kCursorText);
    } else if (tool == kToolMarker) {
      machine.SetCursorKind(kCursorArrow);
    }
    ShellSvc().ClearStatusHintProvider();
    ShellSvc().MarkStatusHintStale();
  }
  NotifyToolChanged(tool);

  if (IsConstructionTool(tool)) return AvailableOrDefault(machine);
  // The other tools learn they are current; one that refuses the sketch
  // gives way to the default tool as a construction tool does.
  if (!IsArrowTool(tool) && !ToolUsable(machine)) {
    SelectDefaultTool(machine);
    return false;
  }
  return true;
}

bool CheckToolAvailable(PointerStateMachine& machine) {
  const int32_t tool = machine.Settings().tool;
  // Whatever the tool had going belongs to the sketch it was started in.
  PointerTools().For(tool).Deactivate(machine, tool);
  // Other tools are not asked about the sketch here; they just lose any construction in progress
  // and stay current.
  if (!IsConstructionTool(tool) && tool != kToolAppliedCustom) {
    StopActivity(kActivityConstruction);
    return true;
  }
  return AvailableOrDefault(machine);
}

bool SelectCustomToolMode(PointerStateMachine& machine, const void* customTool) {
  const int32_t old = machine.Settings().tool;
  ShellSvc().ClearStatusHintProvider();
  ShellSvc().MarkStatusHintStale();
  ScheduleCommandRefresh();
  {
    // Construction is missing from this list because AvailableOrDefault stops it at the end.
    for (int32_t bit : {kActivityTextEdit, kActivityPopups, kActivityTracking, kActivityTouch}) {
      if (ActivityRunning(bit)) StopActivity(bit);
    }
  }
  EndPointerTracker();
  PointerTools().For(old).Deactivate(machine, old);
  machine.Settings().tool = kToolAppliedCustom;
  machine.Settings().arrowMode = ArrowToolMode(machine);
  // Stored before AvailableOrDefault, so that the reference is in place when the tool is asked
  // about the sketch.
  machine.Settings().customTool = customTool;
  machine.Settings().markerMode = false;
  machine.SetCursorKind(kCursorConstruct);
  NotifyToolChanged(kToolAppliedCustom);
  return AvailableOrDefault(machine);
}

int32_t ArrowToolMode(const PointerStateMachine& machine) {
  switch (machine.Settings().tool) {
    case kToolRotateArrow:
      return 1;
    case kToolDilateArrow:
      return 2;
    // Tools that are not arrows share 0 with the translate arrow, so a mode of 0 does not show
    // that an arrow is current.
    default:
      return 0;
  }
}

int32_t CurrentTool(const PointerStateMachine& machine) {
  return machine.Settings().tool;
}

const void* CurrentCustomTool(const PointerStateMachine& machine) {
  return machine.Settings().customTool;
}

bool MarkerModeOn(const PointerStateMachine& machine) {
  return machine.Settings().markerMode;
}

}  // namespace vel
