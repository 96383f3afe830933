/*
 * Turns a Qt image or encoded bytes into a PictureImage, wraps it with its size in a store entry,
 * and hands that entry to the construction code that creates a picture object or replaces an
 * existing one's image. Making the image comes first, so unreadable input returns null or false
 * before the sketch is touched.
 */
#include "render/picture_insert.h"

#include "constructions/picture_create.h"
#include "constructions/picture_replace.h"
#include "render/picture_image.h"

namespace vel {
namespace {

// The entry's size is the picture's own, without the bitmap's border; a null image gives a default
// entry.
PictureEntry EntryOf(PictureImage* image) {
  return image != nullptr ? PictureEntry{image, image->width, image->height} : PictureEntry{};
}

}  // namespace

GObj* CreatePictureFromImage(Sketch* sketch, const QImage& image, int32_t genus, int32_t mode,
                             PointD point, bool keepSize, int32_t resolution) {
  PictureImage* picture = PictureFromImage(image, keepSize, resolution);
  if (picture == nullptr) return nullptr;
  return CreatePictureObject(sketch, EntryOf(picture), genus, mode, point);
}

GObj* CreatePictureFromBytes(Sketch* sketch, const uint8_t* data, size_t size, int32_t genus,
                             int32_t mode, PointD point, bool keepSize, int32_t resolution) {
  PictureImage* picture = LoadPictureFromMemory(data, size, keepSize, resolution);
  if (picture == nullptr) return nullptr;
  return CreatePictureObject(sketch, EntryOf(picture), genus, mode, point);
}

bool ReplacePictureFromImage(Sketch* sketch, GObj* target, const QImage& image, int32_t genus,
                             bool keepSize, int32_t resolution) {
  PictureImage* picture = PictureFromImage(image, keepSize, resolution);
  if (picture == nullptr) return false;
  return ReplacePictureImage(sketch, target, EntryOf(picture), genus);
}

}  // namespace vel
