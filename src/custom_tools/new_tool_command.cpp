/*
 * Turns the sketch's selection into a named tool, files it in the document's tool list and makes
 * it the current one. NewToolCommand makes sure that a list exists, lets CreateToolFromSelection
 * build and name the tool, and then appends it. Until the append succeeds the tool belongs to the
 * running function, so each failure path destroys it, and a script view that shows it must be
 * moved away first. SelectCustomTool takes a tool already in a list and offers it to the toolbox.
 */
#include "custom_tools/new_tool_command.h"

#include <string>

#include "custom_tools/custom_tool.h"
#include "custom_tools/tool_build.h"
#include "engine/base/refresh_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"

namespace vel {

namespace {

std::u16string NumberText(int32_t n) {
  std::u16string text;
  for (char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
  return text;
}

NewToolShell& ShellOf(Modules& modules) {
  return modules.Service<NewToolShell>().Get();
}

}  // namespace

bool NewToolShell::IncludeUndefined() {
  return EngineMessageBox(false, kToolAskUndefined, 0);
}

void ShowToolInScriptView(Modules& modules, ToolList* owner, Sketch* tool) {
  modules.Service<ScriptViewTools>().Get().ShowTool(owner, tool);
}

// Both are cleared first, so a ShownTool that does nothing, like the default one, reads as no
// tool.
void ToolShownInScriptView(Modules& modules, ToolList** owner, Sketch** tool) {
  *owner = nullptr;
  *tool = nullptr;
  modules.Service<ScriptViewTools>().Get().ShownTool(owner, tool);
}

// The search starts at 1 each time, so gaps are filled: with #1 and #3 in the list the result is
// #2.
std::u16string DefaultToolName(const ToolList* list) {
  for (int32_t n = 1;; ++n) {
    std::u16string name = u"工具#" + NumberText(n);
    if (FindToolByName(list, name) < 0) return name;
  }
}

// On success the caller owns the tool in *out; on any failure *out stays null and nothing is left
// to free.
int32_t CreateToolFromSelection(Sketch& sketch, Sketch** out) {
  *out = nullptr;
  ToolTable table;
  int32_t result = ClassifySelectionForTool(sketch, &table);
  if (result != kToolOk) return result;
  // Works on the table just classified and must come before the build, which reads the givens from
  // it.
  InferGivenGenera(sketch, &table);
  Sketch* tool = nullptr;
  result = BuildToolSketch(sketch, table, false, &tool);
  if (result != kToolOk) return result;

  ToolList* previousOwner = nullptr;
  Sketch* previousTool = nullptr;
  // Remembered before the new tool takes over the view, so that a cancel can put the earlier one
  // back.
  ToolShownInScriptView(sketch.modules, &previousOwner, &previousTool);
  // A provisional name for the time the name dialog is open. The view does not show the tool yet,
  // so this failure has nothing to restore.
  if (SketchSetName(tool, u"新建工具") != 0) {
    DestroyToolSketch(tool);
    return kToolNoMemory;
  }
  ShowToolInScriptView(sketch.modules, nullptr, tool);
  NewToolShell& shell = ShellOf(sketch.modules);
  ToolList** slot = shell.ToolListSlot();
  ToolList* list = slot != nullptr ? *slot : nullptr;
  std::u16string name = DefaultToolName(list);
  const bool named = shell.AskName(list, &name);
  if (!named) {
    // The view must let go of the tool before it is destroyed.
    ShowToolInScriptView(sketch.modules, previousOwner, previousTool);
    DestroyToolSketch(tool);
    return kToolCancelled;
  }
  if (name.size() > kMaxToolNameLength) name.resize(kMaxToolNameLength);
  if (SketchSetName(tool, name.c_str()) != 0) {
    ShowToolInScriptView(sketch.modules, previousOwner, previousTool);
    DestroyToolSketch(tool);
    return kToolNoMemory;
  }
  // The givens and results are selected again, oldest first, so that the
  // selection keeps its order.
  ClearSelection(sketch);
  // Each object is looked up afresh from its row, and one that is gone, undefined or hidden is
  // passed over.
  auto reselect = [&sketch](const ToolTableRow& row) {
    GObj* obj = sketch.At(row.object);
    if (obj != nullptr && obj->defined != 0 && obj->hidden == 0) SelectObject(sketch, obj);
  };
  // The table's givens are walked from the last back to the first: with three givens, rows 2, 1,
  // 0, then the result rows from 3 onwards. Rows of other kinds after the givens are not selected.
  for (int32_t i = table.givenCount - 1; i >= 0; --i) reselect(table.rows[static_cast<size_t>(i)]);
  for (size_t i = static_cast<size_t>(table.givenCount); i < table.rows.size(); ++i) {
    if (table.rows[i].kind == kToolRowResult) reselect(table.rows[i]);
  }
  *out = tool;
  return kToolOk;
}

int32_t NewToolCommand(Sketch& sketch) {
  NewToolShell& shell = ShellOf(sketch.modules);
  ToolList** slot = shell.ToolListSlot();
  // Without a document the command ends as a cancel and shows no message.
  if (slot == nullptr) return kToolCancelled;
  if (*slot == nullptr) {
    *slot = ToolList::New(kToolListGrowth, nullptr);
    if (*slot == nullptr) {
      ShowEngineMessage(kToolNoMemory, 0);
      return kToolNoMemory;
    }
  }
  Sketch* tool = nullptr;
  const int32_t result = CreateToolFromSelection(sketch, &tool);
  if (result != kToolOk) {
    ShowEngineMessage(result, 0);
    return result;
  }
  ToolList* list = *slot;
  // The name dialog has already asked before replacing a tool of this name.
  const int32_t same = FindToolByName(list, tool->name);
  // Removed before the append, so the new tool ends up last and the index taken below is right.
  if (same >= 0) ToolList::RemoveAt(list, same);
  if (!ToolList::Append(list, tool, kToolEntryNew)) {
    // The view still shows the tool from its creation, so it is emptied before the tool is
    // destroyed.
    ShowToolInScriptView(sketch.modules, nullptr, nullptr);
    DestroyToolSketch(tool);
    ShowEngineMessage(kToolNoMemory, 0);
    return kToolNoMemory;
  }
  shell.MarkClassDirty(RefreshClass::Document);
  SetCurrentCustomToolEntry(list, list->Count() - 1);
  // Shown a second time because the tool now has an owner; during naming it was shown with a null
  // list.
  ShowToolInScriptView(sketch.modules, list, tool);
  return kToolOk;
}

// The previous tool is released first, so after any failure no custom tool is current.
bool SelectCustomTool(ToolList* list, int32_t i) {
  ReleaseCurrentCustomTool();
  Sketch* tool = list != nullptr ? list->ToolAt(i) : nullptr;
  if (tool == nullptr) {
    ShowEngineMessage(kToolUnavailable, 0);
    return false;
  }
  SetCurrentCustomToolEntry(list, i);
  // The entry is already current when the toolbox is asked, so a refusal has to undo that.
  if (!ShellOf(tool->modules).TakeTool(tool)) {
    ReleaseCurrentCustomTool();
    return false;
  }
  ShowToolInScriptView(tool->modules, list, tool);
  return true;
}

}  // namespace vel
