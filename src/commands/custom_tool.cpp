#include "commands/custom_tool.h"

namespace vel {

bool GetToolEntryName(std::u16string* name, const ToolList* /*list*/, int32_t /*i*/) {
  name->clear();
  return false;
}
int32_t FindToolByName(const ToolList* /*list*/, const std::u16string& /*name*/) {
  return -1;
}
std::u16string FormatToolMenuText(int32_t /*applications*/, const Sketch* /*tool*/) {
  return {};
}
void SortGivensFirst(Sketch* /*tool*/) {}
ToolGivens ToolGivensView(Sketch* /*tool*/) {
  return {};
}

}  // namespace vel
