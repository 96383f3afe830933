#include "commands/tool_application.h"

namespace vel {

int32_t MatchSelection(Sketch* /*tool*/, ToolMatch* /*match*/) {
  return 0;
}
GObj* FindObjectByLabel(const GObj* /*given*/, int32_t /*genus*/) {
  return nullptr;
}
int32_t AutoMatchGivens(ToolInstantiation* /*record*/, int32_t* missing, bool /*stop*/) {
  *missing = 0;
  return 0;
}
int32_t ShowMissingToolGivens(Sketch* /*tool*/, const ToolInstantiation& /*record*/) {
  return 0;
}
int32_t ApplyToolToSelection(Sketch* tool) {
  return ApplyToolToSelection(tool, nullptr);
}
int32_t ApplyToolToSelection(Sketch* /*tool*/, std::vector<AppliedStep>* /*applied*/) {
  return 101;
}

}  // namespace vel
