#pragma once
namespace vel {

// The stepping arrows of parameters are the program's flick icons, drawn
// through the render library.
void InstallParamStepperPictures();
void UninstallParamStepperPictures();

}  // namespace vel
