#pragma once
// The engine document's tool lists: documents keep the custom tools they
// read in a tool list, write them back from it and count its changes.
// Installed over the document hooks already there, which keep everything
// else.
namespace vel {

class Modules;

void InstallToolListHooks(Modules& modules);
// Takes the layer off the modules' chain when it is on top, so that the
// layer below can go too (as the program's windows go); layers put on top
// of it stay.
void UninstallToolListHooks(Modules& modules);

}  // namespace vel
