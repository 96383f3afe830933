#pragma once
// The shell's commands on pictures: colouring a selected drawing (the
// colour swatches of the Display menu and the format bar's colour button).
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

// The drawing the only selected object of the sketch leads back to, or
// null. The sketch is the current one (none: null).
GObj* SelectedDrawing(Sketch* sketch);
// Recolours that drawing (0x00BBGGRR) as one undoable step; false when no
// drawing is selected or nothing could be done.
bool RecolorSelectedDrawing(Sketch* sketch, uint32_t colorRef);

}  // namespace vel
