#pragma once
// The calculation commands of the Measure and Graph menus (New Calculation,
// New Function, New Parameter, Edit Definition, Plot New Function, Plot
// Function) with the calculator dialog, the undoable edit of a parameter's
// value, and the height functions' samples.
namespace vel {

class Modules;

void InstallCalculatorMenu(Modules& modules);

}  // namespace vel
