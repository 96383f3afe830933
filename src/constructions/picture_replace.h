#pragma once
// Replacing a picture's image as one undoable step (UndoKind::PictureImage): the
// picture and its transformed copies show the new image; undoing brings the
// old image back with the display size the user had given the picture.
#include <cstdint>

#include "constructions/picture_store.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/undo_kind.h"

namespace vel {

struct GObj;

inline constexpr UndoKind kUndoPictureImageKind = UndoKind::PictureImage;

// Takes the image. On a point, makes a new picture attached to it. False
// when nothing changed: the image equals the one shown (the caller beeps),
// the object is no source picture, or memory runs out.
// The sketch is the picture's; a new picture is made in it. Without one the
// image is freed and nothing changes.
bool ReplacePictureImage(Sketch* sketch, GObj* picture, PictureEntry image, int32_t genus);

struct Picture;
// Derived pictures (transformed copies) among the source's dependents that
// showed oldId show the source's image, with its colour; they are
// recomputed.
void PropagateImageToDerived(Sketch& sketch, Picture* source, int32_t oldId);

void InstallPictureReplacement();

}  // namespace vel
