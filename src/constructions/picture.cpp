/*
 * Places pictures on the sketch, hit-tests them and moves their data to and from documents. Each
 * evaluator turns its parents into a placement, an affine map from image pixels to the screen, and
 * RecomputeCorners derives from it the corners, the screen rectangle and the defined flag. The
 * inverse map is made when hit-testing or cropping needs it and is cached by recompute count.
 * Images live in the reference-counted PictureStore, where a picture holds a reference through
 * imageId: transformed pictures share their parent's image, while a crop rewrites one of its own.
 * InstallPictureClass connects all this to the class table, the constraint rows and the module
 * hooks.
 */
#include "constructions/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "constructions/class_access.h"
#include "constructions/picture_handles.h"
#include "constructions/picture_image_services.h"
#include "constructions/picture_label.h"
#include "constructions/picture_store.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/geometry/screen_tests.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/engine_init.h"
#include "engine/objects/redefine.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

// Six doubles: the four matrix terms and the two shifts.
constexpr int32_t kPlacementBytes = 48;
// The four sizes take 32 bits each in a document and 16 bits each in memory, which is why
// ConvertSizes exists.
constexpr int32_t kClassBlockFileBytes = 16;
constexpr int32_t kClassBlockMemoryBytes = 8;
constexpr int32_t kLegacyStateBytes = 8;
// Added round the picture in screenRect by RecomputeCorners. Code that wants the picture's real
// edge from screenRect has to take it off again.
constexpr int32_t kScreenMargin = 4;
// Pixels with less alpha than this let a click through.
constexpr int32_t kHitAlpha = 16;
constexpr uint32_t kStylePicture = 64;
constexpr uint32_t kStyleDrawing = 66;
constexpr int32_t kPictureColorSlot = 14;

// Measured on a real object because Picture adds fields to those of its base, and offsetof is not
// guaranteed for such a type.
int32_t FieldOffset(const void* field, const Picture& probe) {
  return static_cast<int32_t>(reinterpret_cast<const uint8_t*>(field) -
                              reinterpret_cast<const uint8_t*>(&probe));
}

int32_t PlacementOffset() {
  static const Picture probe{};
  return FieldOffset(&probe.placement, probe);
}

// The class block starts at displayWidth and covers displayHeight, pixelWidth and pixelHeight as
// well. The four fields must stay adjacent and in this order, since they are copied and repaired
// as one array.
int32_t SizesOffset() {
  static const Picture probe{};
  return FieldOffset(&probe.displayWidth, probe);
}

// The tests are negated so that a NaN lands on the lower limit and does not reach lround. Halves
// round away from zero: 2.5 gives 3 and -2.5 gives -3. The limit leaves room for RecomputeCorners
// to add its margin within 16 bits.
int16_t ClampShort(double v) {
  if (!(v > -kPictureCoordinateLimit)) return static_cast<int16_t>(-kPictureCoordinateLimit);
  if (!(v < kPictureCoordinateLimit)) return static_cast<int16_t>(kPictureCoordinateLimit);
  return static_cast<int16_t>(std::lround(v));
}

// A point rounded to the nearest pixel, clamped to ±30000.
bool RoundedPoint(GObj* parent, PointD* out) {
  PointD p{};
  if (parent == nullptr || !ReadPointPosition(parent, &p)) return false;
  *out = PointD{static_cast<double>(ClampShort(p.x)), static_cast<double>(ClampShort(p.y))};
  return true;
}

void Undefine(GObj* obj) {
  obj->defined = 0;
}

// Scale x, scale y and angle of a PictureAtPoint picture; 1, 1, 0 without a block.
void CentredParams(const Sketch& sketch, const GObj* obj, double out[3]) {
  out[0] = 1.0;
  out[1] = 1.0;
  out[2] = 0.0;
  uint32_t count = 0;
  const uint32_t* words = sketch.heap.GetBlockData(obj->params, &count);
  // Three doubles fill six heap words. They are copied bytewise because the words need not be
  // aligned for doubles.
  if (words != nullptr && count >= 6) std::memcpy(out, words, 3 * sizeof(double));
}

// Rows read their parents only when the object has as many as they need.
bool HasParents(const Sketch& sketch, GObj* obj, int32_t count) {
  // On too few parents the object is undefined here, so the evaluators can simply return. The
  // entries of parents may still be null and are tested by each evaluator.
  if (!IsPicture(obj)) return false;
  if (ParentCount(sketch, obj) >= count) return true;
  obj->defined = 0;
  return false;
}

void EvaluateAtPoint(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasParents(sketch, obj, 1)) return;
  Picture* p = AsPicture(obj);
  PointD at{};
  if (!RoundedPoint(parents[0], &at)) return Undefine(obj);
  // The point is the upper left corner and the display size sets the extent: a 200 by 100 picture
  // at (100, 50) reaches to (300, 150).
  Picture::SetPlacementFromRect(at.x, at.y, at.x + p->displayWidth, at.y + p->displayHeight, p);
}

