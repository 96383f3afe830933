#pragma once
// Custom transformations in the program: their commands, the name dialog
// that defining one runs, the Transform menu's section of transformations
// and its Ctrl+1..9 keys.
#include <string>

namespace vel {

class Modules;
struct CustomTransformEditorState;
struct Sketch;

void InstallCustomTransformWiring(Modules& modules);
// The section's items greyed or enabled, as the row of record 138 says.
void SetCustomTransformSectionEnabled(bool enabled);
// The section made again after its names changed.
void RebuildCustomTransformSection();

// The name dialog of a new transformation (true with the name entered) and
// the editor of the sketch's list (true for OK).
bool RunCustomTransformNameDialog(Sketch& sketch, std::u16string* name);
bool RunCustomTransformEditor(Sketch& sketch, CustomTransformEditorState* state);

}  // namespace vel
