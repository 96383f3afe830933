#include "engine/sketch/undo_hooks.h"

#include "engine/services/modules.h"

namespace vel {

const UndoHooks& GetUndoHooks() {
  return ProgramModules().Hooks<UndoHooks>().Get();
}

TextLayoutRoutine GetTextLayoutRoutine(int32_t category) {
  const TextLayoutRoutines& routines = ProgramModules().Hooks<TextLayoutRoutines>().Get();
  switch (category) {
    case 1:
      return routines.caption;
    case 2:
      return routines.value;
    case 3:
      return routines.button;
    case 4:
      return routines.table;
    case 5:
      return routines.axis;
    default:
      return nullptr;
  }
}

}  // namespace vel
