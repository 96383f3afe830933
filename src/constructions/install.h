#pragma once
// Installs the class slots, evaluators and engine hooks of the
// constructions library. Called once at start-up (and by tests).

namespace vel {

class Modules;

void InstallConstructions(Modules& modules);

}  // namespace vel
