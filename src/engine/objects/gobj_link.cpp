// Parent registration, the sketch list and the layer rings. The sketch list
// is kept in dependency order (every object after its parents) so that one
// forward pass recomputes correctly; layer rings give the paint order.
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Keeps three sets of links in step: parent and dependent registrations, the doubly linked sketch
// list, and a circular ring for each layer. An object gets its parents through SetParents, then
// joins list and ring through LinkIntoSketch; UnlinkFromSketch takes it out of both, while
// DetachFromParents removes the registrations. The value kUnlinked marks an object outside a list
// or ring, whereas kNoObject marks a list end or an empty ring. Setting parents, linking,
// unlinking and relinking raise changeCounter and structureStamp.
bool HasFreeParameter(const GObj* obj) {
  const ConstraintDesc* row = GetConstraint(obj->row);
  return row != nullptr && (row->rowFlags & kRowFreeParameter) != 0;
}

// Ring order rules of points and straights: "leading" objects (free points,
// rays) go after the last ordinary object; "trailing" ones (points with a
// free parameter, segments) go to the end; the rest become the head.
enum class RingPlace { kHead, kEnd, kAfterOrdinary };

// Trailing is tested first, so an object that is both trailing and leading goes to the end.
RingPlace PlaceOf(const GObj* obj, bool (*isTrailing)(const GObj*), bool isLeading) {
  if (isTrailing(obj)) return RingPlace::kEnd;
  if (isLeading) return RingPlace::kAfterOrdinary;
  return RingPlace::kHead;
}

bool IsSegment(const GObj* obj) {
  return GenusOf(obj) == Genus::Segment;
}

// Works for a ring of one as well, where anchor and next are the same object. The ring head is
// left alone; callers move it when the new object must come first.
void InsertAfter(Sketch& sketch, GObj* anchor, GObj* obj) {
  GObj* next = sketch.At(anchor->ringNext);
  obj->ringPrev = anchor->self;
  obj->ringNext = next->self;
  anchor->ringNext = obj->self;
  next->ringPrev = obj->self;
}

}  // namespace

const ConstructionHooks& Hooks(const Sketch& sketch) {
  return sketch.modules.Hooks<ConstructionHooks>().Get();
}

GObj* ParentAt(const Sketch& sketch, const GObj* obj, int32_t i) {
  return sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->parents, i)));
}

// Takes over the handle: it is kept on success and freed on failure or when the block is empty,
// which counts as success. A parent listed twice gets this object in its dependents twice, so
// removal also goes by occurrence.
int32_t GObj::SetParents(Sketch& sketch, GObj* obj, HeapHandle parents) {
  ++sketch.changeCounter;
  ++sketch.structureStamp;
  uint32_t count = 0;
  sketch.heap.GetBlockData(parents, &count);
  if (count == 0) {
    sketch.heap.Free(&parents);
    obj->parents = 0;
    return 1;
  }
  obj->parents = parents;
  for (uint32_t i = 0; i < count; ++i) {
    GObj* parent = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(parents, i)));
    // An object that is its own parent could never stand after all its parents in the list.
    if (parent == nullptr || parent == obj ||
        !sketch.heap.AppendPointer(&parent->dependents, static_cast<uint32_t>(obj->self))) {
      // Undo the registrations already made, one per earlier occurrence.
      for (uint32_t k = 0; k < i; ++k) {
        GObj* done = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(parents, k)));
        if (done) sketch.heap.RemoveLastPointer(done->dependents, static_cast<uint32_t>(obj->self));
      }
      sketch.heap.Free(&obj->parents);
      return 0;
    }
  }
  return 1;
}

// Removes one registration per entry, matching SetParents for repeated parents. The object's own
// parents block stays as it is.
void GObj::DetachFromParents(Sketch& sketch, GObj* obj) {
  uint32_t count = 0;
  sketch.heap.GetBlockData(obj->parents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    GObj* parent = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->parents, i)));
    if (parent) sketch.heap.RemoveLastPointer(parent->dependents, static_cast<uint32_t>(obj->self));
  }
}

