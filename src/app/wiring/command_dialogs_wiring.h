#pragma once
// The dialogs the commands open, run by the program's dialogs: the plot
// dialogs with the plotting commands' rules for what they accept, colour
// by value, the transform dialogs with their preview, custom
// transformations' name and editor, Iterate, the calculator and a new
// locus's Properties.
namespace vel {

class Modules;

void InstallCommandDialogs(Modules& modules);

}  // namespace vel
