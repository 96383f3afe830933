#pragma once
// Picture objects (ObjectClass::Picture): a raster image placed on the screen by an
// affine map of its pixel rectangle. Rows Free and PictureHanging to
// PictureThreePoints (on a point,
// centred on a point, in the box of two points, on three points) own their
// image; pictures made by transformations, loci and iterations share it.
// Images live in the picture store (picture_store.h).
#include <cstdint>

#include "constructions/affine2d.h"
#include "engine/base/geometry_types.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

class Modules;

struct TransferContext;
// Corners and placements beyond this many pixels leave the picture undefined.
inline constexpr double kPictureCoordinateLimit = 30000;
inline constexpr int32_t kNoPictureHandle = 4;

struct Picture : GObj {
  Affine2D placement;
  // Images of (0, 0), (w, 0), (w, h), (0, h) under the placement.
  PointD corners[4];
  Affine2D inverse;
  int32_t inverseValid;
  uint32_t inverseStamp;
  int16_t displayWidth;
  int16_t displayHeight;
  int16_t pixelWidth;
  int16_t pixelHeight;
  int32_t imageId;
  int32_t imageVersion;
  int32_t activeHandle;
  // The tag of the image record read for the picture, and a spare word.
  int32_t readerWords[2];
  int32_t anchored;

  static bool RecomputeCorners(Picture* picture);
  static void SetPlacementFromRect(double left, double top, double right, double bottom,
                                   Picture* picture);
  static void EnsureInverse(Picture* picture);

  static int32_t Init(Sketch& sketch, GObj* obj, void* initData);
  static void Destroy(Sketch& sketch, GObj* obj);
  static int32_t HitTest(Sketch& sketch, ScreenPoint point, GObj* obj);
  static int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj);
  static int32_t TransferState(TransferContext* context);
  static int32_t PrepareLegacyWrite(Sketch& sketch, GObj* obj, int32_t version);
  static int32_t ApplyPointMap(Sketch& sketch, GObj* obj, GObj* target, void* argument,
                               PointMapFn map);
  static int32_t TransferClassData(TransferContext* context);
  static uint32_t GetStyleAttributes(const Sketch& sketch, GObj* obj);
  static int32_t GetDefaultColorSlot(const Sketch& sketch, GObj* obj);
  // The label slot: texts that refer to a picture ask it for the picture
  // inline or its name (picture_label.h); answers the capability word of
  // that table.
  static int32_t BuildLabelNode(Sketch& sketch, GObj* obj);
  // Rows PictureHanging to PictureThreePoints are anchored, row Free not, others follow their first
  // parent.
  static void UpdateAnchoredFlag(const Sketch& sketch, Picture* picture);
  // The same, and for the pictures derived from it in the sketch.
  static void UpdateAnchoredFlags(const Sketch& sketch, Picture* picture);
  // Releases the picture's image and shows `id` (whose reference the
  // picture takes over); raises the image version.
  static void SetImage(Picture* picture, int32_t id);
};
static_assert(IsObjectRecord<Picture>());

// The creation record: sizes in pixels (display, then the image's own).
struct PictureInitData {
  int16_t displayWidth = 0;
  int16_t displayHeight = 0;
  int16_t pixelWidth = 0;
  int16_t pixelHeight = 0;
};

inline bool IsPicture(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Picture;
}
inline Picture* AsPicture(GObj* obj) {
  return static_cast<Picture*>(obj);
}
inline const Picture* AsPicture(const GObj* obj) {
  return static_cast<const Picture*>(obj);
}
// Rows Free and PictureHanging to PictureThreePoints own their image; every other picture row
// derives it.
bool IsSourcePictureRow(ConstraintRow row);
bool IsSourcePicture(const GObj* obj);
// Pixel sizes 1..5000 are plausible; old documents are repaired otherwise.
bool IsBadPictureDimension(int32_t value);
// The source picture an object of the sketch leads back to, or null.
GObj* FindSourcePicture(const Sketch& sketch, GObj* obj);

void InstallPictureClass(Modules& modules);

}  // namespace vel
