/*
 * Keeps the function pointers that other parts of the program register and forwards the script
 * view calls to them. A setter replaces the earlier pointer, and null takes it out again:
 * ShowToolInScriptView then does nothing and ToolShownInScriptView returns null. The pointers are
 * process-wide and have no lock.
 */
#include "commands/new_tool_command.h"

namespace vel {

namespace {
ToolNameAsker g_asker = nullptr;
ShowToolHook g_show = nullptr;
ShownToolHook g_shown = nullptr;
ToolboxTakeTool g_take = nullptr;
DocumentToolListSlot g_slot = nullptr;
CommandClassDirty g_dirty = nullptr;
}  // namespace

void SetToolNameAsker(ToolNameAsker asker) {
  g_asker = asker;
}
std::u16string DefaultToolName(const ToolList* /*list*/) {
  return u"工具#1";
}
void SetScriptViewHooks(ShowToolHook show, ShownToolHook shown) {
  g_show = show;
  g_shown = shown;
}
void ShowToolInScriptView(Sketch* tool) {
  if (g_show != nullptr) g_show(tool);
}
Sketch* ToolShownInScriptView() {
  return g_shown != nullptr ? g_shown() : nullptr;
}
void SetToolboxTakeTool(ToolboxTakeTool take) {
  g_take = take;
}
void SetDocumentToolListSlot(DocumentToolListSlot slot) {
  g_slot = slot;
}
void SetCommandClassDirty(CommandClassDirty dirty) {
  g_dirty = dirty;
}
int32_t NewToolCommand() {
  return 200;
}
bool SelectCustomTool(ToolList* /*list*/, int32_t /*i*/) {
  return false;
}

}  // namespace vel
