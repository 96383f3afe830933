#pragma once
// Plugs the motions into the engine: the motion service, the frame tick,
// the object-gone and sketch notices, and the stoppers of the motion,
// pause and touch activities.
namespace vel {

class Modules;

void InstallMotions(Modules& modules);

}  // namespace vel
