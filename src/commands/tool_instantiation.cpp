/*
 * Answers the calls that instantiate a tool without reading the record: Init returns false, the
 * two creating functions return 100 with a null object, and ExpandGivenReferences returns the
 * formula unchanged.
 */
#include "commands/tool_instantiation.h"

namespace vel {

bool ToolInstantiation::Init(ToolInstantiation* /*record*/, Sketch* /*source*/, bool /*extraSlots*/,
                             bool /*derivativeList*/) {
  return false;
}
void ToolInstantiation::InitSingle(ToolInstantiation* /*record*/, int32_t /*slots*/) {}
// The out pointer is written without a test, so it must not be null.
int32_t InstantiateToolSteps(ToolInstantiation* /*record*/, ObjRef /*templateStep*/, GObj** out,
                             bool /*application*/) {
  *out = nullptr;
  return 100;
}
int32_t CreateGivenObject(ToolInstantiation* /*record*/, int32_t /*given*/, GObj** out,
                          bool /*freeCopy*/) {
  *out = nullptr;
  return 100;
}
std::u16string ExpandGivenReferences(const std::u16string& formula,
                                     const ToolInstantiation& /*record*/) {
  return formula;
}
void RegeneratePendingDerivatives(ToolInstantiation* /*record*/) {}

}  // namespace vel
