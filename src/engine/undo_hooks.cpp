#include "engine/undo_hooks.h"

namespace vel {
namespace {

UndoHooks g_undoHooks;

}  // namespace

const UndoHooks& GetUndoHooks() {
  return g_undoHooks;
}

void SetUndoHooks(const UndoHooks& hooks) {
  g_undoHooks = hooks;
}

}  // namespace vel
