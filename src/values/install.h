#pragma once
// Installs the measurement and calculation classes, their evaluators and
// the answers the engine, the constructions and the expressions ask of
// value objects. The constructions are installed before (they are a library
// of their own). Called once at start-up (and by tests).

namespace vel {

class Modules;

void InstallValues(Modules& modules);

}  // namespace vel
