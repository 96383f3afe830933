#pragma once
// The drawing of transformed pictures (kTraceKindTransformedPicture): the cells filled in
// their colours, through the accelerated back buffer when the preference
// asks for it and one can be made, else one by one; the wireframe while
// emphasized or selected. Also the pixel sampler the evaluation reads the
// picture's colours through.
#include "constructions/trace_kind.h"

namespace vel {

class Modules;

// Plain drawing with the back end chosen explicitly (false: filled cell by
// cell); answers whether the back buffer drew the cells.
bool DrawTransformedPictureCells(DrawContext* dc, GObj* obj, bool accelerated);

// Fills row 7's plain and selected drawing and installs the sampler.
void InstallTransformedPictureDrawing(Modules& modules);

}  // namespace vel
