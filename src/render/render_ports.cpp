/*
 * Makes the drawing layer's ports afresh from the program's modules.
 */
#include "render/render_ports.h"

namespace vel {

RenderPorts TheRenderPorts() {
  return RenderPorts(ProgramModules());
}

}  // namespace vel