void GObj::InsertIntoLayerRing(Sketch& sketch, GObj* obj) {
  const int32_t layer = GetLayer(sketch, obj);
  // An object already in a ring is refused, since a second insertion would leave its old
  // neighbours pointing at it.
  if (layer < 0 || layer >= kLayerCount || obj->ringNext != kUnlinked) return;
  // The painter's index holds each object's place in its ring.
  MarkPaintWholesale(sketch);
  ObjRef& headRef = sketch.layerRings[layer];
  GObj* head = sketch.At(headRef);
  if (head == nullptr) {
    if (layer == 1 && obj->labelNumber == kLabelNumberUnassigned) obj->labelNumber = 0;
    obj->ringPrev = obj->ringNext = obj->self;
    headRef = obj->self;
    return;
  }
  // The ring is circular, so the object before the head is the last one.
  GObj* last = sketch.At(head->ringPrev);
  // Layer 1 is ordered by label number, and an unassigned number continues from the last one. With
  // 1, 3, 5 in the ring, a new 3 goes after the existing 3, a 1 becomes the new head, and a 5 goes
  // to the end.
  if (layer == 1) {
    if (obj->labelNumber == kLabelNumberUnassigned) obj->labelNumber = last->labelNumber + 1;
    if (obj->labelNumber <= head->labelNumber) {
      InsertAfter(sketch, last, obj);
      headRef = obj->self;
    } else if (obj->labelNumber >= last->labelNumber) {
      InsertAfter(sketch, last, obj);
    } else {
      // The number lies strictly between head and last here, so the search can start behind the
      // head.
      GObj* at = sketch.At(head->ringNext);
      while (at != head && at->labelNumber <= obj->labelNumber) at = sketch.At(at->ringNext);
      InsertAfter(sketch, sketch.At(at->ringPrev), obj);
    }
    return;
  }
  bool (*trailing)(const GObj*) = nullptr;
  bool leading = false;
  if (ClassOf(obj) == ObjectClass::Point) {
    trailing = &HasFreeParameter;
    leading = RowOf(*obj) == ConstraintRow::Free;
  } else if (ClassOf(obj) == ObjectClass::Straight) {
    trailing = &IsSegment;
    leading = GenusOf(obj) == Genus::Ray;
  }
  // Classes without ordering rules become the head.
  RingPlace place = trailing ? PlaceOf(obj, trailing, leading) : RingPlace::kHead;
  // Trailing objects stand together at the end, so a trailing head means there is no ordinary
  // object to follow.
  if (place == RingPlace::kAfterOrdinary && trailing(head)) place = RingPlace::kHead;
  switch (place) {
    case RingPlace::kHead:
      InsertAfter(sketch, last, obj);
      // Head and end use the same insertion, since both lie between last and head; moving the head
      // reference makes the difference.
      headRef = obj->self;
      break;
    case RingPlace::kEnd:
      InsertAfter(sketch, last, obj);
      break;
    case RingPlace::kAfterOrdinary: {
      // Steps back over the trailing objects. With ordinary A and B followed by trailing C, the
      // new object lands between B and C.
      GObj* at = last;
      while (at != head && trailing(at)) at = sketch.At(at->ringPrev);
      InsertAfter(sketch, at, obj);
      break;
    }
  }
}

void GObj::RemoveFromLayerRing(Sketch& sketch, GObj* obj) {
  if (obj->ringNext == kUnlinked) return;
  MarkPaintWholesale(sketch);
  GObj* prev = sketch.At(obj->ringPrev);
  GObj* next = sketch.At(obj->ringNext);
  // Search every head: the object's layer may have changed since it joined.
  for (ObjRef& head : sketch.layerRings) {
    // A ring of one has itself as next, so the ring becomes empty.
    if (head == obj->self) head = (next == obj || next == nullptr) ? kNoObject : next->self;
  }
  if (prev && next && prev != obj) {
    prev->ringNext = next->self;
    next->ringPrev = prev->self;
  }
  obj->ringPrev = obj->ringNext = kUnlinked;
  // A remembered selection must not keep naming an object that has left its ring.
  for (ObjRef& selected : sketch.lastSelectedInLayer) {
    if (selected == obj->self) selected = kNoObject;
  }
}

