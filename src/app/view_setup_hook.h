#pragma once
// What the program adds to each sketch view a document window makes (the
// drop target); the window code itself stays free of it.
namespace vel {

class SketchView;

using ViewSetupHook = void (*)(SketchView* view);
// Null: views get nothing more. Defined with the document windows.
void SetViewSetupHook(ViewSetupHook hook);

}  // namespace vel
