/*
 * Keeps the process-wide undo hooks and a table of text layout routines, one per category 0 to 5.
 * Both start value-initialised and are read back through the getters, so code that finds an empty
 * slot gets null.
 */
#include "engine/undo_hooks.h"

#include <array>
#include <cassert>
#include <string>

#include "engine/services/service_slot.h"

namespace vel {
namespace {

constexpr int32_t kTextCategories = 6;

UndoHooks g_undoHooks;
std::array<TextLayoutRoutine, kTextCategories> g_layoutRoutines{};

}  // namespace

const UndoHooks& GetUndoHooks() {
  return g_undoHooks;
}

void SetUndoHooks(const UndoHooks& hooks) {
  g_undoHooks = hooks;
}

bool SetTextLayoutRoutine(int32_t category, TextLayoutRoutine routine) {
  if (category < 0 || category >= kTextCategories) return false;
  TextLayoutRoutine& slot = g_layoutRoutines[static_cast<size_t>(category)];
  // Null clears a slot and the same routine may be set again, but a different one needs the slot
  // cleared with null first.
  if (routine != nullptr && slot != nullptr && slot != routine) {
    const std::string name = "the text layout routine of category " + std::to_string(category);
    ReportServiceConflict(name.c_str());
    assert(!"a second text layout routine was registered for one category");
    return false;
  }
  slot = routine;
  return true;
}

TextLayoutRoutine GetTextLayoutRoutine(int32_t category) {
  if (category < 0 || category >= kTextCategories) return nullptr;
  return g_layoutRoutines[static_cast<size_t>(category)];
}

}  // namespace vel
