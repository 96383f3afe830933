#pragma once
// New pictures and pictures' new images count against their document's
// bound on decoded pixels, the bound its read keeps: a document the program
// writes, it reads back whole.
namespace vel {

class Modules;

void InstallPictureAdmission(Modules& modules);

}  // namespace vel