// Unlike the rows that go through RoundedPoint, this one uses the exact position, so the picture
// can stand between pixels.
void EvaluateCentred(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasParents(sketch, obj, 1)) return;
  Picture* p = AsPicture(obj);
  PointD at{};
  if (parents[0] == nullptr || !ReadPointPosition(parents[0], &at)) return Undefine(obj);
  double params[3];
  CentredParams(sketch, obj, params);
  // Each Compose puts its last argument inside the map built so far, so an image point meets the
  // steps in reverse: centre moved to the origin, scaled, rotated, then carried to the point.
  // Scaling thus follows the image's own axes even when it is turned. An unscaled, unturned 200 by
  // 100 picture at (300, 200) has its corner at (200, 150).
  Affine2D m = Affine2D::Translation(at.x, at.y);
  Affine2D r;
  r.a = std::cos(params[2]);
  r.b = -std::sin(params[2]);
  r.c = std::sin(params[2]);
  r.d = std::cos(params[2]);
  Affine2D::Compose(m, &m, r);
  Affine2D s;
  s.a = params[0];
  s.d = params[1];
  Affine2D::Compose(m, &m, s);
  Affine2D::Compose(m, &m, Affine2D::Translation(-p->pixelWidth / 2.0, -p->pixelHeight / 2.0));
  p->placement = m;
  Picture::RecomputeCorners(p);
}

void EvaluateTwoPoints(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasParents(sketch, obj, 2)) return;
  Picture* p = AsPicture(obj);
  PointD a{};
  PointD b{};
  if (!RoundedPoint(parents[0], &a) || !RoundedPoint(parents[1], &b)) return Undefine(obj);
  // The points may be any two opposite corners; sorting the coordinates keeps the picture from
  // being mirrored when they pass each other.
  const double left = std::min(a.x, b.x);
  const double right = std::max(a.x, b.x);
  const double top = std::min(a.y, b.y);
  const double bottom = std::max(a.y, b.y);
  p->displayWidth = static_cast<int16_t>(right - left);
  p->displayHeight = static_cast<int16_t>(bottom - top);
  // Points that share a rounded x or y leave no area to show.
  if (p->displayWidth == 0 || p->displayHeight == 0) return Undefine(obj);
  Picture::SetPlacementFromRect(left, top, right, bottom, p);
}

void EvaluateThreePoints(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasParents(sketch, obj, 3)) return;
  Picture* p = AsPicture(obj);
  PointD p0{};
  PointD p1{};
  PointD p2{};
  if (parents[0] == nullptr || parents[1] == nullptr || parents[2] == nullptr ||
      !ReadPointPosition(parents[0], &p0) || !ReadPointPosition(parents[1], &p1) ||
      !ReadPointPosition(parents[2], &p2)) {
    return Undefine(obj);
  }
  const double w = p->pixelWidth;
  const double h = p->pixelHeight;
  // Guards the divisions below and rejects a picture whose bottom or left side has no length.
  if (w == 0 || h == 0 || (p1.x == p2.x && p1.y == p2.y) || (p0.x == p2.x && p0.y == p2.y)) {
    return Undefine(obj);
  }
  Affine2D& m = p->placement;
  // The parents are the upper left, lower right and lower left corners, in that order. The column
  // (a, c) is the bottom side divided by the pixel width, and (b, d) the left side, taken
  // downwards, divided by the pixel height. With a 100 by 50 image and the points (0, 0), (200,
  // 100) and (0, 100), a and d are both 2 and b and c are 0. The upper right corner follows as the
  // fourth of a parallelogram.
  m.a = (p1.x - p2.x) / w;
  m.b = -(p0.x - p2.x) / h;
  m.tx = p0.x;
  m.c = (p1.y - p2.y) / w;
  m.d = -(p0.y - p2.y) / h;
  m.ty = p0.y;
  Picture::RecomputeCorners(p);
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool RectsOverlap(const ShortRect& a, const ShortRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The part of the source picture inside the polygon, in an image of its
// own that every evaluation rewrites.
void EvaluateCrop(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasParents(sketch, obj, 2)) return;
  Picture* p = AsPicture(obj);
  GObj* sourceObj = parents[0];
  PolygonView polygon;
  if (!IsPicture(sourceObj) || sourceObj->defined == 0 || parents[1] == nullptr ||
      !ReadPolygonView(sketch, parents[1], &polygon) || polygon.count < 3 ||
      ImageServices().cropToPolygon == nullptr) {
    return Undefine(obj);
  }
  Picture* source = AsPicture(sourceObj);
  const PictureEntry* sourceImage = PictureStore::Get(source->imageId);
  PictureEntry* own = PictureStore::EditPrivate(p->imageId);
  if (sourceImage == nullptr || own == nullptr ||
      !RectsOverlap(source->screenRect, polygon.screenRect)) {
    return Undefine(obj);
  }
  // The inverse takes the polygon from the screen into the source's pixel coordinates, where the
  // cropping is done. This keeps the crop right for a scaled or turned source.
  Picture::EnsureInverse(source);
  if (source->inverseValid == 0) return Undefine(obj);
  std::vector<PointD> points;
  try {
    points.resize(static_cast<size_t>(polygon.count));
  } catch (const std::bad_alloc&) {
    return Undefine(obj);
  }
  for (int32_t i = 0; i < polygon.count; ++i) {
    points[static_cast<size_t>(i)] = Affine2D::Apply(source->inverse, polygon.vertices[i]);
  }
  int32_t offset[2] = {0, 0};
  if (!ImageServices().cropToPolygon(sourceImage->handle, own, points.data(), polygon.count,
                                     offset)) {
    return Undefine(obj);
  }
  p->placement = source->placement;
  if (offset[0] != 0 || offset[1] != 0) {
    // The offset tells where the cut-out begins in the source image. It is composed inside the
    // placement, so it is scaled and turned along with the image: an offset of (10, 20) at scale 2
    // moves the crop by (20, 40) on the screen.
    Affine2D::Compose(p->placement, &p->placement, Affine2D::Translation(offset[0], offset[1]));
  }
  // The cut-out can differ in size from the image of the last evaluation, and RecomputeCorners
  // reads the pixel size, so this has to come before it.
  p->pixelWidth = static_cast<int16_t>(own->width);
  p->pixelHeight = static_cast<int16_t>(own->height);
  p->displayWidth = p->pixelWidth;
  p->displayHeight = p->pixelHeight;
  // The image id stays the same while its pixels change, so the version is what shows the change.
  // ApplyPointMap passes it on to transformed copies.
  ++p->imageVersion;
  Picture::RecomputeCorners(p);
}

