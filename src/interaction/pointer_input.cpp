/*
 * Looks up the three input services in the program's modules at each call, so nothing here keeps a
 * handler.
 */
#include "interaction/pointer_input.h"

#include "engine/services/modules.h"

namespace vel {

PointerInput& PointerInputSvc() {
  return ProgramModules().Service<PointerInput>().Get();
}
SketchKeyInput& SketchKeyInputSvc() {
  return ProgramModules().Service<SketchKeyInput>().Get();
}
InkInput& InkInputSvc() {
  return ProgramModules().Service<InkInput>().Get();
}

}  // namespace vel
