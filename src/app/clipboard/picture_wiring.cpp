/*
 * Finds the drawing behind the only selected object and recolours it, doing nothing when there is
 * none.
 */
#include "app/clipboard/picture_wiring.h"

#include "constructions/picture.h"
#include "constructions/picture_edit.h"
#include "engine/base/genus.h"
#include "engine/sketch/sketch.h"

namespace vel {

GObj* SelectedDrawing(Sketch* sketch) {
  if (sketch == nullptr) return nullptr;
  GObj* object = nullptr;
  GObj* source = nullptr;
  if (!FindSelectedPicture(*sketch, &object, &source)) return nullptr;
  // The genus is tested on the source, since the selected object may merely lead back to it.
  return GenusOf(source) == Genus::Drawing ? source : nullptr;
}

bool RecolorSelectedDrawing(Sketch* sketch, uint32_t colorRef) {
  GObj* drawing = SelectedDrawing(sketch);
  return drawing != nullptr && RecolorPictureCommand(*sketch, drawing, colorRef);
}

}  // namespace vel
