/*
 * Keeps pictures in a growing array of counted slots, where an id is the slot index plus one.
 * Interning searches for an equal shared image first, then takes the lowest free slot and grows
 * the array only when there is none. The store must be created first; until then interning gives 0
 * and lookups give null.
 */
#include "constructions/picture_store.h"

#include <new>
#include <vector>

#include "constructions/picture_image_services.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

struct Store {
  int32_t growthStep = 8;
  std::vector<PictureStoreSlot> slots;
};

Store* g_store = nullptr;

PictureStoreSlot* Slot(int32_t id) {
  if (g_store == nullptr || id <= 0 || static_cast<size_t>(id) > g_store->slots.size()) {
    return nullptr;
  }
  return &g_store->slots[static_cast<size_t>(id - 1)];
}

}  // namespace

const PictureImageServices& ImageServices() {
  return ProgramModules().Hooks<PictureImageServices>().Get();
}

bool PictureEntriesEqual(const PictureEntry& a, const PictureEntry& b) {
  if (a.width != b.width || a.height != b.height) return false;
  const auto equal = ImageServices().equal;
  return equal != nullptr && equal(a.handle, b.handle);
}

// Only a quick filter before the pixel comparison: 30 x 20 and 20 x 30 both give 50. The unsigned
// sum cannot overflow into undefined behaviour.
int32_t PictureEntryHash(const PictureEntry& entry) {
  return static_cast<int32_t>(static_cast<uint32_t>(entry.width) +
                              static_cast<uint32_t>(entry.height));
}

// Clearing the handle makes a second call on the same entry do nothing.
void FreePictureEntry(PictureEntry* entry) {
  if (entry == nullptr) return;
  const auto release = ImageServices().free;
  if (entry->handle != nullptr && release != nullptr) release(entry->handle);
  entry->handle = nullptr;
}

bool PictureStore::Create() {
  if (g_store != nullptr) return true;
  g_store = new (std::nothrow) Store;
  if (g_store == nullptr) return false;
  try {
    g_store->slots.resize(8);
  } catch (const std::bad_alloc&) {
    delete g_store;
    g_store = nullptr;
    return false;
  }
  return true;
}

// Frees the images whatever their counts, so ids still held elsewhere find nothing afterwards.
void PictureStore::Destroy() {
  if (g_store == nullptr) return;
  for (PictureStoreSlot& slot : g_store->slots) {
    if (slot.count > 0) FreePictureEntry(&slot.image);
  }
  delete g_store;
  g_store = nullptr;
}

bool PictureStore::Exists() {
  return g_store != nullptr;
}

int32_t PictureStore::Intern(PictureEntry image, bool unshared) {
  if (g_store == nullptr) return 0;
  const int32_t hash = PictureEntryHash(image);
  std::vector<PictureStoreSlot>& slots = g_store->slots;
  int32_t freeSlot = -1;
  for (size_t i = 0; i < slots.size(); ++i) {
    PictureStoreSlot& slot = slots[i];
    if (slot.count == 0) {
      // The search goes on past a free slot, since an equal image may lie further along.
      if (freeSlot < 0) freeSlot = static_cast<int32_t>(i);
      continue;
    }
    if (!unshared && slot.unshared == 0 && slot.hash == hash &&
        PictureEntriesEqual(slot.image, image)) {
      ++slot.count;
      // When the caller passes the very handle already stored, freeing it would destroy the slot's
      // image.
      if (image.handle != slot.image.handle) FreePictureEntry(&image);
      return static_cast<int32_t>(i) + 1;
    }
  }
  if (freeSlot < 0) {
    // The step doubles once the array exceeds ten steps: it grows by 8 up to 88 slots, then by 16
    // to 104.
    if (10 * int64_t{g_store->growthStep} < static_cast<int64_t>(slots.size())) {
      g_store->growthStep *= 2;
    }
    try {
      freeSlot = static_cast<int32_t>(slots.size());
      slots.resize(slots.size() + static_cast<size_t>(g_store->growthStep));
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  PictureStoreSlot& slot = slots[static_cast<size_t>(freeSlot)];
  slot.image = image;
  slot.hash = hash;
  slot.count = 1;
  slot.unshared = unshared ? 1 : 0;
  return freeSlot + 1;
}

void PictureStore::AddRef(int32_t id) {
  PictureStoreSlot* slot = Slot(id);
  if (slot != nullptr && slot->count > 0) ++slot->count;
}

// The pointer leads into the slot array, so an intern that grows the array invalidates it, and the
// last release empties the entry behind it.
const PictureEntry* PictureStore::Get(int32_t id) {
  PictureStoreSlot* slot = Slot(id);
  return slot != nullptr && slot->count > 0 ? &slot->image : nullptr;
}

PictureEntry* PictureStore::EditPrivate(int32_t id) {
  PictureStoreSlot* slot = Slot(id);
  return slot != nullptr && slot->count > 0 && slot->unshared != 0 ? &slot->image : nullptr;
}

// Dropping the last reference frees the image and resets the slot, after which a later intern may
// give the same id to another image.
void PictureStore::Release(int32_t id) {
  PictureStoreSlot* slot = Slot(id);
  if (slot == nullptr || slot->count <= 0) return;
  if (--slot->count == 0) {
    FreePictureEntry(&slot->image);
    *slot = PictureStoreSlot{};
  }
}

int32_t PictureStore::RefCount(int32_t id) {
  PictureStoreSlot* slot = Slot(id);
  return slot != nullptr ? slot->count : 0;
}

int32_t PictureStore::SlotCount() {
  return g_store != nullptr ? static_cast<int32_t>(g_store->slots.size()) : 0;
}

}  // namespace vel
