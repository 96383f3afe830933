#pragma once
// The picture a picture command or a dropped image acts on: the object
// under a sketch point, or the only selected object, and the source
// picture it leads back to.
#include "engine/base/geometry_types.h"
#include "engine/sketch/engine_context.h"

namespace vel {

struct GObj;
struct Sketch;

// With a point: the topmost point or picture-related object under it; a
// point on top means no picture. Without one: the only selected object.
// True with *object and *source set when that object leads to a source
// picture; false with both null otherwise (and without a sketch).
bool FindPictureAtPoint(Sketch* sketch, const ScreenPoint* point, GObj** object, GObj** source);

}  // namespace vel
