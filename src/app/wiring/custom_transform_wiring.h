#pragma once
// Custom transformations in the program: their commands, the name dialog
// that defining one runs, the Transform menu's section of transformations
// and its Ctrl+1..9 keys.
namespace vel {

class Modules;

void InstallCustomTransformWiring(Modules& modules);
// The section's items greyed or enabled, as the row of record 138 says.
void SetCustomTransformSectionEnabled(bool enabled);

}  // namespace vel
