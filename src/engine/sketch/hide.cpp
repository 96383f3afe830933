/*
 * Changes an object's hidden state and keeps what depends on it in step: the count of user-hidden
 * objects, the dirty area, the label, the undo step and the dependent hide/show buttons. SetHidden
 * drops requests that change nothing and passes the rest to SetHiddenState, which records through
 * RecordHideUndo and AppendHiddenState. A separate recursive walk over the dependents tells
 * whether an object's value is still used. The iteration depth is one number shared by all
 * sketches.
 */
#include "engine/sketch/hide.h"

#include "engine/base/little_endian.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/action_button_services.h"
#include "engine/services/label_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

int32_t g_iterationDepth = 0;

}  // namespace

int32_t IterationDepth() {
  return g_iterationDepth;
}
void SetIterationDepth(int32_t depth) {
  g_iterationDepth = depth;
}

void GObj::SetHiddenState(Sketch& sketch, GObj* obj, int32_t state, bool recordUndo) {
  // An unlinked object only takes the new state: no count, repaint, undo step or button follows.
  if (!IsLinked(obj)) {
    obj->hidden = state;
    return;
  }
  MarkCommandStateBitsIfDisplayed(sketch, kCommandStateLinked);
  // Invalidated here under the old state and again below under the new one, so that both looks are
  // repainted.
  InvalidateObject(sketch, obj);
  const int32_t old = obj->hidden;
  obj->hidden = state;
  // Only state 1 is counted: going from 0 to 4 leaves the count alone, going from 1 to 4 lowers
  // it.
  if (state == kHiddenByUser && old != kHiddenByUser) ++sketch.hiddenCount;
  if (state != kHiddenByUser && old == kHiddenByUser) --sketch.hiddenCount;
  if (state == kShown) {
    if (obj->givenIndex == -1) Recompute(sketch, obj, nullptr, false);
    const GObjClass* cls = GetClass(obj->classIndex);
    if (obj->label.shown && cls != nullptr && cls->NeedsLabelUpdate != nullptr &&
        cls->NeedsLabelUpdate(sketch, obj)) {
      LabelSvc().RefreshLabel(&sketch, obj);
    }
  }
  InvalidateObject(sketch, obj);
  // The step needs the state of its hidden side: showing an object that had state 4 records 4,
  // hiding one with state 1 records 1.
  if (recordUndo) RecordHideUndo(sketch, obj, state == kShown, state == kShown ? old : state);
  ActionButtonSvc().SyncDependentHideShowButtons(sketch, obj);
}

void GObj::SetHidden(Sketch& sketch, GObj* obj, int32_t state, bool recordUndo) {
  if (obj->hidden != state) SetHiddenState(sketch, obj, state, recordUndo);
}

int32_t RecordHideUndo(Sketch& sketch, GObj* obj, bool shown, int32_t hiddenState) {
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(shown ? UndoKind::Shown : UndoKind::Hidden);
  descriptor.genusSelector = static_cast<int16_t>(obj->genus * 2 - 2);
  const uint32_t pushes = sketch.undoPushCount;
  // The push count tells whether a record was really added; without that test the pair could land
  // in the record of another step.
  const int32_t result = RecordSingleObjectUndo(sketch, descriptor, obj, false);
  // Without the room the object comes back hidden by the user.
  if (result == 0 && sketch.undoPushCount != pushes) {
    AppendHiddenState(sketch.undoCurrent, obj, hiddenState);
  }
  return result;
}

bool AppendHiddenState(UndoRecord* record, const GObj* obj, int32_t state) {
  if (state == kShown || state == kHiddenByUser) return true;
  uint8_t pair[8];
  // Eight bytes, little-endian: the object's handle, then its state.
  le::Put32(pair, static_cast<uint32_t>(obj->self));
  le::Put32(pair + 4, static_cast<uint32_t>(state));
  return AppendUndoSubRecord(record, UndoKind::HiddenStates, pair, sizeof pair);
}

bool GObj::HasUsingDependent(const Sketch& sketch, const GObj* obj) {
  uint32_t count = 0;
  sketch.heap.GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    const GObj* dep = sketch.At(
        static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->dependents, static_cast<int32_t>(i))));
    if (dep == nullptr || dep == obj) continue;
    const ConstraintDesc* desc = GetConstraint(dep->row);
    if (desc == nullptr) continue;
    // Such a dependent counts even when it is hidden itself.
    if (desc->rowFlags & kRowUsesParentValues) return true;
    const bool transparent =
        (desc->rowFlags & kRowValueTransparent) != 0 ||
        (RowOf(*dep) == ConstraintRow::IteratedImage && RowOf(*obj) == ConstraintRow::PeggedText);
    // A transparent dependent counts when it is shown; a hidden one passes the question on to its
    // own dependents.
    if (transparent && (dep->hidden == 0 || HasUsingDependent(sketch, dep))) return true;
  }
  return false;
}

int32_t GObj::IsValueNeeded(const Sketch& sketch, const GObj* obj, int32_t* needed) {
  if (obj->hidden == 0 && g_iterationDepth == 0) return 0;
  if (g_iterationDepth > 1) {
    *needed = 0;
    return 1;
  }
  if (!obj->isShadow && HasUsingDependent(sketch, obj)) return 0;
  *needed = 1;
  return 1;
}

}  // namespace vel