Picture* SourceParentPicture(const Sketch& sketch, GObj* obj) {
  GObj* parent = ParentAt(sketch, obj, 0);
  return IsPicture(parent) ? AsPicture(parent) : nullptr;
}

// Exactly one side must be memory; the flags give the direction, and any other pairing is refused
// as malformed. The document side is little-endian whatever the machine.
Status ConvertSizes(uint8_t* destination, const uint8_t* source, int32_t toMemory,
                    int32_t fromMemory, TransferContext* /*context*/) {
  if (toMemory && !fromMemory) {
    for (int32_t i = 0; i < 4; ++i) {
      const auto v = static_cast<int32_t>(le::Get32(source + 4 * i));
      // Clamped, not cut off: 70000 becomes 32767, where a plain cast would give 4464.
      const auto narrowed = static_cast<int16_t>(std::clamp(v, -32768, 32767));
      std::memcpy(destination + 2 * i, &narrowed, 2);
    }
    return kStatusOk;
  }
  if (!toMemory && fromMemory) {
    for (int32_t i = 0; i < 4; ++i) {
      int16_t v = 0;
      std::memcpy(&v, source + 2 * i, 2);
      le::Put32(destination + 4 * i, static_cast<uint32_t>(static_cast<int32_t>(v)));
    }
    return kStatusOk;
  }
  return kStatusMalformed;
}

// Old documents sometimes stored nonsense pixel sizes: take the display
// size when it is plausible, else start from nothing.
void RepairSizes(int16_t sizes[4]) {
  // Entries 0 and 1 are the display size, 2 and 3 the pixel size. Display 300 by 200 with pixels 0
  // by 7000 becomes 300 by 200 for both; if the display size is bad as well, all four become 0. A
  // bad display size beside a good pixel size is left alone.
  if (!IsBadPictureDimension(sizes[2]) && !IsBadPictureDimension(sizes[3])) return;
  if (!IsBadPictureDimension(sizes[0]) && !IsBadPictureDimension(sizes[1])) {
    sizes[2] = sizes[0];
    sizes[3] = sizes[1];
  } else {
    for (int32_t i = 0; i < 4; ++i) sizes[i] = 0;
  }
}

bool ReadSize(const GObj* obj, int32_t* width, int32_t* height) {
  if (!IsPicture(obj)) return false;
  *width = AsPicture(obj)->pixelWidth;
  *height = AsPicture(obj)->pixelHeight;
  return true;
}

bool IsGeometric(const GObj* obj) {
  return IsPicture(obj) && AsPicture(obj)->anchored != 0;
}

bool RedefineOrigin(const GObj* obj, PointD* out) {
  if (!IsPicture(obj)) return false;
  *out = AsPicture(obj)->corners[0];
  return true;
}

