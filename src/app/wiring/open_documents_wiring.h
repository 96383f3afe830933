#pragma once
// Tells the shell which sketch the active document shows and which
// sketches the open documents show (through the main frame).
namespace vel {

class Modules;

void InstallOpenDocumentsHooks(Modules& modules);

}  // namespace vel
