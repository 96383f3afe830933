#pragma once
// The New Tool command and choosing the current custom tool, with the
// seams the application fills: the name dialog, the script view and the
// toolbox. Each defaults to a harmless answer so that the command runs in
// tests and tools.
#include <cstdint>
#include <string>

#include "engine/base/refresh_class.h"
#include "engine/objects/tool_list.h"
#include "engine/sketch/engine_context.h"

namespace vel {

class Modules;
struct Sketch;

// The default name: "工具#n" with the first n not used in the list.
std::u16string DefaultToolName(const ToolList* list);

// The script view's side of the command, a service of the program's
// modules that the script view installs: shows a tool of a list (tool
// null: none; list null: a tool-folder tool), and says which it shows. The
// defaults show nothing.
class ScriptViewTools {
 public:
  virtual ~ScriptViewTools() = default;
  virtual void ShowTool(ToolList* /*owner*/, Sketch* /*tool*/) {}
  // Called with both set to null.
  virtual void ShownTool(ToolList** /*owner*/, Sketch** /*tool*/) {}
};
// Both through the script view of the modules given.
void ShowToolInScriptView(Modules& modules, ToolList* owner, Sketch* tool);
// The tool the script view shows, or none.
void ToolShownInScriptView(Modules& modules, ToolList** owner, Sketch** tool);

// What the shell answers for the command, a service of the program's
// modules. The defaults: the default name is taken, the toolbox accepts,
// there is no document (the command fails), nothing is marked, and the
// engine's message box asks about objects that do not exist at present.
class NewToolShell {
 public:
  virtual ~NewToolShell() = default;
  // Asks the name of a new tool (default "工具#n", asking before replacing
  // a tool of the same name); false when the user cancels.
  virtual bool AskName(ToolList* /*list*/, std::u16string* /*name*/) { return true; }
  // Asks the toolbox to apply the tool (tool 16); false when it cannot be
  // used.
  virtual bool TakeTool(Sketch* /*tool*/) { return true; }
  // The document whose list the command fills, and where its list lives
  // (the document library's record; null: no document).
  virtual ToolList** ToolListSlot() { return nullptr; }
  // Marks a command class dirty (the menus' state).
  virtual void MarkClassDirty(RefreshClass /*refreshClass*/) {}
  // Whether objects that do not exist at present go into the tool (engine
  // message 201).
  virtual bool IncludeUndefined();
};

// The command on the sketch (the active document's): 0 or the failure's
// code (shown, except 105). The shell and the script view are those of the
// sketch's modules.
int32_t NewToolCommand(Sketch& sketch);
// Makes entry i the current custom tool; false when the entry has no tool
// (message 204) or the toolbox (of the tool's modules) refuses it.
bool SelectCustomTool(ToolList* list, int32_t i);

}  // namespace vel
