#pragma once
// The engine document's tool lists: documents keep the custom tools they
// read in a tool list, write them back from it and count its changes.
// Installed over the hooks already there, which keep everything else.
namespace vel {

void InstallToolListHooks();
void UninstallToolListHooks();

}  // namespace vel
