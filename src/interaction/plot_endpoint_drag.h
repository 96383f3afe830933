#pragma once
// The pointer's part in dragging the end handle of a plot: the hit test
// finds the handle, the pointer machine's plot-endpoint state drives the
// drag.
namespace vel {

class Modules;

// Registers the plot-endpoint handler and the hit test's handle question.
void InstallPlotEndpointDrag(Modules& modules);

}  // namespace vel
