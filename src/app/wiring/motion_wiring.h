#pragma once
// The motions in the program: the engine's motion service, frame tick and
// stoppers, and the Display menu's animation rows.
namespace vel {

class Modules;

void InstallMotionWiring(Modules& modules);

}  // namespace vel
