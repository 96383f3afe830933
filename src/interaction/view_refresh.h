#pragma once
// Asks the views of a sketch to repaint what changed in it.
#include "engine/services/view_services.h"

namespace vel {

struct Sketch;

inline void RequestSketchViewUpdate(Sketch* sketch) {
  ViewSvc().RequestViewUpdate(sketch, 0);
}

}  // namespace vel