// With kUnlinked as the position the object goes to the end, with kNoObject to the front. A linked
// object is left untouched.
void GObj::LinkIntoSketch(Sketch& sketch, GObj* obj, ObjRef after) {
  if (IsLinked(obj)) return;
  // Listeners and the hook run before any link changes, so they see the list without the object.
  ListenerList::Notify(kObjectEventLinked, &obj->listeners, obj);
  ++sketch.changeCounter;
  ++sketch.structureStamp;
  if (auto changed = Hooks(sketch).onMarkedObjectChanged) changed(sketch, obj, 3);
  // In an empty sketch lastObject resolves to null, so appending falls into the head case, which
  // also sets lastObject.
  GObj* anchor = after == kUnlinked ? sketch.At(sketch.lastObject) : sketch.At(after);
  if (anchor == nullptr) {
    // At the head.
    obj->prev = kNoObject;
    obj->next = sketch.firstObject;
    if (GObj* first = sketch.At(sketch.firstObject)) first->prev = obj->self;
    sketch.firstObject = obj->self;
    if (sketch.lastObject == kNoObject) sketch.lastObject = obj->self;
  } else {
    obj->prev = anchor->self;
    obj->next = anchor->next > 0 ? anchor->next : kNoObject;
    if (GObj* next = sketch.At(obj->next)) {
      next->prev = obj->self;
    } else {
      sketch.lastObject = obj->self;
    }
    anchor->next = obj->self;
  }
  InsertIntoLayerRing(sketch, obj);
  // Only state 1 is counted; UnlinkFromSketch uses the same test, which keeps the count balanced.
  if (obj->hidden == 1) ++sketch.hiddenCount;
  MarkCommandStateBitsIfDisplayed(sketch, kCommandStateLinked);
}

void GObj::UnlinkFromSketch(Sketch& sketch, GObj* obj) {
  if (!IsLinked(obj)) return;
  // Both notices go out while the object still has its neighbours in list and ring.
  ListenerList::Notify(kObjectEventUnlinked, &obj->listeners, obj);
  NotifyObjectGone(sketch, obj);
  ++sketch.changeCounter;
  ++sketch.structureStamp;
  GObj* prev = sketch.At(obj->prev);
  GObj* next = sketch.At(obj->next);
  if (prev) {
    prev->next = next ? next->self : kNoObject;
  } else {
    sketch.firstObject = next ? next->self : kNoObject;
  }
  if (next) {
    next->prev = prev ? prev->self : kNoObject;
  } else {
    sketch.lastObject = prev ? prev->self : kNoObject;
  }
  obj->prev = obj->next = kUnlinked;
  RemoveFromLayerRing(sketch, obj);
  if (obj->hidden == 1) --sketch.hiddenCount;
}

// Restores dependency order after the parents changed. With X, P, Q in the list and X depending on
// P and Q, the result is P, Q, X.
void GObj::RelinkAfterParents(Sketch& sketch, GObj* obj) {
  if (!IsLinked(obj)) return;
  // A fresh stamp marks the parents, so a single pass over the list can recognise them.
  const uint32_t stamp = ++sketch.passCounter;
  uint32_t count = 0;
  sketch.heap.GetBlockData(obj->parents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    if (GObj* parent = ParentAt(sketch, obj, static_cast<int32_t>(i))) parent->generation = stamp;
  }
  GObj* lastParent = nullptr;
  // Only objects behind this one matter; parents in front already satisfy the order. The last hit
  // is the latest parent.
  for (GObj* at = sketch.At(obj->next); at != nullptr; at = sketch.At(at->next)) {
    if (at->generation == stamp) lastParent = at;
  }
  if (lastParent == nullptr) return;
  // Move within the list only: rings and registrations stay as they are.
  GObj* prev = sketch.At(obj->prev);
  GObj* next = sketch.At(obj->next);
  // A parent was found further on, so next cannot be null.
  if (prev) {
    prev->next = next->self;
  } else {
    sketch.firstObject = next->self;
  }
  next->prev = prev ? prev->self : kNoObject;
  obj->prev = lastParent->self;
  obj->next = lastParent->next > 0 ? lastParent->next : kNoObject;
  if (GObj* after = sketch.At(obj->next)) {
    after->prev = obj->self;
  } else {
    sketch.lastObject = obj->self;
  }
  lastParent->next = obj->self;
  // Generations are rewritten as list positions and passCounter is set to the last one. With four
  // objects they become 1 to 4, and the next stamp, 5, matches none of them.
  uint32_t position = 0;
  for (GObj* at = sketch.At(sketch.firstObject); at != nullptr; at = sketch.At(at->next)) {
    at->generation = ++position;
  }
  sketch.passCounter = position;
  ++sketch.changeCounter;
  ++sketch.structureStamp;
  if (auto relinked = Hooks(sketch).onRelinkedAfterParents) relinked(sketch, obj);
}

}  // namespace vel
