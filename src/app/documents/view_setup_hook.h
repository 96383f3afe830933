#pragma once
// What the program adds to each sketch view a document window makes (the
// drop target); the window code itself stays free of it.
namespace vel {

class SketchView;

using ViewSetupHook = void (*)(SketchView* view);
// Installed by one module: `modules.Hooks<ViewSetupHooks>().Install(...)`.
// Null: views get nothing more.
struct ViewSetupHooks {
  ViewSetupHook setUp = nullptr;
};

}  // namespace vel
