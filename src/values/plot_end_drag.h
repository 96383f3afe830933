#pragma once
// The end handles of a plotted curve: a locus of a point whose ends are
// marked shows a handle at each; dragging one lengthens or shortens the
// domain at that end, recomputing the plot and what depends on it. One drag
// at a time; the domain before the drag is one undo step.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

// The state of the drag in progress.
struct PlotEndDrag {
  Sketch* sketch = nullptr;  // the plot's, the one the drag began on
  GObj* plot = nullptr;
  double domainMin = 0.0;  // when the drag began
  double domainMax = 0.0;
  int32_t startEnd = 0;  // the start end is dragged (else the last)
  double scale = 0.0;    // domain units per pixel
  // The screen tangent at the end, towards larger driver values.
  double tangentX = 0.0;
  double tangentY = 0.0;
  ScreenPoint handle;
  GObj** dependents = nullptr;  // the plot first; null-terminated
};

// Which handle of a plot lies within 4 pixels of the point on both axes:
// 1 the start, 2 the end, 0 none; *handle gets its rounded position.
int32_t PlotHitTestEndpoint(ScreenPoint point, GObj* plot, ScreenPoint* handle);
// Starts dragging the handle under the press; false when there is none or
// the end's direction cannot be found (or memory runs out). The sketch is
// the plot's; the drag keeps working on it.
bool PlotBeginEndpointDrag(Sketch& sketch, GObj* plot, ScreenPoint press);
// Moves the dragged end by the pointer's distance from the handle.
void PlotDragEndpoint(ScreenPoint pointer);
void PlotEndEndpointDrag();
// The drag in progress, or null.
const PlotEndDrag* CurrentPlotEndDrag();
// Pushes a step onto the sketch's history that puts the plot's current
// domain back; false when memory runs out.
bool PlotRecordDomainUndo(Sketch& sketch, GObj* plot);

}  // namespace vel
