#pragma once
// Screen areas that need repainting: every change of an object adds its
// old and new bounds to the sketch's dirty rectangle, and the views repaint
// exactly that area at their next update.
#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

// The whole drawable canvas; a wholesale change dirties all of it.
inline constexpr ShortRect kFullCanvas{-20000, -20000, 20000, 20000};

// Grows a rectangle to include another; empty rectangles add nothing.
void UnionRect(ShortRect* into, const ShortRect& add);

// AddDirtyRect: grows the sketch's dirty rectangle; null replaces it by
// the full canvas (a wholesale change).
void AddDirtyRect(Sketch& sketch, const ShortRect* rect);
inline void AddDirtyRect(Sketch& sketch, const ShortRect& rect) {
  AddDirtyRect(sketch, &rect);
}

// GObj::AddScreenBounds: adds the screen and label rectangles of a defined,
// shown object of the sketch to a rectangle.
void AddScreenBounds(Sketch& sketch, const GObj* obj, ShortRect* into);
// GObj::Invalidate: adds those bounds to the sketch's dirty rectangle.
void InvalidateObject(Sketch& sketch, const GObj* obj);

// Sketch::FlushPendingRedraw: hands the pixels drawn into layer buffers
// outside a repaint over to the next view update.
void FlushPendingRedraw(Sketch* sketch);

}  // namespace vel
