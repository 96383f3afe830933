#pragma once
// New pictures from an image: free, or attached to one, two or three
// selected points, made as one undoable step.
#include <cstdint>

#include "constructions/picture_store.h"
#include "engine/base/geometry_types.h"
#include "engine/sketch/engine_context.h"

namespace vel {

struct GObj;

enum PicturePlacementMode : int32_t {
  kPictureCentredOnPoint = 0,
  kPictureCornerOnPoint = 1,
  kPictureOnSelectedPoints = 2,
};

// Whether an image of so many pixels may join the sketch's document, as a
// new picture or another's new image; the answering module tells the user
// why not. Unanswered: always.
struct PictureAdmission {
  bool (*admit)(const Sketch& sketch, int64_t pixels) = nullptr;
};
// The answer for an image about to be added.
bool PictureAdmitted(const Sketch& sketch, const PictureEntry& image);

// The genus of a picture from the genus file code its source reported:
// drawings stay drawings, everything else is a picture.
int32_t PictureGenusFromCode(int32_t code);

// Takes the image (freed when nothing is created) and makes a picture in
// the sketch: centred on the point, with its upper-left corner on
// it, or on the selected points (one: centred on it; two: their box; three:
// the parallelogram; anything else selected: free, at the automatic place).
// The new picture is selected when it is defined. Null when nothing was
// created.
// Without a sketch the image is freed and nothing made.
GObj* CreatePictureObject(Sketch* sketch, PictureEntry image, int32_t genus, int32_t mode,
                          PointD point);

}  // namespace vel
