/*
 * Turns one image into one picture object inside a single object batch. The image is checked, then
 * interned in the picture store, and only then is the object built, by a callback that reads its
 * choices from a shared record and leaves the result there. The new picture takes over the store
 * reference and is placed, coloured, recomputed and, if defined, selected. A failure before
 * interning succeeds frees the raw entry; a later one releases the store reference instead.
 */
#include "constructions/picture_create.h"

#include <cstring>

#include "constructions/picture.h"
#include "constructions/picture_pixels.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/placement.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/file_code_maps.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kPictureColorSlot = 14;

struct Creation {
  Sketch* sketch = nullptr;
  PictureEntry image;
  Genus genus = Genus::Picture;
  GObj* points[3] = {nullptr, nullptr, nullptr};
  int32_t pointCount = 0;
  GObj* made = nullptr;
};

// Up to three selected objects that are all points; anything else: none.
int32_t SelectedPoints(const Sketch& sketch, GObj* out[3]) {
  int32_t n = 0;
  for (GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr;
       obj = sketch.At(obj->nextSelected)) {
    // One non-point or a fourth object voids the whole selection. Points already written to the
    // array stay there, but the count of 0 keeps them from being used.
    if (ClassOf(obj) != ObjectClass::Point || n == 3) return 0;
    out[n++] = obj;
  }
  return n;
}

HeapHandle CentredParams(SketchHeap& heap) {
  HeapHandle h = 0;
  if (heap.AllocCounted(6, &h, 6) != 1) return 0;
  const double values[3] = {1.0, 1.0, 0.0};
  std::memcpy(heap.GetBlockData(h, nullptr), values, sizeof values);
  return h;
}

GObj* Generate(int32_t, void* data, uint32_t* flags) {
  auto* c = static_cast<Creation*>(data);
  *flags = 0;
  ObjectBasics basics;
  SetClass(basics, ObjectClass::Picture);
  SetGenus(basics, c->genus);
  basics.opacity = 1.0f;
  basics.lineWidth = 1;
  basics.lineStyle = 2;
  basics.pointStyle = 1;
  HeapHandle parents = 0;
  HeapHandle params = 0;
  switch (c->pointCount) {
    case 3:
      SetRow(basics, ConstraintRow::PictureThreePoints);
      break;
    case 2:
      SetRow(basics, ConstraintRow::PictureTwoPoints);
      break;
    case 1:
      // If the parameter block can't be allocated, the picture still gets its one parent but takes
      // the hanging row, which is created without parameters.
      params = CentredParams(c->sketch->heap);
      SetRow(basics, params != 0 ? ConstraintRow::PictureAtPoint : ConstraintRow::PictureHanging);
      break;
    default:
      SetRow(basics, ConstraintRow::Free);
      break;
  }
  for (int32_t i = 0; i < c->pointCount; ++i) {
    c->sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(c->points[i]->self));
  }
  // The casts lose nothing, since CreatePictureObject refuses sides above 32767 beforehand.
  const auto w = static_cast<int16_t>(c->image.width);
  const auto h = static_cast<int16_t>(c->image.height);
  // Display size starts equal to pixel size: a 640 by 480 image gives 640, 480, 640, 480.
  PictureInitData init{w, h, w, h};
  uint16_t status = 0;
  c->made = CreateConstrainedObject(*c->sketch, basics, &init, parents, params, nullptr, true,
                                    false, &status, false);
  return c->made;
}

}  // namespace

int32_t PictureGenusFromCode(int32_t code) {
  if (code >= 100) return ToIndex(Genus::Picture);
  const int32_t genus = GenusFromFileCode(code);
  // The range test must come before GenusIsA, which is asked only about a valid genus.
  if (genus >= 0 && genus < kGenusCount && GenusIsA(genus, Genus::Picture)) return genus;
  return ToIndex(Genus::Picture);
}

bool PictureAdmitted(const Sketch& sketch, const PictureEntry& image) {
  const auto admit = sketch.modules.Hooks<PictureAdmission>().Get().admit;
  // Widening before the multiplication keeps large products exact: 50000 by 50000 is 2500000000,
  // too much for 32 bits.
  return admit == nullptr || admit(sketch, int64_t{image.width} * image.height);
}

GObj* CreatePictureObject(Sketch* sketch, PictureEntry image, int32_t genus, int32_t mode,
                          PointD point) {
  // The order matters: the admission hook needs a sketch and is asked only about sides of 1 to
  // 32767.
  if (sketch == nullptr || image.handle == nullptr || image.width <= 0 || image.height <= 0 ||
      image.width > 32767 || image.height > 32767 || !PictureAdmitted(*sketch, image)) {
    FreePictureEntry(&image);
    return nullptr;
  }
  Creation c;
  c.sketch = sketch;
  c.image = image;
  c.genus = genus == ToIndex(Genus::Drawing) ? Genus::Drawing : Genus::Picture;
  if (c.genus == Genus::Drawing) {
    // A drawing without a visible pixel makes no picture.
    int32_t opaque = 0;
    int32_t transparent = 0;
    AnalyzePictureAlpha(image.handle, &opaque, &transparent);
    if (opaque == 0) {
      FreePictureEntry(&image);
      return nullptr;
    }
  }
  // In the other modes the count stays 0, so Generate makes a free picture.
  if (mode == kPictureOnSelectedPoints) c.pointCount = SelectedPoints(*sketch, c.points);
  const int32_t id = PictureStore::Intern(image, false);
  if (id == 0) {
    FreePictureEntry(&image);
    return nullptr;
  }
  // Interning may have handed over an equal stored image: read it back.
  c.image = *PictureStore::Get(id);
  GObj* obj = CreateObjectBatch(*sketch, false, false, 1, &Generate, &CreationRollback, &c,
                                UndoTextCode(c.genus, false));
  if (obj == nullptr || c.made == nullptr) {
    PictureStore::Release(id);
    return nullptr;
  }
  Picture* p = AsPicture(c.made);
  // The picture takes the intern's reference.
  p->imageId = id;
  ++p->imageVersion;
  PointD at = point;
  if (mode == kPictureOnSelectedPoints) {
    const ScreenPoint automatic = ChooseNewObjectPosition(*sketch, ObjectClass::Picture);
    at = PointD{automatic.x + 4.0, automatic.y + 4.0};
  } else if (mode == kPictureCentredOnPoint) {
    // The halves are whole pixels: a 101 wide image centred on x 200 runs from 150 to 251.
    at = PointD{point.x - c.image.width / 2, point.y - c.image.height / 2};
  }
  Picture::SetPlacementFromRect(at.x, at.y, at.x + c.image.width, at.y + c.image.height, p);
  p->color = sketch->defaults.colors[kPictureColorSlot];
  GObj::Recompute(*sketch, p, nullptr, true);
  // An undefined picture is still returned, and the old selection is then left alone.
  if (p->defined != 0) {
    ClearSelection(*sketch);
    SelectObject(*sketch, p);
  }
  return p;
}

}  // namespace vel
