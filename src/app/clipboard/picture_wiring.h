#pragma once
// The shell's commands on pictures: colouring a selected drawing (the
// colour swatches of the Display menu and the format bar's colour button),
// and the Properties command on a transformed picture (its distortion
// page).
#include <cstdint>

class QWidget;

namespace vel {

class Modules;

struct GObj;
struct Sketch;

// The drawing the only selected object of the sketch leads back to, or
// null. The sketch is the current one (none: null).
GObj* SelectedDrawing(Sketch* sketch);
// Recolours that drawing (0x00BBGGRR) as one undoable step; false when no
// drawing is selected or nothing could be done.
bool RecolorSelectedDrawing(Sketch* sketch, uint32_t colorRef);

// The Properties command: the page of a selected transformed picture;
// false when the selection has none (the caller beeps).
bool ShowSelectionProperties(Sketch* sketch, QWidget* parent);

void InstallPictureWiring(Modules& modules);

}  // namespace vel
