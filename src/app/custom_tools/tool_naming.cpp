#include "app/custom_tools/tool_naming.h"

#include "app/shell/modal_dialogs.h"
#include "custom_tools/custom_tool.h"
#include "custom_tools/new_tool_command.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

constexpr int32_t kDuplicateToolNameMessage = 30;
// A dialog that is not shown (no main window) answers at once: the
// question cannot go round for ever.
constexpr int kMaxNameRounds = 100;

}  // namespace

bool NewToolName(ToolList* list, std::u16string* name, const ToolNamePrompts& prompts) {
  if (name == nullptr || !prompts.runDialog) return false;
  *name = DefaultToolName(list);
  for (int round = 0; round < kMaxNameRounds; ++round) {
    if (!prompts.runDialog(name)) return false;
    if (list == nullptr || FindToolByName(list, *name) < 0) return true;
    // Yes replaces the tool of that name; No offers the dialog again.
    if (prompts.askReplace && prompts.askReplace()) return true;
  }
  return false;
}

bool NewToolNameWithDialogs(ToolList* list, std::u16string* name) {
  ToolNamePrompts prompts;
  prompts.runDialog = [](std::u16string* text) { return RunNameDialog(text); };
  prompts.askReplace = [] { return EngineMessageBox(false, kDuplicateToolNameMessage, 0); };
  return NewToolName(list, name, prompts);
}

}  // namespace vel
