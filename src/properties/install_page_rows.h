#pragma once
// Installs the rows of the pages built so far into the program's modules.
namespace vel {

class Modules;

void InstallPropertyPageRows(Modules& modules);

}  // namespace vel
