/*
 * Exchanges a picture's image through an undo record that holds the state the picture does not
 * show. Replacing interns the new image and pushes a record with its id, size and genus; applying
 * the record swaps these with the picture's own and writes the old ones back, so the same routine
 * serves undo and redo. The picture and the record each own one reference in the picture store,
 * and the swap moves these references without changing their counts.
 */
#include "constructions/picture_replace.h"

#include <utility>

#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "engine/base/genus.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

// Five 32-bit words; Read and Write must keep the same order and offsets.
constexpr uint32_t kPayloadBytes = 20;
constexpr uint16_t kReplaceImageName = 19;

struct Replacement {
  ObjRef picture = kNoObject;
  int32_t id = 0;
  int32_t width = 0;  // the display size the picture takes
  int32_t height = 0;
  int32_t genus = 0;
};

Replacement Read(const uint8_t* p) {
  Replacement r;
  r.picture = static_cast<ObjRef>(le::Get32(p));
  r.id = static_cast<int32_t>(le::Get32(p + 4));
  r.width = static_cast<int32_t>(le::Get32(p + 8));
  r.height = static_cast<int32_t>(le::Get32(p + 12));
  r.genus = static_cast<int32_t>(le::Get32(p + 16));
  return r;
}

void Write(uint8_t* p, const Replacement& r) {
  le::Put32(p, static_cast<uint32_t>(r.picture));
  le::Put32(p + 4, static_cast<uint32_t>(r.id));
  le::Put32(p + 8, static_cast<uint32_t>(r.width));
  le::Put32(p + 12, static_cast<uint32_t>(r.height));
  le::Put32(p + 16, static_cast<uint32_t>(r.genus));
}

}  // namespace

// Each copy owns its own reference, so the counts move along with the id. The whole array is
// recomputed, including dependents that are no pictures or showed another image. The source must
// already carry its new id, pixel size and colour, since the copies take them from it.
void PropagateImageToDerived(Sketch& sketch, Picture* source, int32_t oldId) {
  GObj** dependents = CollectDependentsArray(sketch, source);
  if (dependents == nullptr) return;
  for (GObj** d = dependents; *d != nullptr; ++d) {
    if (!IsPicture(*d) || IsSourcePicture(*d)) continue;
    Picture* copy = AsPicture(*d);
    if (copy->imageId != oldId) continue;
    PictureStore::AddRef(source->imageId);
    PictureStore::Release(oldId);
    copy->imageId = source->imageId;
    ++copy->imageVersion;
    copy->pixelWidth = source->pixelWidth;
    copy->pixelHeight = source->pixelHeight;
    copy->color = source->color;
  }
  RecomputeObjectArray(sketch, dependents);
  FreeMemory(dependents);
}

namespace {

// Swaps the picture's image with the record's; running it again undoes it.
int32_t Swap(Sketch& sketch, Replacement* r) {
  GObj* obj = sketch.At(r->picture);
  if (!IsPicture(obj)) return kStatusMissingBlock;
  Picture* p = AsPicture(obj);
  // The image is looked up before anything is changed, so a failure leaves both the picture and
  // the record as they were.
  const PictureEntry* shown = PictureStore::Get(r->id);
  if (shown == nullptr) return kStatusMissingBlock;
  InvalidateObject(sketch, obj);
  ++p->imageVersion;
  const int32_t oldId = p->imageId;
  std::swap(p->imageId, r->id);
  // The record keeps the display size the picture had, so that undoing
  // gives back the size the user chose, not the old image's own size.
  const int32_t width = p->displayWidth;
  const int32_t height = p->displayHeight;
  p->displayWidth = static_cast<int16_t>(r->width);
  p->displayHeight = static_cast<int16_t>(r->height);
  r->width = width;
  r->height = height;
  std::swap(p->genus, r->genus);
  p->pixelWidth = static_cast<int16_t>(shown->width);
  p->pixelHeight = static_cast<int16_t>(shown->height);
  Picture::RecomputeCorners(p);
  // Comes after the pixel size is set, because the copies read it. The old image survives their
  // releases, as the record now holds a reference to it.
  PropagateImageToDerived(sketch, p, oldId);
  GObj::RecomputeAndInvalidate(sketch, obj);
  if (obj->defined != 0 && obj->hidden == 0) SelectObject(sketch, obj);
  return kStatusOk;
}

int32_t Apply(Sketch& sketch, const UndoSubRecord& sub, bool /*undo*/) {
  if (sub.length < kPayloadBytes) return kStatusMalformed;
  Replacement r = Read(sub.payload);
  const int32_t status = Swap(sketch, &r);
  // The payload now describes the state just left, which is what the next apply has to restore.
  if (status == kStatusOk) Write(sub.payload, r);
  return status;
}

// The image the record holds goes with the step.
void Discard(Sketch& /*sketch*/, const UndoSubRecord& sub, bool /*redoSide*/) {
  if (sub.length < kPayloadBytes) return;
  // After any number of swaps the record's id is the image the picture does not show, so the
  // picture's own reference is untouched.
  PictureStore::Release(Read(sub.payload).id);
}

}  // namespace

bool ReplacePictureImage(Sketch* sketch, GObj* obj, PictureEntry image, int32_t genus) {
  // Without a sketch there is no picture to change.
  if (sketch == nullptr) {
    FreePictureEntry(&image);
    return false;
  }
  // On a point the image becomes a new picture attached to it.
  if (obj != nullptr && ClassOf(obj) == ObjectClass::Point && image.handle != nullptr) {
    ClearSelection(*sketch);
    SelectObject(*sketch, obj);
    return CreatePictureObject(sketch, image, genus, kPictureOnSelectedPoints, PointD{}) != nullptr;
  }
  if (!IsSourcePicture(obj) || image.handle == nullptr || !PictureAdmitted(*sketch, image)) {
    FreePictureEntry(&image);
    return false;
  }
  const int32_t id = PictureStore::Intern(image, false);
  // A failed intern leaves the image with this function, which has promised to take it.
  if (id == 0) {
    FreePictureEntry(&image);
    return false;
  }
  Picture* p = AsPicture(obj);
  if (id == p->imageId) {
    // Interning an equal image found the stored one and added a reference, which has to be given
    // back.
    PictureStore::Release(id);
    return false;
  }
  // Fetched only after interning, which may move the slots in memory.
  const PictureEntry* stored = PictureStore::Get(id);
  const Replacement r{
      obj->self, id, stored->width, stored->height,
      genus == ToIndex(Genus::Drawing) ? ToIndex(Genus::Drawing) : ToIndex(Genus::Picture)};
  UndoDescriptor descriptor;
  descriptor.nameId = kReplaceImageName;
  descriptor.genusSelector = kGenusSelectorNone;
  uint8_t* write = nullptr;
  UndoRecord* record = UndoRecord::Create(sketch, descriptor, 0, 4 + kPayloadBytes, &write);
  if (record == nullptr) {
    PictureStore::Release(id);
    return false;
  }
  // One header word goes before the payload, hence the 4 bytes added to the record's size. The
  // picture itself is not changed here; the record carries the new state and Apply swaps it in.
  le::Put32(write, UndoHeaderWord(kUndoPictureImageKind, kPayloadBytes));
  Write(write + 4, r);
  UndoRecord::Close(record, write + 4 + kPayloadBytes);
  PushUndoRecord(*sketch, record, true);
  return true;
}

void InstallPictureReplacement() {
  RegisterUndoKind(kUndoPictureImageKind, UndoKindHandler{&Apply, &Discard});
}

}  // namespace vel
