#pragma once
// What the menus' state programs ask of the modules above the commands
// library (whether motions run, are paused, or run in any document).
namespace vel {

class Workspace;

class Modules;

void InstallCensusWiring(Modules& modules, Workspace& workspace);

}  // namespace vel