void RedefineMoveOrigin(GObj* obj, PointD origin) {
  if (!IsPicture(obj)) return;
  Picture* p = AsPicture(obj);
  // Moves the upper left of the bounding box, without its margin, to the origin given: for x = 100
  // and screenRect.left = 46 the shift is 100 - 46 - 4 = 50. The shift is the outer map, so it
  // acts in screen units whatever the picture's scale or angle.
  const Affine2D t = Affine2D::Translation(origin.x - obj->screenRect.left - kScreenMargin,
                                           origin.y - obj->screenRect.top - kScreenMargin);
  Affine2D::Compose(t, &p->placement, p->placement);
  Picture::RecomputeCorners(p);
}

bool RedefineSize(const GObj* obj, PointD* out) {
  if (!IsPicture(obj)) return false;
  *out = PointD{static_cast<double>(AsPicture(obj)->displayWidth),
                static_cast<double>(AsPicture(obj)->displayHeight)};
  return true;
}

// Gives the same box corner that RedefineMoveOrigin moves. For a turned picture it differs from
// corners[0], which RedefineOrigin returns.
bool RedefineScreenCorner(const GObj* obj, PointD* out) {
  if (!IsPicture(obj)) return false;
  *out = PointD{static_cast<double>(obj->screenRect.left + kScreenMargin),
                static_cast<double>(obj->screenRect.top + kScreenMargin)};
  return true;
}

// The row decides (redefinition has set it); pictures derived from this
// one follow.
void RedefineSetAnchored(Sketch& sketch, GObj* obj, bool /*anchored*/) {
  if (IsPicture(obj)) Picture::UpdateAnchoredFlags(sketch, AsPicture(obj));
}

void RedefineSyncParams(Sketch& sketch, GObj* obj) {
  if (IsPicture(obj)) SyncPlacementParams(sketch, AsPicture(obj));
}

bool CreateStore() {
  return PictureStore::Create();
}

}  // namespace

bool IsSourcePictureRow(ConstraintRow row) {
  // The range test needs the source rows to stay together in ConstraintRow, with PictureHanging
  // first and PictureThreePoints last. UpdateAnchoredFlag tests the same range.
  return row == ConstraintRow::Free ||
         (row >= ConstraintRow::PictureHanging && row <= ConstraintRow::PictureThreePoints);
}

bool IsSourcePicture(const GObj* obj) {
  return IsPicture(obj) && IsSourcePictureRow(RowOf(*obj));
}

bool IsBadPictureDimension(int32_t value) {
  return value < 1 || value > 5000;
}

