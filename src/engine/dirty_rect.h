#pragma once
// Screen areas that need repainting: every change of an object adds its
// old and new bounds to the sketch's dirty rectangle.
#include "engine/gobj.h"
#include "engine/short_rect.h"

namespace vel {

struct Sketch;

void UnionRect(ShortRect* into, const ShortRect& add);
// Adds a rectangle to the current sketch's dirty rectangle.
void AddDirtyRect(const ShortRect& rect);
// Adds the object's painted bounds to the current sketch's dirty rectangle.
void InvalidateObject(const GObj* obj);

}  // namespace vel
