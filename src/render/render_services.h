#pragma once
// The render library's side of the engine's drawing services: output
// scale, the output transform the draw slots read, and whether output
// scaling runs.
#include "engine/services/draw_services.h"

namespace vel {

class Modules;

class RenderDrawServices : public DrawServices {
 public:
  void ComputeOutputScale(Sketch* sketch, PageLayout* layout) override;
  bool OutputScalingInProgress() override;
  OutputTransform CurrentOutputTransform() override;
};

// Installs the render library's services (once, at start-up).
void InstallRenderServices(Modules& modules);

}  // namespace vel
