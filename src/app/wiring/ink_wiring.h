#pragma once
// Marker ink in the program: the marker tool's free strokes are painted by
// the view and committed as pictures, with the width, ink mode and colour
// of the preferences and the sketch; whiteboard contacts (touch points)
// route to the pointer and touch contacts.
namespace vel {

class Modules;

void InstallInkWiring(Modules& modules);

}  // namespace vel
