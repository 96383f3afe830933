/*
 * Recomputes sketch objects and builds the chains that say which ones and in what order. The chain
 * builders link objects through nextInChain, one link per object, so a new chain destroys an older
 * one that shares objects with it. The recompute functions walk a chain, an array or marked
 * entries and pass each object with its parents to EvaluateStep. Order matters: CollectDependents
 * makes one forward pass over the sketch list, which finds everything only while parents stand
 * before their dependents.
 */
#include "engine/recompute.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/class_table.h"
#include "engine/constraint_table.h"
#include "engine/construction_hooks.h"
#include "engine/dirty_rect.h"
#include "engine/engine_context.h"
#include "engine/recompute_step.h"
#include "engine/reserve_alloc.h"
#include "engine/screen_geometry.h"
#include "engine/services/command_services.h"
#include "engine/services/label_services.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"
#include "engine/string_list_ids.h"

namespace vel {
namespace {

// Looks one level up only. Remoter ancestors count because the caller stamps each dependent it
// finds before it reaches that object's own dependents.
bool AnyParentStamped(const GObj* obj, uint32_t stamp) {
  uint32_t count = 0;
  const uint32_t* items = CurrentHeap().GetBlockData(obj->parents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    const GObj* parent = ObjectAt(static_cast<ObjRef>(items[i]));
    if (parent != nullptr && parent->generation == stamp) return true;
  }
  return false;
}

}  // namespace

void detail::RefreshShownLabel(GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->NeedsLabelUpdate != nullptr && cls->NeedsLabelUpdate(obj)) {
    // The label is placed by the object's screen position.
    if (obj->defined && ScreenUpdateHeldBack(obj)) cls->RefreshScreenCopies(obj);
    LabelSvc().RefreshLabel(obj);
  }
}

void GObj::Recompute(GObj* obj, ShortRect* bounds, bool updateLabel) {
  // An object with a givenIndex keeps its values: it is neither counted nor evaluated, whatever
  // its parents do.
  if (obj->givenIndex != -1) return;
  ++obj->recomputeCount;
  uint32_t count = 0;
  const uint32_t* items = CurrentHeap().GetBlockData(obj->parents, &count);
  // Parents are handed over as objects; a small stack buffer covers nearly
  // every row.
  GObj* local[8];
  // Declared outside the branch because parents may point into it until EvaluateStep returns; it
  // stays empty up to 8 parents, and the ninth brings it into use.
  std::vector<GObj*> many;
  GObj** parents = local;
  if (count > 8) {
    many.resize(count);
    parents = many.data();
  }
  // A parent that ObjectAt cannot find goes in as null and keeps its place, so the positions of
  // the others do not shift.
  for (uint32_t i = 0; i < count; ++i) parents[i] = ObjectAt(static_cast<ObjRef>(items[i]));
  detail::EvaluateStep(obj, parents, count, bounds, updateLabel);
}

// Invalidated twice on purpose: first where the object was, then where the evaluation has put it.
// Without the first call the old picture would stay on the canvas.
void GObj::RecomputeAndInvalidate(GObj* obj) {
  InvalidateObject(obj);
  Recompute(obj, nullptr, true);
  InvalidateObject(obj);
}

// Extends *head to a chain of the starting objects and all that depend on them, in list order, and
// returns its length. With the list A, B (parent A), C, D (parent B) and head A, B joins through
// A, C is passed over and D joins through B, giving 3.
int32_t CollectDependents(GObj** head, bool single) {
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr || *head == nullptr) return 0;
  // Raising the counter makes the stamps of earlier passes stale, so nothing has to be cleared
  // first.
  const uint32_t stamp = ++sketch->passCounter;
  GObj* first = *head;
  GObj* tail = nullptr;
  int32_t count = 0;
  GObj* scanFrom = nullptr;
  // A head without a successor counts as single in either mode. In single mode an old link is cut,
  // and the scan can start behind the head, since its dependents come later.
  if (single || ObjectAt(first->nextInChain) == nullptr) {
    first->generation = stamp;
    first->nextInChain = kNoObject;
    tail = first;
    count = 1;
    scanFrom = ObjectAt(first->next);
  } else {
    for (GObj* at = first; at != nullptr; at = ObjectAt(at->nextInChain)) {
      at->generation = stamp;
      if (count++ > (1 << 26)) break;  // a cycle, not a chain
    }
    // The count served only as a guard against a loop. The chain may be in any order, so it is
    // rebuilt from the start of the list, where its stamped members are met again in list order.
    count = 0;
    *head = nullptr;
    scanFrom = ObjectAt(sketch->firstObject);
  }
  for (GObj* at = scanFrom; at != nullptr; at = ObjectAt(at->next)) {
    if (at->generation != stamp) {
      if (!AnyParentStamped(at, stamp)) continue;
      at->generation = stamp;
    }
    at->nextInChain = kNoObject;
    if (tail == nullptr) {
      *head = at;
    } else {
      tail->nextInChain = at->self;
    }
    tail = at;
    ++count;
  }
  return count;
}

