/*
 * Builds the points, and on request an angle marker, for two straights that meet at a vertex.
 * ConstructFromObjectPair asks EndPoint for the first straight's far end, the vertex and the
 * second straight's far end, in that order, and passes them to Marker if the context wants one.
 * What gets revealed or created is gathered in one creation list, so a failure at a later step
 * rolls back the earlier ones. On success the list is committed and the three points become the
 * selection.
 */
#include "interaction/object_pair_construction.h"

#include "constructions/point.h"
#include "engine/base/object_class.h"
#include "engine/geometry/line_geometry.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Accepts null and objects that are not points, so callers can pass whatever parent a straight
// has. An undefined point never matches, as its coordinates are not to be relied on.
bool IsPointAt(const GObj* obj, PointD at) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point && obj->defined != 0 &&
         PointsEqual(PointD{AsPoint(obj)->x, AsPoint(obj)->y}, at);
}

// A hidden point is shown for the batch (hidden again when it rolls back).
GObj* Reveal(Sketch& sketch, GObj* point, HeapHandle* list) {
  // A point already shown gets no list entry, so a rollback leaves it alone.
  if (point->hidden == kShown) return point;
  GObj::SetHiddenState(sketch, point, kShown, false);
  GObj* entry = point;
  return AddToCreationList(sketch, list, &entry, kShownForList) != 0 ? point : nullptr;
}

// The point at one end of a straight (end 0 its first defining point, 1 its
// second): the defining point when it lies there, a shown point exactly
// there, else a new point on the straight at that parameter.
GObj* EndPoint(Sketch& sketch, GObj* straight, int32_t end, HeapHandle* list) {
  LineGeometry line;
  int32_t kind = 0;
  int32_t chord = 0;
  if (!GObj::GetLineGeometry(straight, &line, &kind, &chord)) return nullptr;
  const PointD at = end == 0 ? PointD{line.x0, line.y0} : PointD{line.x1, line.y1};
  GObj* parent = ParentAt(sketch, straight, end);
  if (IsPointAt(parent, at)) return Reveal(sketch, parent, list);
  // Only shown points count here, and the first match in the sketch's object order wins. A hidden
  // point is reused only if it is the defining one, handled above.
  for (GObj* p = sketch.At(sketch.firstObject); p != nullptr; p = sketch.At(p->next)) {
    if (p->hidden == kShown && IsPointAt(p, at)) return p;
  }
  HeapHandle parents = 0;
  HeapHandle params = 0;
  uint32_t count = 0;
  if (!sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(straight->self)) ||
      !sketch.heap.AllocCounted(2, &params, 2)) {
    sketch.heap.Free(&parents);
    sketch.heap.Free(&params);
    return nullptr;
  }
  // The parameter matches the end: 0.0 puts the point at (x0, y0), 1.0 at (x1, y1).
  StoreParameterDouble(sketch.heap.GetBlockData(params, &count), end == 0 ? 0.0 : 1.0);
  uint16_t status = 0;
  GObj* point = CreateObjectWithDefaults(sketch, ConstraintRow::PointOnPath, parents, 0, nullptr,
                                         params, true, false, &status);
  if (point == nullptr) return nullptr;
  // Reshown is tested before reused, so a status with both bits is entered as shown for the list.
  // Only a newly created point is recomputed.
  const uint32_t flags = (status & kCreateReshown) != 0  ? kShownForList
                         : (status & kCreateReused) != 0 ? kExistingObject
                                                         : kCreatedForList;
  if (flags == kCreatedForList) GObj::Recompute(sketch, point, nullptr, false);
  return AddToCreationList(sketch, list, &point, flags) != 0 ? point : nullptr;
}

GObj* Marker(Sketch& sketch, GObj* a, GObj* v, GObj* b, HeapHandle* list) {
  HeapHandle parents = 0;
  // Parent order matters: the vertex stands between the two far points.
  for (GObj* p : {a, v, b}) {
    if (!sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(p->self))) {
      sketch.heap.Free(&parents);
      return nullptr;
    }
  }
  uint16_t status = 0;
  GObj* marker = CreateObjectWithDefaults(sketch, ConstraintRow::MarkMinorAngle, parents, 0,
                                          nullptr, 0, true, false, &status);
  if (marker == nullptr) return nullptr;
  const uint32_t flags = (status & kCreateReshown) != 0  ? kShownForList
                         : (status & kCreateReused) != 0 ? kExistingObject
                                                         : kCreatedForList;
  if (flags == kCreatedForList) GObj::Recompute(sketch, marker, nullptr, false);
  return AddToCreationList(sketch, list, &marker, flags) != 0 ? marker : nullptr;
}

}  // namespace

int32_t ConstructFromObjectPair(Sketch& sketch, int32_t context, GObj* first,
                                bool firstRunsToVertex, GObj* second, bool secondRunsToVertex,
                                ObjectPairResult* out) {
  if (first == nullptr || second == nullptr) return 0;
  HeapHandle list = 0;
  ObjectPairResult made;
  // If the first straight runs to the vertex, its end 0 is the far point and its end 1 the vertex;
  // otherwise they swap. Each later point is tried only when the one before succeeded, so one null
  // ends the chain.
  made.firstFar = EndPoint(sketch, first, firstRunsToVertex ? 0 : 1, &list);
  if (made.firstFar != nullptr)
    made.vertex = EndPoint(sketch, first, firstRunsToVertex ? 1 : 0, &list);
  if (made.vertex != nullptr)
    made.secondFar = EndPoint(sketch, second, secondRunsToVertex ? 0 : 1, &list);
  // Both far points must differ from the vertex, or there would be no angle between the two sides.
  bool ok =
      made.secondFar != nullptr && made.firstFar != made.vertex && made.secondFar != made.vertex;
  if (ok && context == kPairMakesMarker) {
    made.marker = Marker(sketch, made.firstFar, made.vertex, made.secondFar, &list);
    ok = made.marker != nullptr;
  }
  if (!ok) {
    // Truncating to zero entries undoes the whole batch before the handle is freed. The selection
    // and *out are still untouched at this point.
    TruncateCreationList(sketch, 0, &list);
    sketch.heap.Free(&list);
    return 0;
  }
  // The list can be empty when all three points were already there and shown; then there is
  // nothing to commit.
  if (CreationListCount(sketch, list) > 0) {
    CommitCreationList(sketch, &list);
  } else {
    sketch.heap.Free(&list);
  }
  ClearSelection(sketch);
  for (GObj* obj : {made.firstFar, made.vertex, made.secondFar}) {
    if (obj->hidden == kShown && obj->defined != 0) SelectObject(sketch, obj);
  }
  if (out != nullptr) *out = made;
  return 1;
}

void InstallObjectPairConstruction(Modules& modules) {
  modules.Hooks<ObjectPairConstructionHook>().Install({&ConstructFromObjectPair});
}

}  // namespace vel
