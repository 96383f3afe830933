#pragma once
// Captions in the program: their classes and drawing, the text tool's
// click, Merge Text To Point, and the plain text prompt that stands in for
// in-place editing of a new caption.
#include <string>

namespace vel {

// Asks for the text of a new caption; false when the user cancels. Tests
// replace it (the default is a Qt input dialog, opened after the click).
using CaptionTextPrompt = bool (*)(std::u16string* text);
void SetCaptionTextPrompt(CaptionTextPrompt prompt);

void InstallCaptionWiring();
void UninstallCaptionWiring();

}  // namespace vel
