#pragma once
// Results attached to ordered groups of objects (the general path
// intersection keeps its sampled curves here). An entry is refreshed when
// a member's recompute counter moved since its snapshot.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct ResultCacheEntry;

struct ResultCacheLink {
  ResultCacheEntry* entry = nullptr;
  int32_t memberIndex = 0;
  ResultCacheLink* prev = nullptr;
  ResultCacheLink* next = nullptr;
};

struct ResultCacheEntry {
  int32_t count = 0;
  ObjRef* key = nullptr;
  ResultCacheLink* links = nullptr;
  uint32_t* snapshot = nullptr;
  void* data = nullptr;
};

// What the cache's one client (the general path intersection) makes of a
// group; installed in the program's modules. The update works in the sketch
// the group's objects belong to.
struct ResultCacheCallbacks {
  void* (*create)(int32_t count, GObj* const* key) = nullptr;
  void (*free)(void* data) = nullptr;
  void (*update)(const Sketch& sketch, int32_t count, GObj* const* key, void* data) = nullptr;
};

struct ResultCache {
  // Up-to-date data for the group of objects of the sketch, or null when it
  // cannot be made.
  static void* Get(const Sketch& sketch, int32_t count, GObj* const* key);
  // The members are found in the sketch the entry's objects live in.
  static void FreeEntry(const Sketch& sketch, ResultCacheEntry* entry);
  // Frees every entry that includes the object (it is being destroyed).
  static void FreeEntriesOf(const Sketch& sketch, GObj* obj);
};

}  // namespace vel
