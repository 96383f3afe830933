#pragma once
// Action buttons in the program: their class, what they ask of the
// motions, pages, views, links and labels, their presses, hit test,
// drawing, per-frame poll and page links around load and save.
namespace vel {

class Modules;

void InstallButtonWiring(Modules& modules);
void UninstallButtonWiring();

}  // namespace vel
