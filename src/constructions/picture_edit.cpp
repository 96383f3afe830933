#include "constructions/picture_edit.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "constructions/picture.h"
#include "constructions/picture_image_services.h"
#include "constructions/picture_replace.h"
#include "constructions/picture_store.h"
#include "engine/base/object_class.h"
#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_callback.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

// The object one step back towards the source picture, or null.
GObj* StepTowardsSource(const Sketch& sketch, GObj* obj) {
  if (IsPicture(obj)) return IsSourcePicture(obj) ? nullptr : ParentAt(sketch, obj, 0);
  if (obj->genus >= 0 && obj->genus < kGenusCount &&
      GenusIsA(obj->genus, Genus::TransformedPicture)) {
    return ParentCount(sketch, obj) >= 2 ? ParentAt(sketch, obj, 1) : nullptr;
  }
  if (RowOf(*obj) == ConstraintRow::IteratedImage || RowOf(*obj) == ConstraintRow::Locus ||
      RowOf(*obj) == ConstraintRow::ValueLocus || RowOf(*obj) == ConstraintRow::TransformLocus) {
    return ParentAt(sketch, obj, 0);
  }
  return nullptr;
}

// Every dependent whose step back leads to the source, or to one that took
// the colour, takes the source's colour.
void PropagatePictureColor(Sketch& sketch, GObj* source) {
  GObj** dependents = CollectDependentsArray(sketch, source);
  if (dependents == nullptr) return;
  std::vector<GObj*> carried{source};
  // In list order parents come first, so one pass carries the colour down.
  for (GObj** d = dependents; *d != nullptr; ++d) {
    GObj* step = *d == source ? nullptr : StepTowardsSource(sketch, *d);
    if (step == nullptr || std::find(carried.begin(), carried.end(), step) == carried.end()) {
      continue;
    }
    (*d)->color = source->color;
    carried.push_back(*d);
  }
  FreeMemory(dependents);
}

}  // namespace

int32_t IsDerivedPictureRow(int32_t row) {
  return IsSourcePictureRow(static_cast<ConstraintRow>(row)) ? 0 : 1;
}

void ShareImageOf(const Picture* picture, Picture* other) {
  if (picture == nullptr || other == nullptr || picture == other) return;
  const int32_t id = picture->imageId;
  if (id != 0) PictureStore::AddRef(id);
  Picture::SetImage(other, id);
}

bool IsPictureOrPointFilter(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return false;
  if (ClassOf(obj) == ObjectClass::Point) return true;
  return FindSourcePicture(sketch, const_cast<GObj*>(obj)) != nullptr;
}

bool FindSelectedPicture(const Sketch& sketch, GObj** object, GObj** source) {
  *object = nullptr;
  *source = nullptr;
  GObj* only = sketch.At(sketch.selectionHead);
  if (only == nullptr || sketch.At(only->nextSelected) != nullptr) return false;
  GObj* found = FindSourcePicture(sketch, only);
  if (found == nullptr) return false;
  *object = only;
  *source = found;
  return true;
}

bool RecolorSourcePicture(Sketch& sketch, GObj* obj, uint32_t colorRef) {
  GObj* found = FindSourcePicture(sketch, obj);
  const PictureImageServices& services = ImageServices();
  if (found == nullptr || services.recoloured == nullptr) return false;
  Picture* p = AsPicture(found);
  const PictureEntry* entry = PictureStore::Get(p->imageId);
  if (entry == nullptr) return false;
  const uint32_t rgb =
      ((colorRef & 0xFFu) << 16) | (colorRef & 0xFF00u) | ((colorRef >> 16) & 0xFFu);
  PictureEntry copy{services.recoloured(entry->handle, rgb), entry->width, entry->height};
  if (copy.handle == nullptr) return false;
  const int32_t id = PictureStore::Intern(copy, false);
  if (id == 0) {
    FreePictureEntry(&copy);
    return false;
  }
  const int32_t oldId = p->imageId;
  InvalidateObject(sketch, p);
  if (id == oldId) {
    // Already in that colour: the intern's extra reference goes back.
    PictureStore::Release(id);
  } else {
    p->imageId = id;
    ++p->imageVersion;
    PropagateImageToDerived(sketch, p, oldId);
    PictureStore::Release(oldId);
  }
  p->color = colorRef;
  PropagatePictureColor(sketch, p);
  GObj::RecomputeDependents(sketch, p);
  GObj::RecomputeAndInvalidate(sketch, p);
  return true;
}

namespace {

// "改变" in the names of history steps.
constexpr int32_t kRecolorStepName = 28;

// A recolouring as a history step: the image and colour the picture does
// not show now. The step holds one store reference to that image.
struct RecolorStep {
  ObjRef picture;
  int32_t otherId;
  uint32_t otherColor;
};

// Shows the step's image and colour, keeping the shown ones for the way
// back; derived pictures follow.
int32_t SwapRecolor(Sketch& sketch, RecolorStep* step) {
  GObj* obj = sketch.At(step->picture);
  if (!IsPicture(obj) || PictureStore::Get(step->otherId) == nullptr) return kStatusMissingBlock;
  Picture* p = AsPicture(obj);
  InvalidateObject(sketch, obj);
  const int32_t shown = p->imageId;
  if (step->otherId != shown) {
    p->imageId = step->otherId;
    ++p->imageVersion;
    PropagateImageToDerived(sketch, p, shown);
    step->otherId = shown;
  }
  std::swap(p->color, step->otherColor);
  PropagatePictureColor(sketch, p);
  GObj::RecomputeDependents(sketch, p);
  GObj::RecomputeAndInvalidate(sketch, p);
  return kStatusOk;
}

int32_t RunRecolorStep(Sketch& sketch, void* userData, int32_t message, void* out) {
  auto* step = static_cast<RecolorStep*>(userData);
  switch (message) {
    case kUndoMessageDiscardRedo:
    case kUndoMessageDiscardUndo:
      PictureStore::Release(step->otherId);
      FreeMemory(step);
      return 0;
    case kUndoMessageUndo:
    case kUndoMessageRedo:
      return SwapRecolor(sketch, step);
    case kUndoMessageDescribe:
      if (out != nullptr) static_cast<UndoStepName*>(out)->item = kRecolorStepName;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

bool RecolorPictureCommand(Sketch& sketch, GObj* obj, uint32_t colorRef) {
  GObj* found = FindSourcePicture(sketch, obj);
  if (found == nullptr || AsPicture(found)->imageId == 0) return false;
  Picture* p = AsPicture(found);
  auto* step = static_cast<RecolorStep*>(AllocWithReserve(sizeof(RecolorStep), kAllocZero));
  if (step == nullptr) return false;
  step->picture = found->self;
  step->otherId = p->imageId;
  step->otherColor = p->color;
  // The step keeps the old image alive for the way back.
  PictureStore::AddRef(step->otherId);
  if (!RecolorSourcePicture(sketch, obj, colorRef)) {
    PictureStore::Release(step->otherId);
    FreeMemory(step);
    return false;
  }
  // A failed push frees the step through its discard message; the new
  // colour stays.
  RecordCallbackUndo(sketch, &RunRecolorStep, false, step);
  return true;
}

}  // namespace vel
