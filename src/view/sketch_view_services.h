#pragma once
// The view library's answers to the engine: view updates and the visible
// rectangle; and its drawing of the pointer's rubber band.
#include "engine/services/view_services.h"

namespace vel {

class Modules;

class SketchViewServices : public ViewServices {
 public:
  void RequestViewUpdate(Sketch* sketch, int32_t paintNow) override;
  int32_t UpdateSketchVisibleRect(const Sketch& sketch) override;
  int32_t UpdateActiveViewVisibleRect(const Sketch& sketch) override;
};

// Installs the view library's services and its marquee drawing (once, at
// start-up).
void InstallSketchViewServices(Modules& modules);

}  // namespace vel
