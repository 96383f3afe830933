#pragma once
// The Iterate command (action Iterate: argument 0x100 takes the most recently
// selected value as the depth) and the Increase and Decrease Iterations
// commands (action StepIterations: argument 0 up, 1 down). The dialog comes through a
// runner the program installs; without one the command checks the
// selection and ends.
#include <cstdint>

namespace vel {

struct Sketch;
class Modules;

struct IterateGrid;

// The command: mode 0 plain, nonzero with a depth value.
void CmdIterate(Sketch* sketch, int32_t mode);
// The keyboard and menu steps of the selected iterations' depth.
void StepIterationsCommand(Sketch* sketch, int32_t argument);

void InstallIterateCommands(Modules& modules);

}  // namespace vel
