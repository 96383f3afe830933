#pragma once
// Pictures made from image data that arrives from outside (the clipboard,
// dropped data): decoded into a picture image and placed by the creation
// modes, or put in place of a picture's image.
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct GObj;
struct Sketch;

// A new picture of the sketch from the image (mode as in
// CreatePictureObject: 0 centred on the point, 1 its upper-left corner on
// it, 2 on the selected points); keepSize takes the image's own pixel size,
// else the working resolution scales it. The genus is a genus file code's
// picture genus (PictureGenusFromCode). Null when nothing was made.
GObj* CreatePictureFromImage(Sketch* sketch, const QImage& image, int32_t genus, int32_t mode,
                             PointD point, bool keepSize, int32_t resolution);
// The same from encoded bytes (PNG, JPEG, BMP...).
GObj* CreatePictureFromBytes(Sketch* sketch, const uint8_t* data, size_t size, int32_t genus,
                             int32_t mode, PointD point, bool keepSize, int32_t resolution);
// Replaces the image of the picture (or attaches a new picture to a point)
// of the sketch as one undoable step; false when nothing changed
// (unreadable data, or the same image: the caller beeps).
bool ReplacePictureFromImage(Sketch* sketch, GObj* target, const QImage& image, int32_t genus,
                             bool keepSize, int32_t resolution);

}  // namespace vel
