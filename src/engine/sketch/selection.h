#pragma once
// The selection of a sketch: a list through `nextSelected`,
// newest first and ended by 0; -1 marks an object that is not selected.
#include <cstdint>

#include "engine/base/text_style.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

// Unselects everything; false when nothing was selected.
bool ClearSelection(Sketch& sketch);
// GObj::Select: pushes the object at the head (nothing when selected).
void SelectObject(Sketch& sketch, GObj* obj);
// GObj::DeselectAfter: unlinks the object, whose predecessor in the list is
// given (null when it is the head).
void DeselectObjectAfter(Sketch& sketch, GObj* obj, GObj* predecessor);
// GObj::Deselect: the same, finding the predecessor.
void DeselectObject(Sketch& sketch, GObj* obj);
inline bool IsSelected(const GObj* obj) {
  return obj->nextSelected != kUnlinked;
}

// Applies a text style to every selected object that carries text. Unless
// labelsOnly, the style also becomes the default of each object's category
// in the sketch and in the application; with a size out-value, the common
// size word of the objects' styles (-1 when they differ) is reported there
// and becomes the sketch default size of their categories. A size step
// moves each object's size that many steps up or down besides.
void ApplyTextStyleToSelection(Sketch& sketch, const TextStyle& style, int16_t* sizeValue,
                               int32_t labelsOnly, int32_t sizeStep = 0);

}  // namespace vel
