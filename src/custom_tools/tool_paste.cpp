/*
 * Reproduces the steps of a copied, tool-shaped sketch in the target sketch at the paste position.
 * PlacePastedObjects runs the steps in index order through one ToolInstantiation, whose mapping
 * then tells which objects are new. Those are shifted, pending derivatives are derived again, and
 * only a complete paste is recorded as one undo step and selected. When a step fails, the new
 * objects are destroyed and the step's code is returned.
 */
#include "custom_tools/tool_paste.h"

#include <algorithm>
#include <vector>

#include "commands/command_rows.h"
#include "commands/edit/clipboard_selection.h"
#include "custom_tools/tool_instantiation.h"
#include "engine/base/refresh_class.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/tool_record.h"
#include "engine/sketch/undo_record.h"

namespace vel {

namespace {

struct Shift {
  double dx = 0;
  double dy = 0;
};

// Moves points by the shift; lengths and directions stay.
int32_t MapByShift(const double* source, double* destination, int32_t count, void* argument) {
  if (source == nullptr || destination == nullptr || argument == nullptr) return 0;
  const Shift& s = *static_cast<const Shift*>(argument);
  // A count of zero or less passes a single number, such as a length or direction, which a
  // translation leaves unchanged.
  if (count <= 0) {
    destination[0] = source[0];
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    destination[2 * i] = source[2 * i] + s.dx;
    destination[2 * i + 1] = source[2 * i + 1] + s.dy;
  }
  return 1;
}

// Links the objects through nextInChain in the order they were made, records that chain as one
// creation, then cuts the links so that none is left over for the next chain. An empty list
// records nothing.
void RecordPasteUndo(Sketch& sketch, const std::vector<GObj*>& made) {
  GObj* head = nullptr;
  GObj* tail = nullptr;
  for (GObj* obj : made) {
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
  descriptor.nameId = UndoNameOf(UndoKind::Created);
  RecordObjectChainUndo(sketch, descriptor, false, head);
  for (GObj* obj : made) obj->nextInChain = kNoObject;
}

}  // namespace

int32_t PlacePastedObjects(Sketch& sketch, Sketch* pasted, const ShortRect& copied) {
  if (pasted == nullptr || pasted == &sketch) return 101;
  const ScreenPoint at = ChoosePastePosition(sketch, copied, LastCopyOffset());
  sketch.pasteAnchorX = at.x;
  sketch.pasteAnchorY = at.y;
  // The shift takes the copied rectangle's top left corner to the paste position: with copied.left
  // 40 and at.x 52, dx is 12.
  Shift shift{static_cast<double>(at.x) - copied.left, static_cast<double>(at.y) - copied.top};

  ToolInstantiation record;
  if (!ToolInstantiation::Init(&record, pasted, false, true)) return kStatusOutOfMemory;
  // Restored right after the loop, before the result is looked at, so a failed paste leaves the
  // context as it was too.
  const int32_t savedMode = sketch.creationContext;
  sketch.creationContext = kToolModePaste;
  int32_t result = 0;
  for (int32_t k = 0; k < record.stepEnd && result == 0; ++k) {
    GObj* obj = nullptr;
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
    // Reused objects belong to the sketch already and must be neither moved nor destroyed. Two
    // steps can map to one object, which would otherwise be shifted twice.
    if (obj == nullptr || (m.flags & kStepReused) != 0) continue;
    if (std::find(made.begin(), made.end(), obj) != made.end()) continue;
    made.push_back(obj);
  }
  for (GObj* obj : made) {
    const GObjClass* cls = GetClass(obj->classIndex);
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
    // Invalidated before and after the recompute, to cover both the old and the new area.
    InvalidateObject(sketch, obj);
    GObj::Recompute(sketch, obj, nullptr, true);
    InvalidateObject(sketch, obj);
    if (obj->defined != 0 && obj->hidden == 0) SelectObject(sketch, obj);
  }
  ++sketch.changeCounter;
  return 0;
}

}  // namespace vel
