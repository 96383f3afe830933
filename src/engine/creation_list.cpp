/*
 * Keeps a list of objects as pairs of numbers in a heap block, the object's handle and then the
 * flags that say how to undo it. Adding appends a pair, truncating undoes entries from the end,
 * and dropping shortens the list while leaving the objects alone. The block is reached through the
 * current heap, so the sketch the list belongs to must be current during each call.
 */
#include "engine/creation_list.h"

#include "engine/dirty_rect.h"
#include "engine/engine_context.h"
#include "engine/hide.h"
#include "engine/object_storage.h"
#include "engine/services/label_services.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"

namespace vel {

void DisposeCreationEntry(GObj* obj, uint32_t flags) {
  if (obj == nullptr) return;
  if (flags == kCreatedForList) {
    InvalidateObject(obj);
    // Out of the sketch list and its parents' dependents first: the entries
    // of a list are linked objects, and a stale handle left there would cut
    // the list short.
    GObj::Destroy(obj, true, true);
  } else if ((flags & kShownForList) != 0 && obj->hidden != 1) {
    GObj::SetHiddenState(obj, 1, false);
  }
}

int32_t AddToCreationList(HeapHandle* list, GObj** obj, uint32_t flags) {
  // An object that was there before needs no undoing, so it counts as success without an entry.
  if (flags == kExistingObject) return 1;
  GObj* object = *obj;
  if (object == nullptr) return 0;
  // When the append fails the object is disposed of and the caller's pointer cleared, so that 0
  // never leaves a pointer to a destroyed object.
  if (!CurrentHeap().AppendPointer(list, static_cast<uint32_t>(object->self))) {
    DisposeCreationEntry(object, flags);
    *obj = nullptr;
    return 0;
  }
  if (!CurrentHeap().AppendPointer(list, flags)) {
    // The handle went in but its flags did not; taking it out again keeps the count even, as the
    // pairs require.
    uint32_t count = CurrentHeap().GetBlockInfo(*list).count;
    CurrentHeap().SetCount(*list, static_cast<uint16_t>(count - 1));
    DisposeCreationEntry(object, flags);
    *obj = nullptr;
    return 0;
  }
  InvalidateObject(object);
  LabelSvc().AutoShowPointLabel(object);
  return 1;
}

int32_t CreationListCount(HeapHandle list) {
  return static_cast<int32_t>(CurrentHeap().GetBlockInfo(list).count / 2);
}

GObj* CreationListItem(int32_t i, HeapHandle* list, uint32_t* flags) {
  if (flags) *flags = 0;
  if (i < 0 || i >= CreationListCount(*list)) return nullptr;
  if (flags) *flags = CurrentHeap().GetPointerAt(*list, 2 * i + 1);
  return ObjectAt(static_cast<ObjRef>(CurrentHeap().GetPointerAt(*list, 2 * i)));
}

void TruncateCreationList(int32_t count, HeapHandle* list) {
  if (count < 0) count = 0;
  int32_t entries = CreationListCount(*list);
  for (int32_t i = entries - 1; i >= count; --i) {
    uint32_t flags = 0;
    GObj* obj = CreationListItem(i, list, &flags);
    // The pair leaves the list before its object is disposed of, so the list never names a
    // destroyed object. Cutting 5 entries to 3 sets the count to 8, then 6.
    CurrentHeap().SetCount(*list, static_cast<uint16_t>(2 * i));
    DisposeCreationEntry(obj, flags);
  }
  if (*list != 0 && CurrentHeap().GetBlockInfo(*list).count == 0) CurrentHeap().Free(list);
}

void DropCreationEntries(HeapHandle* list, int32_t n) {
  int32_t entries = CreationListCount(*list);
  if (n <= 0) return;
  int32_t keep = n >= entries ? 0 : entries - n;
  CurrentHeap().SetCount(*list, static_cast<uint16_t>(2 * keep));
  if (keep == 0) CurrentHeap().Free(list);
}

void RemoveCreationDuplicates(HeapHandle list) {
  int32_t entries = CreationListCount(list);
  Sketch* sketch = CurrentSketch();
  if (entries <= 1 || sketch == nullptr) return;
  // A new pass number marks the objects seen in this pass, so no marks need clearing first.
  const uint32_t stamp = ++sketch->passCounter;
  uint32_t count = 0;
  uint32_t* items = CurrentHeap().GetBlockData(list, &count);
  int32_t kept = 0;
  for (int32_t i = 0; i < entries; ++i) {
    GObj* obj = ObjectAt(static_cast<ObjRef>(items[2 * i]));
    if (obj != nullptr) {
      if (obj->generation == stamp) continue;
      obj->generation = stamp;
    }
    // Pairs close up in place, and the first of several equal handles stays with its flags: 7, 9,
    // 7 becomes 7, 9 with a count of 4. Entries whose object is not found are kept.
    items[2 * kept] = items[2 * i];
    items[2 * kept + 1] = items[2 * i + 1];
    ++kept;
  }
  CurrentHeap().SetCount(list, static_cast<uint16_t>(2 * kept));
}

}  // namespace vel
