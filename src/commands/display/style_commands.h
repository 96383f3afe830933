#pragma once
// Line and point styles, Bring To Front and Send To Back, stepping values and resolutions, and colouring the selection.
namespace vel {

class Modules;

void InstallStyleCommands(Modules& modules);

}  // namespace vel
