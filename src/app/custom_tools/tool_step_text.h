#pragma once
// The text work of custom-tool steps: the text style a value object keeps
// with its text, and laying out the texts of new step objects.

namespace vel {

class Modules;

void InstallToolStepText(Modules& modules);

}  // namespace vel