GObj** CollectDependentsArray(GObj* obj) {
  if (obj == nullptr) return nullptr;
  GObj* head = obj;
  const int32_t count = CollectDependents(&head, true);
  // One slot more than the count holds the closing null that RecomputeObjectArray stops at. The
  // block passes to the caller. Without a current sketch the count is 0 and the array holds just
  // that null.
  auto* array = static_cast<GObj**>(AllocWithReserve(sizeof(GObj*) * (count + 1), 0));
  if (array == nullptr) return nullptr;
  int32_t i = 0;
  for (GObj* at = head; at != nullptr && i < count; at = ObjectAt(at->nextInChain)) array[i++] = at;
  array[i] = nullptr;
  return array;
}

void GObj::RecomputeDependents(GObj* obj) {
  GObj* head = obj;
  CollectDependents(&head, true);
  RecomputeObjectList(head);
}

void RecomputeObjectList(GObj* head) {
  // The next link is read after the object is recomputed, so nothing called from here may rebuild
  // a chain through these objects.
  for (GObj* at = head; at != nullptr; at = ObjectAt(at->nextInChain)) {
    GObj::RecomputeAndInvalidate(at);
  }
}

void RecomputeObjectArray(GObj* const* objects) {
  for (; objects != nullptr && *objects != nullptr; ++objects)
    GObj::RecomputeAndInvalidate(*objects);
}

void RecomputeAll(bool /*includeOldBounds*/) {
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr) return;
  {
    // The screen copies wait for their first reader; most full recomputes
    // (loading, a new output scale) are followed by one painting at most.
    HeldBackScreenUpdates heldBack;
    sketch->recomputePlan.Run(sketch);
  }
  // Any object may have moved: the whole canvas covers the old and the new
  // bounds of every one of them.
  AddDirtyRect(nullptr);
}

// The entries end at a null object. One rectangle gathers the area of all of them and is marked
// dirty once, after the loop.
void RecomputeMarkedObjects(const MarkedObject* entries) {
  ShortRect bounds;
  for (; entries != nullptr && entries->object != nullptr; ++entries) {
    AddScreenBounds(entries->object, &bounds);
    // Bit 4 without bit 1 means redraw only: flags 4 skips the recompute, while 5 and 0 both run
    // it.
    const bool invalidateOnly = (entries->flags & 4) != 0 && (entries->flags & 1) == 0;
    if (!invalidateOnly) GObj::Recompute(entries->object, &bounds, true);
  }
  AddDirtyRect(bounds);
}

GObj* PendingUpdatesToChain(Sketch* sketch) {
  if (sketch == nullptr) return nullptr;
  ScopedCurrentSketch scope(sketch);
  GObj* head = nullptr;
  GObj* tail = nullptr;
  for (ObjRef ref = sketch->firstObject; ref > 0;) {
    GObj* obj = ObjectAt(ref);
    if (obj == nullptr) break;
    if ((obj->refreshFlags & kRefreshUpdatePass) != 0) {
      // The mark is cleared as the object is chained, and the count below is zeroed, so the
      // returned chain is the only record of the pending work; a caller that drops it loses the
      // updates.
      obj->refreshFlags = static_cast<uint8_t>(obj->refreshFlags & ~kRefreshUpdatePass);
      obj->nextInChain = kNoObject;
      if (tail != nullptr) {
        tail->nextInChain = obj->self;
      } else {
        head = obj;
      }
      tail = obj;
    }
    ref = obj->next;
  }
  sketch->pendingUpdateCount = 0;
  return head;
}

void RunPendingUpdates(Sketch* sketch) {
  if (sketch == nullptr || sketch->pendingUpdateCount == 0) return;
  std::vector<MarkedObject> entries;
  ScopedCurrentSketch scope(sketch);
  for (GObj* at = PendingUpdatesToChain(sketch); at != nullptr; at = ObjectAt(at->nextInChain)) {
    // Flags 5 has bit 1 set, so these objects are recomputed and not just redrawn. Once copied
    // here they no longer depend on nextInChain.
    entries.push_back(MarkedObject{at, 5});
  }
  entries.push_back(MarkedObject{nullptr, 0});
  RecomputeMarkedObjects(entries.data());
}

