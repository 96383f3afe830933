#pragma once
// The object Properties sheet in the program: its page rows and pages, the
// Properties command (Alt+?), the Plot page of a locus made with its
// dialog, and the information popups' "属性…".
namespace vel {

class Modules;

void InstallPropertiesWiring(Modules& modules);

}  // namespace vel
