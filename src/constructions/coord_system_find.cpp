// Finding coordinate systems: the one an object belongs to, and the one the
// Graph commands use when none is named (the marked one, else the best of
// the sketch, revealed or made when the caller asks).
#include <cstdint>
#include <vector>

#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/coord_system_internal.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

// Axes hang on axes only through coordinate systems, so the walk is short;
// the bound only guards against a damaged dependents list.
constexpr int32_t kMaxAxisDepth = 8;
constexpr int32_t kScoreVisible = 4;
constexpr int32_t kBestScore = 6;

// Collects the coordinate systems among the dependents (through axes);
// false once two different ones are seen.
bool CollectSystems(const Sketch& sketch, GObj* obj, int32_t depth, GObj** found) {
  uint32_t count = 0;
  sketch.heap.GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    GObj* dependent = sketch.At(
        static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->dependents, static_cast<int32_t>(i))));
    if (dependent == nullptr || dependent == obj) continue;
    if (IsCoordSystem(dependent)) {
      if (*found != nullptr && *found != dependent) return false;
      *found = dependent;
    } else if (IsAxis(dependent) && depth < kMaxAxisDepth) {
      if (!CollectSystems(sketch, dependent, depth + 1, found)) return false;
    }
  }
  return true;
}

int32_t Score(const Sketch& sketch, const GObj* system, int32_t trigX, int32_t trigY) {
  int32_t x = 0;
  int32_t y = 0;
  coord::TrigAxes(sketch, &x, &y, system);
  int32_t score = 0;
  if (x == (trigX != 0 ? 1 : 0)) ++score;
  if (y == (trigY != 0 ? 1 : 0)) ++score;
  if (AxesVisible(sketch, system)) score += kScoreVisible;
  return score;
}

GObj* BestSystem(const Sketch& sketch, int32_t trigX, int32_t trigY, const GObj* excluded) {
  GObj* best = nullptr;
  int32_t bestScore = -1;
  for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr; obj = sketch.At(obj->next)) {
    if (obj == excluded || !IsCoordSystem(obj) || !obj->defined) continue;
    const int32_t score = Score(sketch, obj, trigX, trigY);
    if (score > bestScore) {
      best = obj;
      bestScore = score;
      if (score >= kBestScore) break;
    }
  }
  return best;
}

void AddToChain(GObj* obj, GObj** head, GObj** tail) {
  obj->nextInChain = kNoObject;
  if (*tail == nullptr) {
    *head = obj;
  } else {
    (*tail)->nextInChain = obj->self;
  }
  *tail = obj;
}

// Shows a system and the axes, origin and unit points it is built from, as
// one step; the selection stays as it was except for what is shown.
void ShowWithAxes(Sketch& sketch, GObj* system) {
  GObj* head = nullptr;
  GObj* tail = nullptr;
  auto add = [&](GObj* obj) {
    if (obj == nullptr || obj->hidden != kHiddenByUser) return;
    for (GObj* at = head; at != nullptr; at = sketch.At(at->nextInChain)) {
      if (at == obj) return;
    }
    AddToChain(obj, &head, &tail);
  };
  add(system);
  GObj* h = nullptr;
  GObj* v = nullptr;
  if (coord::AxesOf(sketch, system, &h, &v)) {
    if (RowOf(*h) == ConstraintRow::Axis || RowOf(*h) == ConstraintRow::AxisUnitLength)
      add(ParentAt(sketch, h, 0));
    for (GObj* a : {h, v}) {
      add(a);
      if (RowOf(*a) == ConstraintRow::Axis) add(ParentAt(sketch, a, 1));
    }
  }
  if (head == nullptr) return;
  for (GObj* at = head; at != nullptr; at = sketch.At(at->nextInChain)) {
    if (IsSelected(at)) DeselectObject(sketch, at);
  }
  std::vector<GObj*> selected;
  for (GObj* at = sketch.At(sketch.selectionHead); at != nullptr;
       at = sketch.At(at->nextSelected)) {
    selected.push_back(at);
  }
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(UndoKind::Shown);
  RecordObjectChainUndo(sketch, descriptor, true, head);
  ClearSelection(sketch);
  // The list is newest first: select the oldest first to keep the order.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (GObj::IsLinked(*it)) SelectObject(sketch, *it);
  }
}

}  // namespace

bool AxesVisible(const Sketch& sketch, const GObj* system) {
  if (system == nullptr) return false;
  if (system->hidden == kShown) return true;
  GObj* h = nullptr;
  GObj* v = nullptr;
  return coord::AxesOf(sketch, system, &h, &v) && h->hidden == kShown && v->hidden == kShown;
}

GObj* FindCoordinateSystem(const Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return nullptr;
  if (IsCoordSystem(obj)) return obj;
  GObj* found = nullptr;
  return CollectSystems(sketch, obj, 0, &found) ? found : nullptr;
}

GObj* FindDefaultCoordSystem(Sketch& sketch, int32_t form, int32_t trigX, int32_t trigY,
                             bool create, bool* created, bool searchOthers, const double* xRange,
                             const double* yRange) {
  if (created != nullptr) *created = false;
  GObj* marked = MarkedSlotObject(sketch, kSlotCoordSystem);
  if (!IsCoordSystem(marked) || !marked->defined) marked = nullptr;
  if (marked != nullptr && !searchOthers) return marked;
  GObj* winner = BestSystem(sketch, trigX, trigY, searchOthers ? marked : nullptr);
  if (winner != nullptr) {
    if (!create) return winner;
    if (!AxesVisible(sketch, winner)) {
      ShowWithAxes(sketch, winner);
      if (created != nullptr) *created = true;
    }
    SetMark(sketch, kSlotCoordSystem, winner, nullptr, true);
    return winner;
  }
  const CoordSystemCreator creator = sketch.modules.Hooks<CoordSystemCreatorHook>().Get().create;
  if (!create || creator == nullptr) return nullptr;
  GObj* made = creator(sketch, trigX, form, trigY, xRange, yRange);
  if (!IsCoordSystem(made)) return nullptr;
  SetMark(sketch, kSlotCoordSystem, made, nullptr, false);
  if (created != nullptr) *created = true;
  return made;
}

GObj* FindOtherCoordSystem(Sketch& sketch, GObj* excluded) {
  int32_t trigX = 0;
  int32_t trigY = 0;
  if (IsCoordSystem(excluded)) coord::TrigAxes(sketch, &trigX, &trigY, excluded);
  GObj* other = BestSystem(sketch, trigX, trigY, excluded);
  if (other != nullptr && IsCoordSystem(excluded)) AsCoordSystem(excluded)->reclaimMark = 1;
  return other;
}

}  // namespace vel
