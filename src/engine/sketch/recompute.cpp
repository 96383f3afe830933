/*
 * Brings a sketch's objects up to date after a change and records what must be redrawn. The usual
 * path marks a changed object and its descendants with a fresh pass stamp, threads them through
 * nextInChain in list order, then recomputes and invalidates them one by one. Parents precede
 * children in the list, so each evaluation finds its inputs current. An object has a single
 * nextInChain link, shared by dependents, selection and pending-update chains, so building a new
 * chain destroys any older one through the same objects. Full recomputes go through the sketch's
 * recompute plan instead.
 */
#include "engine/sketch/recompute.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/command_services.h"
#include "engine/services/label_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute_step.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Only direct parents are checked. Grandparents need no search, because a dependent parent comes
// earlier in the list and has been stamped by the time its child is reached.
bool AnyParentStamped(const Sketch& sketch, const GObj* obj, uint32_t stamp) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    const GObj* parent = sketch.At(static_cast<ObjRef>(items[i]));
    if (parent != nullptr && parent->generation == stamp) return true;
  }
  return false;
}

}  // namespace

void detail::RefreshShownLabel(Sketch& sketch, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  // Classes without a NeedsLabelUpdate slot skip the label refresh altogether.
  if (cls != nullptr && cls->NeedsLabelUpdate != nullptr && cls->NeedsLabelUpdate(sketch, obj)) {
    // The label is placed by the object's screen position.
    if (obj->defined && ScreenUpdateHeldBack(obj)) cls->RefreshScreenCopies(sketch, obj);
    LabelSvc().RefreshLabel(&sketch, obj);
  }
}

void GObj::Recompute(Sketch& sketch, GObj* obj, ShortRect* bounds, bool updateLabel) {
  // An object with a given index is not evaluated, and its recompute count stays as it was.
  if (obj->givenIndex != -1) return;
  ++obj->recomputeCount;
  MarkPaintChange(sketch, obj->self);
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
  // Parents are handed over as objects; a small stack buffer covers nearly
  // every row.
  GObj* local[8];
  std::vector<GObj*> many;
  GObj** parents = local;
  if (count > 8) {
    many.resize(count);
    parents = many.data();
  }
  // References that no longer resolve become null entries, so positions still match the parent
  // block. With 8 parents the stack buffer is used, with 9 the vector; either lasts only for this
  // call.
  for (uint32_t i = 0; i < count; ++i) parents[i] = sketch.At(static_cast<ObjRef>(items[i]));
  detail::EvaluateStep(sketch, obj, parents, count, bounds, updateLabel);
}

// Invalidates twice because the object may move: the first call covers where it was drawn, the
// second where it is now.
void GObj::RecomputeAndInvalidate(Sketch& sketch, GObj* obj) {
  InvalidateObject(sketch, obj);
  Recompute(sketch, obj, nullptr, true);
  InvalidateObject(sketch, obj);
}

