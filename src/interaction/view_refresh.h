#pragma once
// Asks the views of a sketch to repaint what changed in it. The view
// service finds the sketch as the current one: the switch lives here alone,
// so that the interaction code passes the sketch it works on.
#include "engine/engine_context.h"
#include "engine/services/view_services.h"

namespace vel {

struct Sketch;

inline void RequestSketchViewUpdate(Sketch* sketch) {
  ScopedCurrentSketch scope(sketch);
  ViewSvc().RequestViewUpdate(0);
}

}  // namespace vel
