#pragma once
// The sketch's context menu on screen: built from the menu bar for the
// situation of the right press, shown so that the pointer rests on the
// preferred item, and taken down again once the chosen command has run
// with the rows the menu showed.
namespace vel {

class MainFrame;
class Modules;

// Answers the pointer's ContextMenuHandler with the frame of the run.
void InstallSketchContextMenu(Modules& modules);

}  // namespace vel
