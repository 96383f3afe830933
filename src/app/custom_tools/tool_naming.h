#pragma once
// Naming a new custom tool: the first free "工具#n" of the document's list
// is offered in the new-tool dialog; a name that a tool of the list holds
// already is replaced only when the user says so, else the dialog asks
// again.
#include <functional>
#include <string>

namespace vel {

struct ToolList;

// The dialog (the text in and out; false for Cancel) and the question
// whether to replace (true for Yes).
struct ToolNamePrompts {
  std::function<bool(std::u16string* name)> runDialog;
  std::function<bool()> askReplace;
};

// False when the user cancels.
bool NewToolName(ToolList* list, std::u16string* name, const ToolNamePrompts& prompts);
// The same with the program's dialog and message box.
bool NewToolNameWithDialogs(ToolList* list, std::u16string* name);

}  // namespace vel
