/*
 * Places the objects of a pasted sketch into the current one, and deletes the selection, each as a
 * single undo step. Pasting treats the pasted sketch as a tool: its steps are replayed into the
 * target, the new objects are shifted to the chosen position, and they are then recorded,
 * recomputed and selected. The position comes from the previous paste's anchor, the last copy
 * offset or the centre of the view. Deleting gathers the selection with its dependents into a
 * chain and records that.
 */
#include "commands/clipboard_selection.h"

#include <algorithm>

#include "commands/command_rows.h"
#include "commands/tool_instantiation.h"
#include "engine/geometry/dirty_rect.h"
#include "engine/objects/class_table.h"
#include "engine/objects/refresh_class.h"
#include "engine/objects/selection.h"
#include "engine/objects/sketch.h"
#include "engine/objects/status.h"
#include "engine/objects/tool_record.h"
#include "engine/recompute/recompute.h"
#include "engine/runtime/engine_context.h"
#include "engine/undo/undo_record.h"

namespace vel {

namespace {

CopyOffset g_copyOffset;

struct Shift {
  double dx = 0;
  double dy = 0;
};

// Moves points by the shift; lengths and directions stay.
int32_t MapByShift(const double* source, double* destination, int32_t count, void* argument) {
  if (source == nullptr || destination == nullptr || argument == nullptr) return 0;
  const Shift& s = *static_cast<const Shift*>(argument);
  // A count of zero or less marks a single length, not points, and a shift leaves lengths alone.
  if (count <= 0) {
    destination[0] = source[0];
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    // Points are x, y pairs. Each value is read before its own slot is written, so source and
    // destination may be the same array.
    destination[2 * i] = source[2 * i] + s.dx;
    destination[2 * i + 1] = source[2 * i + 1] + s.dy;
  }
  return 1;
}

void RecordPasteUndo(Sketch& sketch, const std::vector<GObj*>& made) {
  GObj* head = nullptr;
  GObj* tail = nullptr;
  for (GObj* obj : made) {
    // The objects are linked by their ids in creation order; the links serve only the recording
    // and are cleared again below.
    obj->nextInChain = kNoObject;
    if (tail == nullptr) {
      head = obj;
    } else {
      tail->nextInChain = obj->self;
    }
    tail = obj;
  }
  if (head == nullptr) return;
  UndoDescriptor descriptor;
  descriptor.nameId = kUndoCreated;
  RecordObjectChainUndo(sketch, descriptor, false, head);
  for (GObj* obj : made) obj->nextInChain = kNoObject;
}

}  // namespace

CopyOffset& LastCopyOffset() {
  return g_copyOffset;
}

ScreenPoint ChoosePastePosition(const Sketch& sketch, const ShortRect& copied, CopyOffset offset) {
  const ShortRect& view = sketch.visibleRect;
  const int32_t width = static_cast<int32_t>(copied.right) - copied.left;
  const int32_t height = static_cast<int32_t>(copied.bottom) - copied.top;
  bool set = false;
  int32_t x = 0;
  int32_t y = 0;
  // An earlier paste's anchor wins over the copy offset, so repeated pastes step on by
  // kPasteCascade and do not cover each other.
  if (sketch.pasteAnchorX != kNoPastePoint) {
    x = sketch.pasteAnchorX + kPasteCascade;
    y = sketch.pasteAnchorY + kPasteCascade;
    set = true;
  } else if (offset.IsSet()) {
    x = view.left + offset.x;
    y = view.top + offset.y;
    set = true;
  }
  // The edges are summed in 64 bits, so adding the size cannot overflow.
  const ShortRect placed = ShortRect::FromEdges(x, y, int64_t{x} + width, int64_t{y} + height);
  // A place wholly outside the view is given up for the centre: with a view from 0 to 800 and a
  // width of 100, x becomes 350.
  if (!set || ShortRect::Overlaps(placed, view) == 0) {
    // Truncating toward zero, as the integer division of the original.
    x = (view.left + view.right - width) / 2;
    y = (view.top + view.bottom - height) / 2;
  }
  return ScreenPoint{ShortRect::Saturate(x), ShortRect::Saturate(y)};
}

int32_t PlacePastedObjects(Sketch& sketch, Sketch* pasted, const ShortRect& copied) {
  if (pasted == nullptr || pasted == &sketch) return 101;
  const ScreenPoint at = ChoosePastePosition(sketch, copied, g_copyOffset);
  // Remembered so that the next paste cascades from here.
  sketch.pasteAnchorX = at.x;
  sketch.pasteAnchorY = at.y;
  // The distance from the copied corner to the new one: copied at 40 and placed at 55 gives dx 15.
  Shift shift{static_cast<double>(at.x) - copied.left, static_cast<double>(at.y) - copied.top};

  ToolInstantiation record;
  if (!ToolInstantiation::Init(&record, pasted, false, true)) return kStatusOutOfMemory;
  const int32_t savedMode = sketch.creationContext;
  sketch.creationContext = kToolModePaste;
  int32_t result = 0;
  // A failing step ends the loop without returning, so the creation context is restored below in
  // either case.
  for (int32_t k = 0; k < record.stepEnd && result == 0; ++k) {
    GObj* obj = nullptr;
    // The steps below givenCount are the given objects; the later ones are built from them.
    if (k < record.givenCount) {
      result = CreateGivenObject(sketch, &record, k, &obj, true);
    } else {
      result = InstantiateToolSteps(sketch, &record, pasted->tool.steps[static_cast<size_t>(k)],
                                    &obj, false);
    }
  }
  sketch.creationContext = savedMode;

  std::vector<GObj*> made;
  for (int32_t k = 0; k < record.stepEnd; ++k) {
    const StepMapping& m = record.mapping[static_cast<size_t>(k)];
    GObj* obj = sketch.At(m.object);
    // Reused objects were not made by this paste, so they must not be shifted, recorded or
    // destroyed with it. The search below keeps an object that several steps map to from being
    // shifted twice.
    if (obj == nullptr || (m.flags & kStepReused) != 0) continue;
    if (std::find(made.begin(), made.end(), obj) != made.end()) continue;
    made.push_back(obj);
  }
  for (GObj* obj : made) {
    const GObjClass* cls = GetClass(obj->classIndex);
    // The object is both source and destination, so it is shifted in place.
    if (cls != nullptr && cls->ApplyPointMap != nullptr) {
      cls->ApplyPointMap(sketch, obj, obj, &shift, &MapByShift);
    }
  }
  RegeneratePendingDerivatives(sketch, &record);
  if (result != 0) {
    // A step failed: what was made goes again, and nothing is recorded.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      if (GObj::IsLinked(*it)) GObj::Destroy(sketch, *it, true, true);
    }
    return result;
  }
  RecordPasteUndo(sketch, made);
  MarkCommandClassDirty(RefreshClass::Document);
  MarkCommandClassDirty(RefreshClass::History);
  ClearSelection(sketch);
  for (GObj* obj : made) {
    // Invalidated on both sides of the recompute, so that the old and the new extent are both
    // redrawn.
    InvalidateObject(sketch, obj);
    GObj::Recompute(sketch, obj, nullptr, true);
    InvalidateObject(sketch, obj);
    // Undefined and hidden objects are pasted too, but stay out of the selection.
    if (obj->defined != 0 && obj->hidden == 0) SelectObject(sketch, obj);
  }
  ++sketch.changeCounter;
  return 0;
}

bool DeleteSelectedObjects(Sketch& sketch) {
  if (sketch.selectionHead <= 0) return false;
  GObj* head = SelectionToUpdateChain(sketch);
  if (head == nullptr) return false;
  // The dependents go too, and are listed before their parents so that
  // undoing brings each back after what it hangs on.
  CollectDependents(sketch, &head, false);
  if (head == nullptr) return false;
  ReverseUpdateChain(sketch, &head);
  UndoDescriptor descriptor;
  descriptor.nameId = kUndoDeleted;
  // The chain is passed with true where a paste passes false, and no call here destroys objects
  // itself. The caller gets true only if this call succeeds.
  const int32_t result = RecordObjectChainUndo(sketch, descriptor, true, head);
  MarkCommandClassDirty(RefreshClass::Document);
  MarkCommandClassDirty(RefreshClass::History);
  return result == 0;
}

}  // namespace vel
