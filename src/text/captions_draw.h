#pragma once
// Drawing of text objects and value texts at their position plus the text
// margins, and what captions ask of the layout (edge classes, fitting a
// paragraph to its widest line).
#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;
class RenderContext;

// Draws the object's formatted text (a caption's tree, a value's label)
// with its style and the given opacity; nothing when it has none.
void DrawCaption(GObj* obj, RenderContext* context, float opacity, const ShortRect& clip);
// Installs the layout hooks and the caption text record of text styles,
// and a plain draw slot for text objects where no class drawing gave one.
void InstallCaptionDrawing(Modules& modules);

}  // namespace vel
