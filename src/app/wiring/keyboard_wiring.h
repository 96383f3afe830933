#pragma once
// The keyboard on the sketch in the program: its host answers with a
// QTimer for the nudge and stacking steps, the held arrow keys the view
// keeps, the in-place editor, the Delete and Clear commands and the
// document's pages.
namespace vel {

class Workspace;

class Modules;

void InstallKeyboardWiring(Modules& modules, Workspace& workspace);

}  // namespace vel
