#pragma once
// A double click on a table of values with an arrow tool adds an entry;
// with Shift it removes the last entry (or beeps when there is none).
namespace vel {

class Modules;

void InstallTableDoubleClick(Modules& modules);

}  // namespace vel
