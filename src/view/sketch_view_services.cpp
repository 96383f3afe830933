/*
 * Forwards the engine's view requests to the view library's free functions and draws the marquee
 * through the render context, once InstallSketchViewServices has registered both objects.
 */
#include "view/sketch_view_services.h"

#include "engine/services/modules.h"
#include "interaction/pointer_handlers.h"
#include "render/render_context.h"
#include "view/overlay_drawing.h"
#include "view/view_updates.h"

namespace vel {
namespace {

// The pointer's rubber band, drawn on the view's drawing context.
class ViewMarqueeDrawing : public MarqueeDrawing {
 public:
  void DrawMarquee(const ShortRect& marquee, DrawContext* dc) override {
    // The cast is unchecked: dc must be a RenderContext.
    DrawSelectionMarquee(marquee, static_cast<RenderContext*>(dc));
  }
};

}  // namespace

void SketchViewServices::RequestViewUpdate(Sketch* sketch, int32_t paintNow) {
  // Unqualified, the name would find this method and recurse.
  vel::RequestViewUpdate(sketch, paintNow != 0);
}

int32_t SketchViewServices::UpdateSketchVisibleRect(const Sketch& sketch) {
  return UpdateVisibleSketchRect(&sketch);
}

int32_t SketchViewServices::UpdateActiveViewVisibleRect(const Sketch& sketch) {
  return UpdateVisibleSketchRect(&sketch);
}

void InstallSketchViewServices(Modules& modules) {
  // Statics, because the installed pointers must outlive this call.
  static SketchViewServices services;
  static ViewMarqueeDrawing marquee;
  modules.Service<ViewServices>().Install(&services);
  modules.Service<MarqueeDrawing>().Install(&marquee);
}

}  // namespace vel
