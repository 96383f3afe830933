/*
 * Finds or builds one cached result for an ordered group of objects. Each entry hangs in its
 * members' attachments lists through one link per member, so a lookup walks only the first
 * member's list, and an object being destroyed can reach the entries it belongs to. Get makes
 * missing data through the installed callbacks and compares recompute counters before handing out
 * the pointer. The entry owns that data until FreeEntry unlinks it from its members and releases
 * it.
 */
#include "engine/sketch/result_cache.h"

#include <cstring>

#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

const ResultCacheCallbacks& Callbacks(const Sketch& sketch) {
  return sketch.modules.Hooks<ResultCacheCallbacks>().Get();
}

// A link without a predecessor heads its member's list, so the member's own pointer must move on.
// A member no longer in the object table arrives as null and has no pointer to mend.
void Unlink(GObj* member, ResultCacheLink* link) {
  if (link->prev) {
    link->prev->next = link->next;
  } else if (member != nullptr) {
    member->attachments = link->next;
  }
  if (link->next) link->next->prev = link->prev;
}

// Order counts: an entry for handles (4, 7) does not match a request for (7, 4).
bool SameKey(const ResultCacheEntry* entry, int32_t count, GObj* const* key) {
  if (entry->count != count) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (entry->key[i] != key[i]->self) return false;
  }
  return true;
}

ResultCacheEntry* NewEntry(int32_t count, GObj* const* key) {
  auto* entry =
      static_cast<ResultCacheEntry*>(AllocWithReserve(sizeof(ResultCacheEntry), kAllocZero));
  if (entry == nullptr) return nullptr;
  entry->count = count;
  entry->key = static_cast<ObjRef*>(AllocWithReserve(sizeof(ObjRef) * count, 0));
  entry->links =
      static_cast<ResultCacheLink*>(AllocWithReserve(sizeof(ResultCacheLink) * count, kAllocZero));
  if (entry->key == nullptr || entry->links == nullptr) {
    FreeMemory(entry->key);
    FreeMemory(entry->links);
    FreeMemory(entry);
    return nullptr;
  }
  // Linking waits until all three allocations have succeeded, so a failure above leaves no member
  // pointing at a freed entry.
  for (int32_t i = 0; i < count; ++i) {
    entry->key[i] = key[i]->self;
    ResultCacheLink* link = &entry->links[i];
    link->entry = entry;
    link->memberIndex = i;
    link->prev = nullptr;
    link->next = key[i]->attachments;
    if (link->next) link->next->prev = link;
    key[i]->attachments = link;
  }
  return entry;
}

}  // namespace

void* ResultCache::Get(const Sketch& sketch, int32_t count, GObj* const* key) {
  if (count <= 0 || key == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (key[i] == nullptr) return nullptr;
  }
  ResultCacheEntry* entry = nullptr;
  for (ResultCacheLink* link = key[0]->attachments; link != nullptr; link = link->next) {
    if (link->memberIndex == 0 && SameKey(link->entry, count, key)) {
      entry = link->entry;
      break;
    }
  }
  if (entry == nullptr) entry = NewEntry(count, key);
  if (entry == nullptr) return nullptr;
  // An entry whose data could not be made stays linked, so a later call for the same group lands
  // here and tries again.
  if (entry->data == nullptr) {
    entry->snapshot =
        static_cast<uint32_t*>(AllocWithReserve(sizeof(uint32_t) * count, kAllocZero));
    if (entry->snapshot == nullptr) return nullptr;
    const ResultCacheCallbacks& callbacks = Callbacks(sketch);
    entry->data = callbacks.create ? callbacks.create(count, key) : nullptr;
    if (entry->data == nullptr) {
      // That retry allocates a new snapshot, so keeping this one would leak it.
      FreeMemory(entry->snapshot);
      entry->snapshot = nullptr;
      return nullptr;
    }
  }
  bool stale = false;
  // One differing counter is enough: a snapshot of {3, 5} against counters {3, 6} is stale.
  for (int32_t i = 0; i < count; ++i) stale = stale || entry->snapshot[i] != key[i]->recomputeCount;
  if (stale) {
    const ResultCacheCallbacks& callbacks = Callbacks(sketch);
    if (callbacks.update) callbacks.update(sketch, count, key, entry->data);
    for (int32_t i = 0; i < count; ++i) entry->snapshot[i] = key[i]->recomputeCount;
  }
  return entry->data;
}

void ResultCache::FreeEntry(const Sketch& sketch, ResultCacheEntry* entry) {
  if (entry == nullptr) return;
  for (int32_t i = 0; i < entry->count; ++i) {
    GObj* member = sketch.At(entry->key[i]);
    Unlink(member, &entry->links[i]);
  }
  const ResultCacheCallbacks& callbacks = Callbacks(sketch);
  if (entry->data != nullptr && callbacks.free) callbacks.free(entry->data);
  FreeMemory(entry->links);
  FreeMemory(entry->key);
  FreeMemory(entry->snapshot);
  FreeMemory(entry);
}

// The object must still be registered under its handle: FreeEntry reaches members through the
// object table, and its unlinking is what moves obj->attachments on and ends the loop.
void ResultCache::FreeEntriesOf(const Sketch& sketch, GObj* obj) {
  while (obj->attachments != nullptr) FreeEntry(sketch, obj->attachments->entry);
}

}  // namespace vel
