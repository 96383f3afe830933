#pragma once
// Contexts borrowed for measuring text outside a paint: the active view's
// context when it is not painting, else the desktop measuring context.
// Calls pair and do not nest.
#include "render/render_context.h"

namespace vel {

// A non-null argument is answered unchanged; otherwise the chosen context
// gets a surface (mode 2) until ReleaseDrawContext.
RenderContext* AcquireDrawContext(RenderContext* context);
void ReleaseDrawContext(RenderContext* context);

// The static desktop measuring context (all colours 0).
RenderContext* DesktopMeasuringContext();
// A device context over the screen's measuring surface.
DeviceContext* DesktopDeviceContext();

}  // namespace vel
