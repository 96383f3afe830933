/*
 * Holds the one current PointerInput; installing null brings back the built-in default, so it
 * always exists.
 */
#include "view/pointer_input.h"

namespace vel {
namespace {

PointerInput g_defaultInput;
PointerInput* g_input = &g_defaultInput;

}  // namespace

PointerInput& PointerInputSvc() {
  return *g_input;
}

void InstallPointerInput(PointerInput* input) {
  g_input = input ? input : &g_defaultInput;
}

}  // namespace vel
