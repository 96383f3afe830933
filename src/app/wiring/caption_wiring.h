#pragma once
// Captions in the program: their classes and drawing (the box drawing's
// caption painter) and Merge Text To Point. The text tool and editing are
// the in-place editing's (in_place_wiring.h).

namespace vel {

class Modules;

void InstallCaptionWiring(Modules& modules);
// The Edit menu's Split/Merge row also splits a text merged to a point
// from its point (after the row's own handler and split action are in,
// which this one passes everything else to).
void InstallTextFromPointSplit(Modules& modules);

}  // namespace vel