// Has to follow each change of the placement or pixel size, since corners, screenRect and defined
// are all derived here. On failure the object is undefined and screenRect keeps its former value,
// while the corners have already been replaced.
bool Picture::RecomputeCorners(Picture* picture) {
  const double w = picture->pixelWidth;
  const double h = picture->pixelHeight;
  // The order is upper left, upper right, lower right, lower left as seen in the image.
  // HitTestRect walks the corners in this order.
  const PointD rect[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  Affine2D::TransformPoints(picture->placement, rect, picture->corners, 4);
  double left = picture->corners[0].x;
  double right = left;
  double top = picture->corners[0].y;
  double bottom = top;
  for (const PointD& c : picture->corners) {
    // Written as a negated range test so that a NaN coordinate fails too.
    if (!(c.x >= -kPictureCoordinateLimit && c.x <= kPictureCoordinateLimit &&
          c.y >= -kPictureCoordinateLimit && c.y <= kPictureCoordinateLimit)) {
      picture->defined = 0;
      return false;
    }
    left = std::min(left, c.x);
    right = std::max(right, c.x);
    top = std::min(top, c.y);
    bottom = std::max(bottom, c.y);
  }
  ShortRect box;
  box.left = ClampShort(left);
  box.right = ClampShort(right);
  box.top = ClampShort(top);
  box.bottom = ClampShort(bottom);
  // Compared after rounding, so a picture thinner than a pixel can vanish: edges at 10.1 and 10.3
  // both round to 10.
  if (box.left == box.right || box.top == box.bottom) {
    picture->defined = 0;
    return false;
  }
  box.left = static_cast<int16_t>(box.left - kScreenMargin);
  box.top = static_cast<int16_t>(box.top - kScreenMargin);
  box.right = static_cast<int16_t>(box.right + kScreenMargin);
  box.bottom = static_cast<int16_t>(box.bottom + kScreenMargin);
  picture->screenRect = box;
  picture->defined = 1;
  return true;
}

void Picture::SetPlacementFromRect(double left, double top, double right, double bottom,
                                   Picture* picture) {
  Affine2D m;
  m.tx = left;
  m.ty = top;
  // A 400 pixel wide image in a 200 wide rectangle gets scale 0.5. With no pixel width the 1 just
  // avoids a division by zero; RecomputeCorners then finds an empty box and undefines the picture.
  m.a = picture->pixelWidth != 0 ? (right - left) / picture->pixelWidth : 1;
  m.d = picture->pixelHeight != 0 ? (bottom - top) / picture->pixelHeight : 1;
  picture->placement = m;
  RecomputeCorners(picture);
}

void Picture::EnsureInverse(Picture* picture) {
  // The inverse is made again when recomputeCount differs from the stamp; the placements
  // themselves are not compared. A failed inversion is remembered as well, so callers must test
  // inverseValid after each call.
  if (picture->inverseStamp == picture->recomputeCount) return;
  picture->inverseValid = Affine2D::Invert(picture->placement, &picture->inverse);
  picture->inverseStamp = picture->recomputeCount;
}

int32_t Picture::Init(Sketch& sketch, GObj* obj, void* initData) {
  if (obj == nullptr) return 1;  // the creation record owns nothing
  if (!IsPicture(obj)) return 0;
  Picture* p = AsPicture(obj);
  p->imageId = 0;
  p->imageVersion = 0;
  p->activeHandle = kNoPictureHandle;
  p->placement = Affine2D{};
  // One behind the present count, so that the first EnsureInverse really computes.
  p->inverseStamp = obj->recomputeCount - 1;
  if (initData != nullptr) {
    PictureInitData data;
    std::memcpy(&data, initData, sizeof data);
    p->displayWidth = data.displayWidth;
    p->displayHeight = data.displayHeight;
    p->pixelWidth = data.pixelWidth;
    p->pixelHeight = data.pixelHeight;
  }
  if (RowOf(*obj) == ConstraintRow::PictureCrop) {
    // A crop owns a private image, rewritten by every evaluation; it starts
    // blank at the source's size (or without one, and undefined).
    const Picture* parent = SourceParentPicture(sketch, obj);
    const PictureEntry* source = parent != nullptr ? PictureStore::Get(parent->imageId) : nullptr;
    if (source != nullptr && ImageServices().blank != nullptr) {
      PictureEntry blank{ImageServices().blank(source->width, source->height), source->width,
                         source->height};
      // Once interned, the image belongs to the store and the picture holds its id. An id of 0
      // means the store did not take it, and the blank is freed below.
      const int32_t id = blank.handle != nullptr ? PictureStore::Intern(blank, true) : 0;
      if (id != 0) {
        p->imageId = id;
        p->displayWidth = parent->displayWidth;
        p->displayHeight = parent->displayHeight;
        p->pixelWidth = parent->pixelWidth;
        p->pixelHeight = parent->pixelHeight;
      } else {
        FreePictureEntry(&blank);
      }
    }
  } else if (!IsSourcePictureRow(RowOf(*obj))) {
    // A picture made by a transformation shows its pre-image's image.
    if (const Picture* parent = SourceParentPicture(sketch, obj)) {
      p->displayWidth = parent->displayWidth;
      p->displayHeight = parent->displayHeight;
      p->pixelWidth = parent->pixelWidth;
      p->pixelHeight = parent->pixelHeight;
      p->imageVersion = parent->imageVersion;
      if (parent->imageId != 0) {
        // The shared image gets a reference of its own for this picture, which Destroy gives back.
        PictureStore::AddRef(parent->imageId);
        p->imageId = parent->imageId;
      }
    }
  }
  // For a crop or a transformed picture this copies the parent's flag, so the parent has to be set
  // up already.
  UpdateAnchoredFlag(sketch, p);
  return 1;
}

// Gives back the reference taken by Init or SetImage. Clearing the id keeps the object from naming
// an image it no longer holds.
void Picture::Destroy(Sketch&, GObj* obj) {
  if (!IsPicture(obj)) return;
  Picture* p = AsPicture(obj);
  PictureStore::Release(p->imageId);
  p->imageId = 0;
}

// Takes over a reference to the new image from the caller and adds none itself. The caller must
// therefore hold one for this picture even when the id is unchanged, because the old reference is
// given up in either case.
void Picture::SetImage(Picture* picture, int32_t id) {
  // Showing the image it shows already, the picture keeps one reference.
  PictureStore::Release(picture->imageId);
  picture->imageId = id;
  ++picture->imageVersion;
}

int32_t Picture::HitTest(Sketch&, ScreenPoint point, GObj* obj) {
  if (!IsPicture(obj) || obj->defined == 0) return 0;
  Picture* p = AsPicture(obj);
  EnsureInverse(p);
  const PictureEntry* entry = PictureStore::Get(p->imageId);
  // Without an inverse, an image or a way to read alpha, the picture can be hit by its handles
  // alone.
  if (p->inverseValid == 0 || entry == nullptr || ImageServices().alphaAt == nullptr) {
    return HitHandle(point, obj) != kNoHandle ? 1 : 0;
  }
  // The four neighbours are probed, not the point itself: a click at (10, 10) looks at (10, 9),
  // (9, 10), (11, 10) and (10, 11).
  const PointD around[4] = {{static_cast<double>(point.x), point.y - 1.0},
                            {point.x - 1.0, static_cast<double>(point.y)},
                            {point.x + 1.0, static_cast<double>(point.y)},
                            {static_cast<double>(point.x), point.y + 1.0}};
  for (const PointD& q : around) {
    const PointD u = Affine2D::Apply(p->inverse, q);
    const double x = std::trunc(u.x + 0.5);
    const double y = std::trunc(u.y + 0.5);
    // Tested while still doubles: a NaN or a huge coordinate is skipped here, before the casts to
    // int32_t could go out of range.
    if (!(x >= 0 && y >= 0 && x < p->pixelWidth && y < p->pixelHeight)) continue;
    if (ImageServices().alphaAt(entry->handle, static_cast<int32_t>(x), static_cast<int32_t>(y)) >=
        kHitAlpha) {
      return 1;
    }
  }
  // A corner handle of the selected picture counts as the picture.
  return HitHandle(point, obj) != kNoHandle ? 1 : 0;
}

// Tests the four sides alone, so a rectangle lying wholly inside the picture does not hit it. The
// real corners are used, not screenRect, which matters for turned pictures.
int32_t Picture::HitTestRect(Sketch&, const ShortRect* rect, GObj* obj) {
  if (rect == nullptr || !IsPicture(obj) || obj->defined == 0) return 0;
  const Picture* p = AsPicture(obj);
  ScreenPoint c[4];
  for (int32_t i = 0; i < 4; ++i) {
    c[i] = ScreenPoint{ClampShort(p->corners[i].x), ClampShort(p->corners[i].y)};
  }
  // Lower-left→upper-left, then round the picture.
  const int32_t order[5] = {3, 0, 1, 2, 3};
  for (int32_t i = 0; i < 4; ++i) {
    if (SegmentHitsShortRect(*rect, c[order[i]], c[order[i + 1]])) return 1;
  }
  return 0;
}

int32_t Picture::TransferState(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  // An old document state is recognised by its size of 8 bytes. It holds a plain rectangle and no
  // placement, so it takes a path of its own.
  const bool legacyRead = src.kind == kEndpointFile && src.callerWord != 0 &&
                          src.size == kLegacyStateBytes && context->op != kTransferSize;
  const bool legacyWrite = dst.kind == kEndpointFile && dst.callerWord != 0 && dst.callerWord < 5;
  Status status = kStatusOk;
  if (legacyRead) {
    status = TransferPositionState(context);
    if (!IsFailure(status) && dst.kind == kEndpointObject &&
        (context->op == kTransferCopy || context->op == kTransferSwap)) {
      GObj* obj = EndpointObject(*context, dst);
      if (IsPicture(obj)) {
        // The rectangle read has no margin, and the scale comes from the pixel sizes already in
        // the object. An x range of 10 to 110 with 50 pixels gives scale 2, and screenRect then
        // becomes 6 to 114.
        const ShortRect r = obj->screenRect;
        SetPlacementFromRect(r.left, r.top, r.right, r.bottom, AsPicture(obj));
      }
    }
    return status;
  }
  if (legacyWrite) {
    GObj* obj = EndpointObject(*context, src);
    if (obj == nullptr) return kStatusMalformed;
    // The old format wants the rectangle without margin, so the object's own is narrowed for the
    // transfer, 6 to 114 becoming 10 to 110. It is put back before the status is returned, so a
    // failed transfer leaves the object as it was.
    const ShortRect kept = obj->screenRect;
    obj->screenRect.left = static_cast<int16_t>(kept.left + kScreenMargin);
    obj->screenRect.top = static_cast<int16_t>(kept.top + kScreenMargin);
    obj->screenRect.right = static_cast<int16_t>(kept.right - kScreenMargin);
    obj->screenRect.bottom = static_cast<int16_t>(kept.bottom - kScreenMargin);
    status = TransferPositionState(context);
    obj->screenRect = kept;
    return status;
  }
  if (CheckTransferSize(context, kPlacementBytes, kPlacementBytes, &status)) return status;
  status = WorstStatus(status, TransferObjectState(context, PlacementOffset(), kPlacementBytes,
                                                   kPlacementBytes, CopyDoublesConverter));
  if (context->op == kTransferSize || IsFailure(status)) return status;
  // Just the placement is transferred; corners, screenRect and defined have to be derived again. A
  // copy changes the destination alone, a swap changes both ends.
  for (TransferEndpoint* end : {&dst, &src}) {
    if (end == &src && context->op != kTransferSwap) continue;
    if (end->kind != kEndpointObject) continue;
    GObj* obj = EndpointObject(*context, *end);
    if (IsPicture(obj)) RecomputeCorners(AsPicture(obj));
  }
  return status;
}

// Pictures made by transformations do not exist in the older formats;
// version 0 (putting the object back after writing) has nothing to undo.
int32_t Picture::PrepareLegacyWrite(Sketch&, GObj* obj, int32_t version) {
  if (version == 0 || !IsPicture(obj)) return 0;
  const ConstraintDesc* desc = GetConstraint(obj->row);
  if (desc != nullptr && desc->transformKind != 27 && version <= 4) return kStatusNotInVersion;
  return 0;
}

int32_t Picture::ApplyPointMap(Sketch&, GObj* obj, GObj* target, void* argument, PointMapFn map) {
  if (map == nullptr || !IsPicture(obj)) return 0;
  GObj* destination = target != nullptr ? target : obj;
  if (!IsPicture(destination)) return 0;
  const Picture* from = AsPicture(obj);
  Picture* to = AsPicture(destination);
  // The map can move points but does not show its matrix, so it is given the origin and the two
  // unit points. Their images yield the matrix: a shift by (5, 0) returns (5, 0), (6, 0) and (5,
  // 1), hence a = 1, b = 0 and tx = 5. The result is exact for affine maps.
  double points[6] = {0, 0, 1, 0, 0, 1};
  const int32_t result = map(points, points, 3, argument);
  Affine2D l;
  l.a = points[2] - points[0];
  l.b = points[4] - points[0];
  l.tx = points[0];
  l.c = points[3] - points[1];
  l.d = points[5] - points[1];
  l.ty = points[1];
  Affine2D placed;
  Affine2D::Compose(l, &placed, from->placement);
  // The sizes are copied before RecomputeCorners, which needs them. The image id is not copied; a
  // transformed picture got its own reference in Init.
  if (to != from) {
    to->displayWidth = from->displayWidth;
    to->displayHeight = from->displayHeight;
    to->pixelWidth = from->pixelWidth;
    to->pixelHeight = from->pixelHeight;
  }
  to->placement = placed;
  to->imageVersion = from->imageVersion;
  RecomputeCorners(to);
  return result;
}

int32_t Picture::TransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (dst.kind == kEndpointFile && dst.callerWord != 0 && dst.callerWord < 3) {
    return kStatusNotInVersion;
  }
  // A document block too short for the four sizes is refused before anything is read.
  if (context->op == kTransferCopy && src.kind == kEndpointFile && src.size >= 0 &&
      src.size < kClassBlockFileBytes) {
    return kStatusMalformed;
  }
  const bool creation = dst.kind == kEndpointCreation;
  if (creation) {
    if (context->op == kTransferSize) {
      dst.size = static_cast<int32_t>(sizeof(PictureInitData));
      return kStatusOk;
    }
    // Creation data is filled like plain memory, so the endpoint poses as memory for the block
    // transfer. Its kind is put back straight after, ahead of the return on failure, so the caller
    // finds its endpoint unchanged.
    dst.kind = kEndpointMemory;
  }
  const Status status = TransferClassBlock(context, &ConvertSizes, kClassBlockFileBytes,
                                           kClassBlockMemoryBytes, SizesOffset());
  if (creation) dst.kind = kEndpointCreation;
  if (IsFailure(status) || context->op != kTransferCopy) return status;
  // Old documents: repair implausible pixel sizes.
  if (src.kind == kEndpointFile && src.callerWord != 0 && src.callerWord <= 4) {
    int16_t* sizes = nullptr;
    if (creation || dst.kind == kEndpointMemory) {
      // All three kinds of destination now hold four 16-bit sizes in the same order, so one repair
      // serves them. The local array avoids relying on the alignment of the position.
      sizes = reinterpret_cast<int16_t*>(dst.position);
    } else if (dst.kind == kEndpointObject && IsPicture(EndpointObject(*context, dst))) {
      sizes = &AsPicture(EndpointObject(*context, dst))->displayWidth;
    }
    if (sizes != nullptr) {
      int16_t v[4];
      std::memcpy(v, sizes, sizeof v);
      RepairSizes(v);
      std::memcpy(sizes, v, sizeof v);
    }
  }
  return status;
}

