#include "interaction/object_pair_construction.h"

#include "constructions/point.h"
#include "engine/batch.h"
#include "engine/constraint_table.h"
#include "engine/creation_list.h"
#include "engine/engine_context.h"
#include "engine/gobj_create.h"
#include "engine/hide.h"
#include "engine/line_geometry.h"
#include "engine/modules.h"
#include "engine/path_class.h"
#include "engine/selection.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"

namespace vel {
namespace {

bool IsPointAt(const GObj* obj, PointD at) {
  return obj != nullptr && obj->classIndex == kClassPoint && obj->defined != 0 &&
         PointsEqual(PointD{AsPoint(obj)->x, AsPoint(obj)->y}, at);
}

// A hidden point is shown for the batch (hidden again when it rolls back).
GObj* Reveal(GObj* point, HeapHandle* list) {
  if (point->hidden == kShown) return point;
  GObj::SetHiddenState(point, kShown, false);
  GObj* entry = point;
  return AddToCreationList(list, &entry, kShownForList) != 0 ? point : nullptr;
}

// The point at one end of a straight (end 0 its first defining point, 1 its
// second): the defining point when it lies there, a shown point exactly
// there, else a new point on the straight at that parameter.
GObj* EndPoint(GObj* straight, int32_t end, HeapHandle* list) {
  LineGeometry line;
  int32_t kind = 0;
  int32_t chord = 0;
  if (!GObj::GetLineGeometry(straight, &line, &kind, &chord)) return nullptr;
  const PointD at = end == 0 ? PointD{line.x0, line.y0} : PointD{line.x1, line.y1};
  GObj* parent = ParentAt(straight, end);
  if (IsPointAt(parent, at)) return Reveal(parent, list);
  const Sketch* sketch = CurrentSketch();
  for (GObj* p = sketch != nullptr ? ObjectAt(sketch->firstObject) : nullptr; p != nullptr;
       p = ObjectAt(p->next)) {
    if (p->hidden == kShown && IsPointAt(p, at)) return p;
  }
  HeapHandle parents = 0;
  HeapHandle params = 0;
  uint32_t count = 0;
  if (!CurrentHeap().AppendPointer(&parents, static_cast<uint32_t>(straight->self)) ||
      !CurrentHeap().AllocCounted(2, &params, 2)) {
    CurrentHeap().Free(&parents);
    CurrentHeap().Free(&params);
    return nullptr;
  }
  StoreParameterDouble(CurrentHeap().GetBlockData(params, &count), end == 0 ? 0.0 : 1.0);
  uint16_t status = 0;
  GObj* point =
      CreateObjectWithDefaults(kRowPointOnPath, parents, 0, nullptr, params, true, false, &status);
  if (point == nullptr) return nullptr;
  const uint32_t flags = (status & kCreateReshown) != 0  ? kShownForList
                         : (status & kCreateReused) != 0 ? kExistingObject
                                                         : kCreatedForList;
  if (flags == kCreatedForList) GObj::Recompute(point, nullptr, false);
  return AddToCreationList(list, &point, flags) != 0 ? point : nullptr;
}

GObj* Marker(GObj* a, GObj* v, GObj* b, HeapHandle* list) {
  HeapHandle parents = 0;
  for (GObj* p : {a, v, b}) {
    if (!CurrentHeap().AppendPointer(&parents, static_cast<uint32_t>(p->self))) {
      CurrentHeap().Free(&parents);
      return nullptr;
    }
  }
  uint16_t status = 0;
  GObj* marker =
      CreateObjectWithDefaults(kRowMarkMinorAngle, parents, 0, nullptr, 0, true, false, &status);
  if (marker == nullptr) return nullptr;
  const uint32_t flags = (status & kCreateReshown) != 0  ? kShownForList
                         : (status & kCreateReused) != 0 ? kExistingObject
                                                         : kCreatedForList;
  if (flags == kCreatedForList) GObj::Recompute(marker, nullptr, false);
  return AddToCreationList(list, &marker, flags) != 0 ? marker : nullptr;
}

}  // namespace

int32_t ConstructFromObjectPair(int32_t context, GObj* first, bool firstRunsToVertex, GObj* second,
                                bool secondRunsToVertex, ObjectPairResult* out) {
  if (first == nullptr || second == nullptr || CurrentSketch() == nullptr) return 0;
  HeapHandle list = 0;
  ObjectPairResult made;
  made.firstFar = EndPoint(first, firstRunsToVertex ? 0 : 1, &list);
  if (made.firstFar != nullptr) made.vertex = EndPoint(first, firstRunsToVertex ? 1 : 0, &list);
  if (made.vertex != nullptr) made.secondFar = EndPoint(second, secondRunsToVertex ? 0 : 1, &list);
  bool ok =
      made.secondFar != nullptr && made.firstFar != made.vertex && made.secondFar != made.vertex;
  if (ok && context == kPairMakesMarker) {
    made.marker = Marker(made.firstFar, made.vertex, made.secondFar, &list);
    ok = made.marker != nullptr;
  }
  if (!ok) {
    TruncateCreationList(0, &list);
    CurrentHeap().Free(&list);
    return 0;
  }
  if (CreationListCount(list) > 0) {
    CommitCreationList(&list);
  } else {
    CurrentHeap().Free(&list);
  }
  ClearSelection();
  for (GObj* obj : {made.firstFar, made.vertex, made.secondFar}) {
    if (obj->hidden == kShown && obj->defined != 0) SelectObject(obj);
  }
  if (out != nullptr) *out = made;
  return 1;
}

void InstallObjectPairConstruction(Modules& modules) {
  modules.Hooks<ObjectPairConstructionHook>().Install({&ConstructFromObjectPair});
}

}  // namespace vel
