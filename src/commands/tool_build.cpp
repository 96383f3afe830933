/*
 * Answers the tool-building calls with fixed values: both builders set the tool to null and return
 * a non-zero code, JoinGenusDemands returns its first argument, and only the ask callback is
 * stored.
 */
#include "commands/tool_build.h"

namespace vel {

namespace {
AskIncludeUndefined g_ask = nullptr;
}

void SetAskIncludeUndefined(AskIncludeUndefined ask) {
  g_ask = ask;
}
int32_t ClassifySelectionForTool(ToolTable* /*table*/) {
  return 200;
}
void InferGivenGenera(ToolTable* /*table*/) {}
int32_t JoinGenusDemands(int32_t a, int32_t /*b*/, int32_t /*own*/) {
  return a;
}
int32_t BuildToolSketch(const ToolTable& /*table*/, bool /*keepStates*/, Sketch** tool) {
  *tool = nullptr;
  return 100;
}
int32_t BuildSelectionScript(bool /*allDependents*/, Sketch** tool, ShortRect* /*extent*/) {
  *tool = nullptr;
  return 200;
}

}  // namespace vel
