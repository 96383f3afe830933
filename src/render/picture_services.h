#pragma once
// Puts the Qt picture images behind the portable picture code (the store's
// comparisons, hit tests, document records) and the picture drawing.
namespace vel {

class Modules;

void InstallPictureImages(Modules& modules);

}  // namespace vel
