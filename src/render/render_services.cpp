/*
 * Answers the engine's questions about output scaling by forwarding to the render library's scale
 * routine and copying its current output state into the engine's own transform type.
 */
#include "render/render_services.h"

#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "render/output_state.h"

namespace vel {

void RenderDrawServices::ComputeOutputScale(Sketch* sketch, PageLayout* layout) {
  if (sketch == nullptr) {
    // The qualification is needed: inside the class the plain name finds this method, which would
    // call itself without end.
    vel::ComputeOutputScale(nullptr, nullptr);
    return;
  }
  if (layout == nullptr) return;
  vel::ComputeOutputScale(&layout->output, sketch);
}

bool RenderDrawServices::OutputScalingInProgress() {
  return CurrentOutputState().active != 0;
}

OutputTransform RenderDrawServices::CurrentOutputTransform() {
  const OutputState& state = CurrentOutputState();
  OutputTransform t;
  t.scale = state.scale;
  t.offsetX = state.offsetX;
  t.offsetY = state.offsetY;
  t.printing = state.printing;
  return t;
}

void InstallRenderServices(Modules& modules) {
  static RenderDrawServices services;
  modules.Service<DrawServices>().Install(&services);
}

}  // namespace vel