// Returns 0 only when the allocation fails. With no objects and no extra room it returns 1 and
// leaves *out at 0, so a caller must check the handle as well as the result.
int32_t BuildObjectListBlock(int32_t extra, bool fromSelection, GObj* chain, int32_t* countOut,
                             HeapHandle* out) {
  *out = 0;
  Sketch* sketch = CurrentSketch();
  std::vector<ObjRef> objects;
  if (fromSelection) {
    for (GObj* at = sketch ? ObjectAt(sketch->selectionHead) : nullptr; at != nullptr;
         at = ObjectAt(at->nextSelected)) {
      objects.push_back(at->self);
    }
  } else {
    for (GObj* at = chain; at != nullptr; at = ObjectAt(at->nextInChain))
      objects.push_back(at->self);
  }
  const auto count = static_cast<int32_t>(objects.size());
  if (countOut) *countOut = count;
  if (count == 0 && extra == 0) return 1;
  if (extra < 0) extra = 0;
  HeapHandle block = 0;
  if (!CurrentHeap().Alloc(static_cast<uint32_t>(count + extra), &block, true)) return 0;
  uint32_t* items = CurrentHeap().GetBlockData(block, nullptr);
  // Stored back to front: the chain A, B, C becomes C, B, A. The extra slots lie behind these and
  // are left out of the block's count.
  for (int32_t i = 0; i < count; ++i) items[count - 1 - i] = static_cast<uint32_t>(objects[i]);
  CurrentHeap().SetCount(block, static_cast<uint16_t>(count));
  *out = block;
  return 1;
}

// Copies the selection order into nextInChain and leaves the selection's own links alone.
GObj* SelectionToUpdateChain() {
  Sketch* sketch = CurrentSketch();
  GObj* head = sketch ? ObjectAt(sketch->selectionHead) : nullptr;
  for (GObj* at = head; at != nullptr; at = ObjectAt(at->nextSelected)) {
    GObj* next = ObjectAt(at->nextSelected);
    at->nextInChain = next ? next->self : kNoObject;
  }
  return head;
}

// Keeps the block's order, so a block made by BuildObjectListBlock comes back reversed until
// ReverseUpdateChain is applied. An object may stand in the block only once: a repeat would reset
// its link and cut the chain at its first place.
GObj* BlockToUpdateChain(HeapHandle block) {
  uint32_t count = 0;
  const uint32_t* items = CurrentHeap().GetBlockData(block, &count);
  GObj* first = nullptr;
  GObj* tail = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    GObj* obj = ObjectAt(static_cast<ObjRef>(items[i]));
    if (obj == nullptr) continue;
    obj->nextInChain = kNoObject;
    if (tail) {
      tail->nextInChain = obj->self;
    } else {
      first = obj;
    }
    tail = obj;
  }
  return first;
}

void ReverseUpdateChain(GObj** head) {
  GObj* reversed = nullptr;
  GObj* at = *head;
  while (at != nullptr) {
    // Read before the link is overwritten, or the rest of the chain would be lost.
    GObj* next = ObjectAt(at->nextInChain);
    at->nextInChain = reversed ? reversed->self : kNoObject;
    reversed = at;
    at = next;
  }
  *head = reversed;
}

// Returns 0 for a defined object and 1 otherwise; text, when given, needs room for 256 characters.
// Undefined parents outrank the row's own reason: exactly one gives sentence 2 and is handed back,
// more give sentence 3. A parent used twice counts twice.
int32_t GObj::GetUndefinedText(const GObj* obj, char16_t* text, int32_t* parentFlag,
                               GObj** parent) {
  if (parentFlag) *parentFlag = 0;
  if (parent) *parent = nullptr;
  if (obj->defined) return 0;
  const ConstraintDesc* desc = GetConstraint(obj->row);
  int32_t sentence = desc ? desc->undefinedText : 1;
  int32_t undefinedParents = 0;
  GObj* lastUndefined = nullptr;
  for (int32_t i = 0; i < ParentCount(obj); ++i) {
    GObj* p = ParentAt(obj, i);
    if (p != nullptr && !p->defined) {
      ++undefinedParents;
      lastUndefined = p;
    }
  }
  if (undefinedParents == 1) {
    sentence = 2;
    if (parentFlag) *parentFlag = 1;
    if (parent) *parent = lastUndefined;
  } else if (undefinedParents > 1) {
    sentence = 3;
  } else if (sentence == 21 && Hooks().pointUndefinedSentence != nullptr) {
    sentence = Hooks().pointUndefinedSentence(obj);
  }
  if (text != nullptr) CommandSvc().LoadListString(kUndefinedList, sentence, text, 256);
  return 1;
}

}  // namespace vel
