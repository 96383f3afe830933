#pragma once
namespace vel {

// The pointer state machine's label drags go to the labels' placement.
void InstallLabelDragWiring();

}  // namespace vel
