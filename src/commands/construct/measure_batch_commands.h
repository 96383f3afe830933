#pragma once
// Objects made one per selected object in one batch: equations, coordinates, values of points, intersections of paths, and a drawing's function.
namespace vel {

class Modules;

void InstallMeasureBatchCommands(Modules& modules);

}  // namespace vel
