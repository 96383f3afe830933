#pragma once
// The selection commands: Show All Hidden, Trace, Select All, Select Parents and Children, Erase Traces.
namespace vel {

class Modules;

void InstallSelectionCommands(Modules& modules);

}  // namespace vel
