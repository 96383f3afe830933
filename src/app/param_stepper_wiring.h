#pragma once
namespace vel {

// The stepping arrows of parameters are the program's flick icons, drawn
// through the render library.
void InstallParamStepperPictures();

// Until the in-place value editor exists, the hold on a parameter's value
// box (or a short click in it) opens the parameter dialog on the parameter
// instead, once the pointer event that asked for it is handled. It fills the editor services'
// value edit, which the in-place editor takes over by installing its own.
void InstallValueEditStandIn();
void UninstallValueEditStandIn();

}  // namespace vel