int32_t CollectDependents(Sketch& sketch, GObj** head, bool single) {
  if (*head == nullptr) return 0;
  // A fresh stamp makes the marks of earlier passes stale without clearing them.
  const uint32_t stamp = ++sketch.passCounter;
  GObj* first = *head;
  GObj* tail = nullptr;
  int32_t count = 0;
  GObj* scanFrom = nullptr;
  // A lone head goes first and the scan starts just after it, since its dependents can only
  // follow. For a list A, B, C, D where C depends on A and D on C, starting at A skips B and
  // yields A, C, D with count 3.
  if (single || sketch.At(first->nextInChain) == nullptr) {
    first->generation = stamp;
    first->nextInChain = kNoObject;
    tail = first;
    count = 1;
    scanFrom = sketch.At(first->next);
  } else {
    // The whole chain is stamped before any link is rewritten, as the scan below reuses the same
    // links. Members are then picked up again by their stamp, which puts a chain given in any
    // order into list order.
    for (GObj* at = first; at != nullptr; at = sketch.At(at->nextInChain)) {
      at->generation = stamp;
      if (count++ > (1 << 26)) break;  // a cycle, not a chain
    }
    count = 0;
    *head = nullptr;
    scanFrom = sketch.At(sketch.firstObject);
  }
  for (GObj* at = scanFrom; at != nullptr; at = sketch.At(at->next)) {
    if (at->generation != stamp) {
      if (!AnyParentStamped(sketch, at, stamp)) continue;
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

GObj** CollectDependentsArray(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return nullptr;
  GObj* head = obj;
  const int32_t count = CollectDependents(sketch, &head, true);
  // One extra slot holds the terminating null. Unlike the chain, the array stays valid when
  // nextInChain is reused.
  auto* array = static_cast<GObj**>(AllocWithReserve(sizeof(GObj*) * (count + 1), 0));
  if (array == nullptr) return nullptr;
  int32_t i = 0;
  for (GObj* at = head; at != nullptr && i < count; at = sketch.At(at->nextInChain))
    array[i++] = at;
  array[i] = nullptr;
  return array;
}

void GObj::RecomputeDependents(Sketch& sketch, GObj* obj) {
  GObj* head = obj;
  CollectDependents(sketch, &head, true);
  RecomputeObjectList(sketch, head);
}

void RecomputeObjectList(Sketch& sketch, GObj* head) {
  for (GObj* at = head; at != nullptr; at = sketch.At(at->nextInChain)) {
    GObj::RecomputeAndInvalidate(sketch, at);
  }
}

void RecomputeObjectArray(Sketch& sketch, GObj* const* objects) {
  for (; objects != nullptr && *objects != nullptr; ++objects)
    GObj::RecomputeAndInvalidate(sketch, *objects);
}

void RecomputeAll(Sketch& sketch) {
  {
    // The screen copies wait for their first reader; most full recomputes
    // (loading, a new output scale) are followed by one painting at most.
    HeldBackScreenUpdates heldBack(sketch);
    // The plan's ordinary steps evaluate objects without calling GObj::Recompute, so a change to
    // what that method does must be matched in RecomputePlan.
    sketch.recomputePlan.Run(sketch);
  }
  // Any object may have moved: the whole canvas covers the old and the new
  // bounds of every one of them.
  AddDirtyRect(sketch, nullptr);
}

void RecomputeMarkedObjects(Sketch& sketch, const MarkedObject* entries) {
  ShortRect bounds;
  for (; entries != nullptr && entries->object != nullptr; ++entries) {
    // The old bounds have to be added before the recompute can move the object.
    AddScreenBounds(sketch, entries->object, &bounds);
    // Flags 4 only invalidates, while 5 and 0 both recompute.
    const bool invalidateOnly = (entries->flags & 4) != 0 && (entries->flags & 1) == 0;
    if (!invalidateOnly) GObj::Recompute(sketch, entries->object, &bounds, true);
  }
  AddDirtyRect(sketch, &bounds);
}

GObj* PendingUpdatesToChain(Sketch* sketch) {
  if (sketch == nullptr) return nullptr;
  GObj* head = nullptr;
  GObj* tail = nullptr;
  for (ObjRef ref = sketch->firstObject; ref > 0;) {
    GObj* obj = sketch->At(ref);
    if (obj == nullptr) break;
    if ((obj->refreshFlags & kRefreshUpdatePass) != 0) {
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
  // Marks and count are cleared before RunPendingUpdates evaluates anything, so an object marked
  // during the evaluation is left for a later pass.
  sketch->pendingUpdateCount = 0;
  return head;
}

void RunPendingUpdates(Sketch* sketch) {
  if (sketch == nullptr || sketch->pendingUpdateCount == 0) return;
  std::vector<MarkedObject> entries;
  for (GObj* at = PendingUpdatesToChain(sketch); at != nullptr; at = sketch->At(at->nextInChain)) {
    // The chain is copied out first, so evaluations that reuse nextInChain cannot disturb the run.
    // Flags 5 has bit 0 set and therefore recomputes.
    entries.push_back(MarkedObject{at, 5});
  }
  entries.push_back(MarkedObject{nullptr, 0});
  RecomputeMarkedObjects(*sketch, entries.data());
}

int32_t BuildObjectListBlock(Sketch& sketch, int32_t extra, bool fromSelection, GObj* chain,
                             int32_t* countOut, HeapHandle* out) {
  *out = 0;
  std::vector<ObjRef> objects;
  if (fromSelection) {
    for (GObj* at = sketch.At(sketch.selectionHead); at != nullptr;
         at = sketch.At(at->nextSelected)) {
      objects.push_back(at->self);
    }
  } else {
    for (GObj* at = chain; at != nullptr; at = sketch.At(at->nextInChain))
      objects.push_back(at->self);
  }
  const auto count = static_cast<int32_t>(objects.size());
  if (countOut) *countOut = count;
  // Nothing to store is a success with handle 0, so callers must tell it from failure by the
  // return value.
  if (count == 0 && extra == 0) return 1;
  if (extra < 0) extra = 0;
  HeapHandle block = 0;
  if (!sketch.heap.Alloc(static_cast<uint32_t>(count + extra), &block, true)) return 0;
  uint32_t* items = sketch.heap.GetBlockData(block, nullptr);
  // Objects A, B, C are stored as C, B, A. BlockToUpdateChain followed by ReverseUpdateChain gives
  // back A, B, C.
  for (int32_t i = 0; i < count; ++i) items[count - 1 - i] = static_cast<uint32_t>(objects[i]);
  // The count covers the stored objects only; the extra items are room beyond it.
  sketch.heap.SetCount(block, static_cast<uint16_t>(count));
  *out = block;
  return 1;
}

// The chain follows selection order, which need not be list order, and leaves the selection links
// untouched.
GObj* SelectionToUpdateChain(Sketch& sketch) {
  GObj* head = sketch.At(sketch.selectionHead);
  for (GObj* at = head; at != nullptr; at = sketch.At(at->nextSelected)) {
    GObj* next = sketch.At(at->nextSelected);
    at->nextInChain = next ? next->self : kNoObject;
  }
  return head;
}

// References that no longer resolve are skipped. The block must not name an object twice, because
// the second visit would overwrite its only link and break the chain.
GObj* BlockToUpdateChain(Sketch& sketch, HeapHandle block) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(block, &count);
  GObj* first = nullptr;
  GObj* tail = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    GObj* obj = sketch.At(static_cast<ObjRef>(items[i]));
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

void ReverseUpdateChain(Sketch& sketch, GObj** head) {
  GObj* reversed = nullptr;
  GObj* at = *head;
  while (at != nullptr) {
    // The next object is read before its link is turned round, or the rest of the chain would be
    // lost.
    GObj* next = sketch.At(at->nextInChain);
    at->nextInChain = reversed ? reversed->self : kNoObject;
    reversed = at;
    at = next;
  }
  *head = reversed;
}

int32_t GObj::GetUndefinedText(const Sketch& sketch, const GObj* obj, char16_t* text,
                               int32_t* parentFlag, GObj** parent) {
  if (parentFlag) *parentFlag = 0;
  if (parent) *parent = nullptr;
  if (obj->defined) return 0;
  // The row supplies the default sentence, or 1 without a row. Undefined parents take precedence:
  // exactly one gives sentence 2 and is reported to the caller, several give 3 and none is
  // reported. The hook is asked only when no parent is to blame and the row's sentence is 21.
  const ConstraintDesc* desc = GetConstraint(obj->row);
  int32_t sentence = desc ? desc->undefinedText : 1;
  int32_t undefinedParents = 0;
  GObj* lastUndefined = nullptr;
  for (int32_t i = 0; i < ParentCount(sketch, obj); ++i) {
    GObj* p = ParentAt(sketch, obj, i);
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
  } else if (sentence == 21 && Hooks(sketch).pointUndefinedSentence != nullptr) {
    sentence = Hooks(sketch).pointUndefinedSentence(sketch, obj);
  }
  if (text != nullptr) CommandSvc().LoadListString(StringList::Undefined, sentence, text, 256);
  return 1;
}

}  // namespace vel
