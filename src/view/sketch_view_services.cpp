#include "view/sketch_view_services.h"

#include "engine/engine_context.h"
#include "view/view_updates.h"

namespace vel {

void SketchViewServices::RequestViewUpdate(int32_t paintNow) {
  vel::RequestViewUpdate(paintNow != 0);
}

int32_t SketchViewServices::UpdateSketchVisibleRect() {
  return UpdateVisibleSketchRect(CurrentSketch());
}

int32_t SketchViewServices::UpdateActiveViewVisibleRect() {
  return UpdateVisibleSketchRect(CurrentSketch());
}

void InstallSketchViewServices() {
  static SketchViewServices services;
  InstallViewServices(&services);
}

}  // namespace vel