uint32_t Picture::GetStyleAttributes(const Sketch&, GObj* obj) {
  // The genus is compared with kFirstCompoundGenus first, so GenusIsA is not asked about compound
  // ones.
  if (obj != nullptr && obj->genus < kFirstCompoundGenus && GenusIsA(obj->genus, Genus::Drawing)) {
    return kStyleDrawing;
  }
  return kStylePicture;
}

int32_t Picture::GetDefaultColorSlot(const Sketch&, GObj* /*obj*/) {
  return kPictureColorSlot;
}

void Picture::UpdateAnchoredFlag(const Sketch& sketch, Picture* picture) {
  const ConstraintRow row = RowOf(*picture);
  if (row >= ConstraintRow::PictureHanging && row <= ConstraintRow::PictureThreePoints) {
    picture->anchored = 1;
  } else if (row == ConstraintRow::Free) {
    picture->anchored = 0;
  } else {
    // Crops and transformed pictures follow their first parent; without a picture there they count
    // as not anchored.
    const Picture* parent = SourceParentPicture(sketch, picture);
    picture->anchored = parent != nullptr ? parent->anchored : 0;
  }
}

// The picture itself comes first, because each dependent copies the flag of its parent. The
// recursion then goes down through dependents that are pictures and passes over the others. The
// heap pointer stays good meanwhile, as nothing on the way allocates.
void Picture::UpdateAnchoredFlags(const Sketch& sketch, Picture* picture) {
  UpdateAnchoredFlag(sketch, picture);
  uint32_t count = 0;
  const uint32_t* dependents = sketch.heap.GetBlockData(picture->dependents, &count);
  for (uint32_t i = 0; dependents != nullptr && i < count; ++i) {
    GObj* d = sketch.At(static_cast<ObjRef>(dependents[i]));
    if (IsPicture(d) && d != picture) UpdateAnchoredFlags(sketch, AsPicture(d));
  }
}

