/*
 * Finds the routines installed in the sketch's own modules. A text category from 1 to 5 picks its
 * layout slot, and an empty slot gives the same null as an unknown category.
 */
#include "engine/sketch/undo_hooks.h"

#include "engine/sketch/sketch.h"

namespace vel {

const UndoHooks& GetUndoHooks(const Sketch& sketch) {
  return sketch.modules.Hooks<UndoHooks>().Get();
}

TextLayoutRoutine GetTextLayoutRoutine(const Sketch& sketch, int32_t category) {
  const TextLayoutRoutines& routines = sketch.modules.Hooks<TextLayoutRoutines>().Get();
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
