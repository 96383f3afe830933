#pragma once
// Editing a picture's image: recolouring a drawing (the picture and the
// copies made from it), finding the picture a command acts on, and sharing
// an image between pictures.
#include <cstdint>

#include "engine/sketch/engine_context.h"

namespace vel {

struct GObj;
struct Picture;

// 0 for the rows that own their image (0 and 96-99), else 1.
int32_t IsDerivedPictureRow(int32_t row);
// `other` releases its image and shows the picture's (one more reference),
// or none when the picture has none.
void ShareImageOf(const Picture* picture, Picture* other);

// Points and objects of the sketch that lead to a source picture.
bool IsPictureOrPointFilter(const Sketch& sketch, const GObj* obj);
// The only selected object and its source picture; false when the
// selection is not exactly one object leading to a picture.
bool FindSelectedPicture(const Sketch& sketch, GObj** object, GObj** source);

// The source picture of the object shows a copy of its image in the colour
// (0x00BBGGRR), as do the copies made from it; the picture's colour becomes
// that colour. False, with the picture unchanged, on any failure. The object
// is the sketch's.
bool RecolorSourcePicture(Sketch& sketch, GObj* obj, uint32_t colorRef);
// The colour command on a picture: RecolorSourcePicture as one step of the
// history, whose undo gives back the old image and colour to the picture
// and its copies.
bool RecolorPictureCommand(Sketch& sketch, GObj* obj, uint32_t colorRef);

}  // namespace vel
