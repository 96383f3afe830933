// Making, moving and restyling tick marks, and the undo steps they leave:
// each step keeps a copy of the class data of its marks and exchanges it
// with theirs whenever it is undone or redone.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "constructions/tick_mark.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/document_services.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_callback.h"

namespace vel {
namespace {

// Names of the steps in StringList::UndoStep.
constexpr int32_t kUndoNameCreated = 30;
constexpr int32_t kUndoNameChanged = 31;

// The data is whichever state the mark does not have at present: the old one while the step is
// done, the new one while it is undone.
struct TickUndoEntry {
  ObjRef mark;
  TickMarkSettings data;
};

// The user data of one step; its entries follow.
struct TickUndoStep {
  Sketch* sketch;  // whose history holds the step
  // Creation is the value 0 and so is found by equality; kTickUndoShown is a bit set beside
  // kTickUndoChanged, giving 3.
  int32_t kind;
  int32_t count;
  // The entries lie directly behind this header in the same block, so one FreeMemory releases
  // both.
  TickUndoEntry* Entries() { return reinterpret_cast<TickUndoEntry*>(this + 1); }
};

bool IsCreation(const TickUndoStep* step) {
  return step->kind == kTickUndoCreated;
}

void FreeStep(TickUndoStep* step) {
  FreeMemory(step);
}

// The marks a creation step made are out of the sketch once it was undone:
// when the step goes, so do they.
void DestroyUnlinkedMarks(Sketch& sketch, TickUndoStep* step) {
  for (int32_t i = 0; i < step->count; ++i) {
    GObj* mark = sketch.At(step->Entries()[i].mark);
    // A reference that no longer resolves is passed over, and so is a mark that is linked in the
    // sketch.
    if (mark != nullptr && !GObj::IsLinked(mark)) GObj::Destroy(sketch, mark, false, true);
  }
}

int32_t ApplyStep(TickUndoStep* step, bool undo) {
  if (step->sketch == nullptr) return kStatusMissingBlock;
  Sketch& sketch = *step->sketch;
  for (int32_t i = 0; i < step->count; ++i) {
    TickUndoEntry& entry = step->Entries()[i];
    GObj* mark = sketch.At(entry.mark);
    if (!HasTickMarkLayout(mark)) continue;
    const TickMarkSettings current = AsTickMark(mark)->data;
    AsTickMark(mark)->data = entry.data;
    entry.data = current;
    if (IsCreation(step)) {
      if (undo) {
        // The mark is only unlinked, not destroyed, because redo needs the same object to put
        // back. Redrawing, recomputing and selecting are skipped for it.
        UnlinkForUndo(sketch, mark);
        continue;
      }
      std::vector<GObj*> back{mark};
      const int32_t result = RestoreToOwnPlaces(sketch, &back);
      if (result != kStatusOk) return result;
    } else if ((step->kind & kTickUndoShown) != 0) {
      if (undo) {
        // The mark leaves the selection before it is hidden, and the test at the end of the loop
        // keeps a hidden mark from being selected again.
        if (IsSelected(mark)) DeselectObject(sketch, mark);
        GObj::SetHiddenState(sketch, mark, kHiddenByUser, false);
      } else {
        GObj::SetHiddenState(sketch, mark, kShown, false);
      }
    }
    // This comes before the recompute, while the mark's screen geometry is still that of the old
    // data.
    InvalidateObject(sketch, mark);
    GObj::RecomputeDependents(sketch, mark);
    if (mark->hidden == kShown && mark->defined != 0) SelectObject(sketch, mark);
  }
  return kStatusOk;
}

// The two discard messages end the step's life, so its block is freed there and nowhere else in
// the handler. Undo and redo keep the block for the next exchange.
int32_t TickUndoHandler(Sketch& /*sketch*/, void* userData, int32_t message, void* out) {
  auto* step = static_cast<TickUndoStep*>(userData);
  if (step == nullptr) return kStatusMissingBlock;
  switch (message) {
    case kUndoMessageDescribe:
      if (out != nullptr) {
        auto* name = static_cast<UndoStepName*>(out);
        name->type = 1;
        name->list = StringList::UndoStep;
        name->item = IsCreation(step) ? kUndoNameCreated : kUndoNameChanged;
      }
      return kStatusOk;
    case kUndoMessageDiscardRedo:
      // The history being discarded is the step's sketch's.
      if (step->sketch != nullptr && IsCreation(step)) DestroyUnlinkedMarks(*step->sketch, step);
      // The block goes last, since destroying the marks reads their references from its entries.
      FreeStep(step);
      return kStatusOk;
    case kUndoMessageDiscardUndo:
      // A step discarded from the undo side is still in effect: a mark it created belongs to the
      // sketch and must stay.
      FreeStep(step);
      return kStatusOk;
    case kUndoMessageUndo:
    case kUndoMessageRedo:
      return ApplyStep(step, message == kUndoMessageUndo);
    default:
      return kStatusOk;
  }
}

// One step over several marks; false (nothing pushed) when memory ran out.
bool PushStep(Sketch& sketch, int32_t kind, const std::vector<TickUndoEntry>& entries,
              bool perform) {
  if (entries.empty()) return false;
  // Header and entries share one block. With 8-byte pointers the header takes 16 bytes and an
  // entry 32, so a step over two marks needs 80.
  const size_t bytes = sizeof(TickUndoStep) + entries.size() * sizeof(TickUndoEntry);
  auto* step = static_cast<TickUndoStep*>(AllocWithReserve(bytes, kAllocZero));
  if (step == nullptr) return false;
  step->sketch = &sketch;
  step->kind = kind;
  step->count = static_cast<int32_t>(entries.size());
  std::memcpy(step->Entries(), entries.data(), entries.size() * sizeof(TickUndoEntry));
  // A step that could not be pushed has freed its data through the handler.
  return RecordCallbackUndo(sketch, &TickUndoHandler, perform, step) != 0;
}

void MarkModified(Sketch& sketch) {
  DocumentSvc().MarkSketchModified(&sketch);
}

// Records the mark's data as one step, then gives it the new data; a step
// that finds no room is skipped and the change still made.
void SetWithUndo(Sketch& sketch, GObj* mark, const TickMarkSettings& next) {
  // Null data stands for the mark's own, so this must run before the assignment below; afterwards
  // the step would hold the new data and undo would change nothing.
  TickMark::RecordChange(sketch, mark, nullptr, kTickUndoChanged, false);
  AsTickMark(mark)->data = next;
  GObj::RecomputeDependents(sketch, mark);
  MarkModified(sketch);
}

}  // namespace

bool TickMark::RecordChange(Sketch& sketch, GObj* mark, const TickMarkSettings* data, int32_t kind,
                            bool perform) {
  if (!HasTickMarkLayout(mark)) return false;
  // Building the one-entry vector can throw, and a caller should see that as the same false that a
  // failed step allocation gives.
  try {
    return PushStep(sketch, kind,
                    {TickUndoEntry{mark->self, data != nullptr ? *data : AsTickMark(mark)->data}},
                    perform);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool TickMark::ParameterAtScreenPoint(const Sketch& sketch, ScreenPoint point, GObj* path,
                                      double* parameter) {
  const PathClass* row = PathClassOf(path);
  if (row == nullptr || row->NearestPoint == nullptr || parameter == nullptr) return false;
  PointD nearest{};
  double t = 0.0;
  row->NearestPoint(sketch, path,
                    PointD{static_cast<double>(point.x), static_cast<double>(point.y)}, &nearest,
                    &t, nullptr);
  // NaN and infinity are refused and the caller's parameter is left untouched: a drag then keeps
  // the old position and a creation returns null.
  if (!std::isfinite(t)) return false;
  *parameter = t;
  return true;
}

GObj* TickMark::CreateOnPath(Sketch& sketch, GObj* path, ScreenPoint point,
                             int32_t selectionFlags) {
  if (path == nullptr) return nullptr;
  TickMarkSettings tickSettings = DefaultTickMarkSettings();
  // Only the position of the defaults is replaced. Failing here leaves nothing to release, as the
  // parent list is not yet begun.
  if (!ParameterAtScreenPoint(sketch, point, path, &tickSettings.position)) return nullptr;
  HeapHandle parents = 0;
  if (!sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(path->self))) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  uint16_t status = 0;
  GObj* mark = CreateObjectWithDefaults(sketch, ConstraintRow::TickMark, parents, 0, &tickSettings,
                                        0, true, false, &status);
  if (mark == nullptr) return nullptr;
  // An identical mark was there already: a creation step would take it
  // away. One that was hidden and is shown again records that instead.
  if ((status & kCreateReused) == 0) {
    // The entry equals the mark's own data, so the exchange alters nothing and unlinking alone
    // undoes the creation. A reused mark that was already visible gets no step at all.
    RecordChange(sketch, mark, nullptr, kTickUndoCreated, false);
  } else if ((status & kCreateReshown) != 0) {
    RecordChange(sketch, mark, nullptr, kTickUndoChanged | kTickUndoShown, false);
  }
  // Clearing must come before selecting, or the mark would lose its own selection.
  if ((selectionFlags & kTickExtendSelection) == 0) ClearSelection(sketch);
  SelectObject(sketch, mark);
  InvalidateObject(sketch, mark);
  GObj::Recompute(sketch, mark, nullptr, true);
  InvalidateObject(sketch, mark);
  MarkModified(sketch);
  return mark;
}

// The press pushes the only step of a drag, and moves push none, so one undo returns the mark to
// where the drag began. Phases other than press and move do nothing.
void TickMark::DragAlongPath(Sketch& sketch, int32_t phase, GObj* mark, ScreenPoint point) {
  if (!HasTickMarkLayout(mark)) return;
  if (phase == kTickDragPress) {
    RecordChange(sketch, mark, nullptr, kTickUndoChanged, false);
    return;
  }
  if (phase != kTickDragMove) return;
  double t = 0.0;
  // Parent 0 is the path, the single parent CreateOnPath gives a mark.
  if (!ParameterAtScreenPoint(sketch, point, ParentAt(sketch, mark, 0), &t)) return;
  TickMarkSettings& data = AsTickMark(mark)->data;
  // A pointer move that yields the same parameter costs no recompute and does not mark the sketch
  // modified.
  if (t == data.position) return;
  data.position = t;
  GObj::RecomputeDependents(sketch, mark);
  MarkModified(sketch);
}

void TickMark::CycleCount(Sketch& sketch, GObj* obj, int32_t pointerFlags) {
  if (!HasTickMarkLayout(obj)) return;
  TickMarkSettings next = AsTickMark(obj)->data;
  // 3 becomes 4 and 4 becomes 1; a stored count outside the range, such as 0 or 9, also restarts
  // at 1.
  next.count = next.count >= kTickMaxCount || next.count < 1 ? 1 : next.count + 1;
  if ((pointerFlags & kTickKeepDefaultFlags) == 0) {
    // The defaults are read back first so that only the count changes and the default style and
    // direction survive.
    TickMarkSettings defaults = DefaultTickMarkSettings();
    defaults.count = next.count;
    SetDefaultTickMarkSettings(defaults);
  }
  SetWithUndo(sketch, obj, next);
}

void TickMark::SetStyleOfSelection(Sketch* sketch, int32_t argument) {
  // The keep-defaults bit lies above this byte: 0x104 points the selected marks forward and leaves
  // the defaults alone, while 0x05 points them back and makes that the default.
  const int32_t value = argument & 0xff;
  const bool direction = value > kTickStyleLast;
  // Values from 6 to 255 are refused before the defaults or a mark are touched.
  if (direction && value != kTickPointForward && value != kTickPointBack) return;
  if ((argument & kTickKeepDefaults) == 0) {
    TickMarkSettings defaults = DefaultTickMarkSettings();
    if (direction) {
      defaults.pointsForward = value == kTickPointForward ? 1 : 0;
    } else {
      defaults.style = value;
    }
    SetDefaultTickMarkSettings(defaults);
  }
  if (sketch == nullptr) return;
  try {
    // The changes are gathered first and applied after the walk, so running out of memory while
    // gathering leaves the marks as they were.
    std::vector<TickUndoEntry> entries;
    std::vector<GObj*> marks;
    for (GObj* obj = sketch->At(sketch->selectionHead); obj != nullptr;
         obj = sketch->At(obj->nextSelected)) {
      if (!HasTickMarkLayout(obj) || !GenusIsA(obj->genus, Genus::TickMark)) continue;
      TickMarkSettings next = AsTickMark(obj)->data;
      if (direction) {
        next.pointsForward = value == kTickPointForward ? 1 : 0;
        // Directions are compared as true or false, so any nonzero stored flag counts as forward
        // and is not rewritten to 1.
        if ((next.pointsForward != 0) == (AsTickMark(obj)->data.pointsForward != 0)) continue;
      } else {
        next.style = value;
        if (next.style == AsTickMark(obj)->data.style) continue;
      }
      entries.push_back(TickUndoEntry{obj->self, next});
      marks.push_back(obj);
    }
    // When no selected mark differs, no empty step is pushed and the sketch is not marked
    // modified.
    if (entries.empty()) return;
    // The step keeps the old data; a step without room is skipped.
    for (size_t i = 0; i < marks.size(); ++i)
      std::swap(AsTickMark(marks[i])->data, entries[i].data);
    // Perform is false because the marks already hold the new data; applying the step now would
    // exchange the old data back in.
    PushStep(*sketch, kTickUndoChanged, entries, false);
    for (GObj* mark : marks) GObj::RecomputeDependents(*sketch, mark);
  } catch (const std::bad_alloc&) {
    return;
  }
  MarkModified(*sketch);
  MarkCommandStateBits(kCommandStateSelection);
}

bool TickMark::ChangeStyle(Sketch& sketch, GObj* mark, const TickMarkSettings& style) {
  if (!HasTickMarkLayout(mark)) return false;
  // Starting from the mark's own data keeps its position; the position in the argument is ignored.
  TickMarkSettings next = AsTickMark(mark)->data;
  next.count = style.count;
  next.style = style.style;
  next.pointsForward = style.pointsForward != 0 ? 1 : 0;
  const TickMarkSettings& own = AsTickMark(mark)->data;
  // Both direction flags are reduced to 0 or 1 before comparing, so a stored 2 against a requested
  // 1 is no change and leaves no undo step.
  if (next.count == own.count && next.style == own.style &&
      next.pointsForward == (own.pointsForward != 0 ? 1 : 0)) {
    return false;
  }
  SetWithUndo(sketch, mark, next);
  return true;
}

}  // namespace vel
