/*
 * Keeps the objects made or shown for a pending command in one heap block, as pairs of words: the
 * handle of entry i at 2i and its flags at 2i + 1. Adding stores both words or neither, and
 * shortening works in steps of two, so the entry count is half the word count.
 * DisposeCreationEntry takes back a single entry by its flags and serves both a failed append and
 * a truncated list.
 */
#include "engine/objects/creation_list.h"

#include "engine/memory/sketch_heap.h"
#include "engine/services/label_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"

namespace vel {

void DisposeCreationEntry(Sketch& sketch, GObj* obj, uint32_t flags) {
  if (obj == nullptr) return;
  if (flags == kCreatedForList) {
    InvalidateObject(sketch, obj);
    // Out of the sketch list and its parents' dependents first: the entries
    // of a list are linked objects, and a stale handle left there would cut
    // the list short.
    GObj::Destroy(sketch, obj, true, true);
  } else if ((flags & kShownForList) != 0 && obj->hidden != 1) {
    GObj::SetHiddenState(sketch, obj, 1, false);
  }
}

int32_t AddToCreationList(Sketch& sketch, HeapHandle* list, GObj** obj, uint32_t flags) {
  // An existing object counts as added but gets no entry, so a later rollback can't touch it.
  if (flags == kExistingObject) return 1;
  GObj* object = *obj;
  if (object == nullptr) return 0;
  if (!sketch.heap.AppendPointer(list, static_cast<uint32_t>(object->self))) {
    DisposeCreationEntry(sketch, object, flags);
    *obj = nullptr;
    return 0;
  }
  if (!sketch.heap.AppendPointer(list, flags)) {
    // Only the handle was stored. It is removed again, since an odd word would shift every pair
    // appended after it.
    uint32_t count = sketch.heap.GetBlockInfo(*list).count;
    sketch.heap.SetCount(*list, static_cast<uint16_t>(count - 1));
    DisposeCreationEntry(sketch, object, flags);
    *obj = nullptr;
    return 0;
  }
  InvalidateObject(sketch, object);
  LabelSvc().AutoShowPointLabel(&sketch, object);
  return 1;
}

int32_t CreationListCount(const Sketch& sketch, HeapHandle list) {
  return static_cast<int32_t>(sketch.heap.GetBlockInfo(list).count / 2);
}

GObj* CreationListItem(const Sketch& sketch, int32_t i, HeapHandle* list, uint32_t* flags) {
  // Flags read 0 for an index outside the list, which is also kCreatedForList, so test the
  // returned object and not the flags.
  if (flags) *flags = 0;
  if (i < 0 || i >= CreationListCount(sketch, *list)) return nullptr;
  if (flags) *flags = sketch.heap.GetPointerAt(*list, 2 * i + 1);
  return sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(*list, 2 * i)));
}

void TruncateCreationList(Sketch& sketch, int32_t count, HeapHandle* list) {
  if (count < 0) count = 0;
  int32_t entries = CreationListCount(sketch, *list);
  // The list shrinks before each object is disposed of, so it does not name a destroyed one. With
  // 5 entries and count 2, the word count goes 8, 6, 4 as entries 4, 3 and 2 go.
  for (int32_t i = entries - 1; i >= count; --i) {
    uint32_t flags = 0;
    GObj* obj = CreationListItem(sketch, i, list, &flags);
    sketch.heap.SetCount(*list, static_cast<uint16_t>(2 * i));
    DisposeCreationEntry(sketch, obj, flags);
  }
  if (*list != 0 && sketch.heap.GetBlockInfo(*list).count == 0) sketch.heap.Free(list);
}

void DropCreationEntries(Sketch& sketch, HeapHandle* list, int32_t n) {
  int32_t entries = CreationListCount(sketch, *list);
  if (n <= 0) return;
  // Asking for more entries than there are empties the list, which also frees its block.
  int32_t keep = n >= entries ? 0 : entries - n;
  sketch.heap.SetCount(*list, static_cast<uint16_t>(2 * keep));
  if (keep == 0) sketch.heap.Free(list);
}

void RemoveCreationDuplicates(Sketch& sketch, HeapHandle list) {
  int32_t entries = CreationListCount(sketch, list);
  if (entries <= 1) return;
  // A fresh stamp marks the objects met in this pass, so one walk finds the repeats: A, B, A, C
  // becomes A, B, C with 6 words. Entries whose object no longer resolves are kept. Writing in
  // place works because kept never runs ahead of i.
  const uint32_t stamp = ++sketch.passCounter;
  uint32_t count = 0;
  uint32_t* items = sketch.heap.GetBlockData(list, &count);
  int32_t kept = 0;
  for (int32_t i = 0; i < entries; ++i) {
    GObj* obj = sketch.At(static_cast<ObjRef>(items[2 * i]));
    if (obj != nullptr) {
      if (obj->generation == stamp) continue;
      obj->generation = stamp;
    }
    items[2 * kept] = items[2 * i];
    items[2 * kept + 1] = items[2 * i + 1];
    ++kept;
  }
  sketch.heap.SetCount(list, static_cast<uint16_t>(2 * kept));
}

}  // namespace vel
