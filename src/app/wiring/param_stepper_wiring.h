#pragma once
namespace vel {

class Modules;

// The stepping arrows of parameters are the program's flick icons, drawn
// through the render library.
void InstallParamStepperPictures(Modules& modules);

}  // namespace vel
