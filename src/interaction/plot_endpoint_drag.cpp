/*
 * Joins the end handles of plots to the pointer: the hit test asks EndpointUnder about a handle,
 * and the handler passes the drag on to the plot functions.
 */
#include "interaction/plot_endpoint_drag.h"

#include "constructions/locus.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "interaction/hit_testing.h"
#include "interaction/pointer_handlers.h"
#include "values/plot_end_drag.h"

namespace vel {
namespace {

// Holds no state and needs the sketch only in Begin, so End also works when it comes without one.
class PlotEndpointDrag : public PlotEndpointHandler {
 public:
  bool Begin(Sketch& sketch, GObj* plot, ScreenPoint point) override {
    return PlotBeginEndpointDrag(sketch, plot, point);
  }
  void Drag(Sketch& /*sketch*/, ScreenPoint point) override { PlotDragEndpoint(point); }
  void End(Sketch* /*sketch*/) override { PlotEndEndpointDrag(); }
};

// Only loci that show their end handles are asked.
bool EndpointUnder(GObj* obj, ScreenPoint point) {
  // The class is checked before AsLocus reads the object as a locus.
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Locus || !AsLocus(obj)->endpointMarks) {
    return false;
  }
  return PlotHitTestEndpoint(point, obj, nullptr) != 0;
}

}  // namespace

void InstallPlotEndpointDrag(Modules& modules) {
  static PlotEndpointDrag handler;
  modules.Service<PlotEndpointHandler>().Install(&handler);
  modules.Hooks<HitTestHooks>().Set(&HitTestHooks::plotEndpointHit, &EndpointUnder);
}

}  // namespace vel
