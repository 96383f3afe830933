#pragma once
// The web-service items' entry dialog and link opening in the program, and
// the status bar's text about the selection.
namespace vel {

class Modules;

void InstallWebServiceWiring(Modules& modules);

}  // namespace vel
