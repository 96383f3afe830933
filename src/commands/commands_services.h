#pragma once
// Installs the commands library as the engine's command services: command
// classes marked dirty by the engine, the refresh timer's work, the string
// lists and the release of the command rows.

namespace vel {

class Modules;

void InstallCommandsLibraryServices(Modules& modules);

}  // namespace vel