// Walks up to the picture that the image came from. Derived pictures, iterated images and loci
// continue at parent 0, whereas a TransformedPicture genus has its pre-image at parent 1. Any
// other object ends the search with null.
GObj* FindSourcePicture(const Sketch& sketch, GObj* obj) {
  // Each step moves to a parent, so the walk ends within the sketch's size.
  for (int32_t guard = 0; obj != nullptr && guard < 1 << 20; ++guard) {
    if (ClassOf(obj) == ObjectClass::Picture) {
      if (IsSourcePictureRow(RowOf(*obj))) return obj;
      obj = ParentAt(sketch, obj, 0);
    } else if (obj->genus < kGenusCount && GenusIsA(obj->genus, Genus::TransformedPicture)) {
      obj = ParentCount(sketch, obj) >= 2 ? ParentAt(sketch, obj, 1) : nullptr;
    } else if (RowOf(*obj) == ConstraintRow::IteratedImage || RowOf(*obj) == ConstraintRow::Locus ||
               RowOf(*obj) == ConstraintRow::ValueLocus ||
               RowOf(*obj) == ConstraintRow::TransformLocus) {
      obj = ParentAt(sketch, obj, 0);
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

int32_t Picture::BuildLabelNode(Sketch&, GObj* /*obj*/) {
  return kPictureLabelCapabilities;
}

void InstallPictureClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::Picture);
  // Objects of this class need room for Picture's fields beyond those of GObj, which the
  // evaluators and callbacks below write.
  cls->instanceSize = InstanceSizeOf<Picture>();
  cls->HitTest = &Picture::HitTest;
  cls->HitTestRect = &Picture::HitTestRect;
  cls->Init = &Picture::Init;
  cls->Destroy = &Picture::Destroy;
  cls->TransferState = &Picture::TransferState;
  cls->PrepareLegacyWrite = &Picture::PrepareLegacyWrite;
  cls->ApplyPointMap = &Picture::ApplyPointMap;
  cls->TransferClassData = &Picture::TransferClassData;
  cls->NeedsLabelUpdate = &ClassSlotFalse;
  cls->DefaultOpacity = &DefaultOpacityOne;
  cls->GetStyleAttributes = &Picture::GetStyleAttributes;
  cls->GetDefaultColorSlot = &Picture::GetDefaultColorSlot;
  cls->BuildLabelNode = &Picture::BuildLabelNode;
  MutableConstraint(ConstraintRow::PictureHanging)->Evaluate = &EvaluateAtPoint;
  MutableConstraint(ConstraintRow::PictureAtPoint)->Evaluate = &EvaluateCentred;
  MutableConstraint(ConstraintRow::PictureTwoPoints)->Evaluate = &EvaluateTwoPoints;
  MutableConstraint(ConstraintRow::PictureThreePoints)->Evaluate = &EvaluateThreePoints;
  MutableConstraint(ConstraintRow::PictureCrop)->Evaluate = &EvaluateCrop;

  modules.Hooks<ClassAccess>().Set(&ClassAccess::pictureSize, &ReadSize);
  // The hook passes a sketch that IsGeometric does not take, so a lambda drops it. The plus sign
  // turns the lambda into a plain function pointer.
  modules.Hooks<ConstructionHooks>().Set(
      &ConstructionHooks::pictureIsGeometric,
      +[](const Sketch&, const GObj* picture) { return IsGeometric(picture); });
  PictureRedefineHooks redefine;
  redefine.origin = &RedefineOrigin;
  redefine.moveOrigin = &RedefineMoveOrigin;
  redefine.size = &RedefineSize;
  redefine.screenCorner = &RedefineScreenCorner;
  redefine.setAnchored = &RedefineSetAnchored;
  redefine.syncParams = &RedefineSyncParams;
  modules.Hooks<PictureRedefineHooks>().Install(redefine);
  HookSlot<EngineHooks>& engine = modules.Hooks<EngineHooks>();
  engine.Set(&EngineHooks::createPictureStore, &CreateStore);
  engine.Set(&EngineHooks::destroyPictureStore, &PictureStore::Destroy);
}

}  // namespace vel
