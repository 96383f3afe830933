#pragma once
// What a test works on: the fresh workspace each test gets
// (fresh_modules.cpp), its pointer machine, the one the test's views, keys
// and tools are handed, and its script view's state.
#include "custom_tools/script_state.h"
#include "engine/sketch/workspace.h"
#include "interaction/pointer_state.h"

namespace vel {

inline Workspace& TestWorkspace() {
  return CurrentWorkspace();
}

inline PointerStateMachine& TestMachine() {
  return PointerMachineOf(CurrentWorkspace());
}

inline ScriptState& TestScriptState() {
  return ScriptStateOf(CurrentWorkspace());
}

}  // namespace vel
