#pragma once
namespace vel {

class Modules;

// The pointer state machine's label drags go to the labels' placement.
void InstallLabelDragWiring(Modules& modules);

}  // namespace vel
