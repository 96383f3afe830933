#pragma once
// The process-wide store of picture images: each distinct image is held
// once, reference-counted, and objects refer to it by a 1-based id (0 none).
// The images themselves are the drawing layer's; the store reaches them
// through the image services.
#include <cstdint>

namespace vel {

struct PictureImage;

// An image with its pixel size as documents store it.
struct PictureEntry {
  PictureImage* handle = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

struct PictureStoreSlot {
  PictureEntry image;
  int32_t hash = 0;
  int32_t count = 0;     // 0: the slot is free
  int32_t unshared = 0;  // 1: never matched by a later intern
};

class PictureStore {
 public:
  static bool Create();
  static void Destroy();
  static bool Exists();
  // Takes the image: an equal shared image already stored gets the new
  // reference and the given handle is freed. 0 when the store cannot grow
  // (the image then stays the caller's).
  static int32_t Intern(PictureEntry image, bool unshared);
  static void AddRef(int32_t id);
  // Null for 0, an id beyond the slots or a free slot.
  static const PictureEntry* Get(int32_t id);
  // An unshared image, which its one owner may rewrite; null otherwise.
  static PictureEntry* EditPrivate(int32_t id);
  static void Release(int32_t id);
  static int32_t RefCount(int32_t id);
  static int32_t SlotCount();
};

// Whether two entries hold pixel-equal images of one size; width + height.
bool PictureEntriesEqual(const PictureEntry& a, const PictureEntry& b);
int32_t PictureEntryHash(const PictureEntry& entry);
void FreePictureEntry(PictureEntry* entry);

}  // namespace vel
