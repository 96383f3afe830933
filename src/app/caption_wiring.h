#pragma once
// Captions in the program: their classes and drawing (the box drawing's
// caption painter) and Merge Text To Point. The text tool and editing are
// the in-place editing's (in_place_wiring.h).

namespace vel {

void InstallCaptionWiring();
void UninstallCaptionWiring();

}  // namespace vel
