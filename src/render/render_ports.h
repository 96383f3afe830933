#pragma once
// What the drawing layer uses of the modules above it, by concern: the text
// library's painter and faces, the button and picture classes, the program
// around the drawing, and the engine services it calls. Each is an
// interface with do-nothing defaults, looked up in the modules the ports
// were made from at each use (the ports are cheap to make and copy).
#include "engine/services/editor_services.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/services/text_node_services.h"
#include "render/button_draw.h"
#include "render/drawing_host.h"
#include "render/picture_draw.h"
#include "render/style_fonts.h"
#include "render/text_painter.h"

namespace vel {

class RenderPorts {
 public:
  explicit RenderPorts(Modules& modules) : modules_(&modules) {}

  TextPainter& Text() const { return modules_->Service<TextPainter>().Get(); }
  TextFaces& Faces() const { return modules_->Service<TextFaces>().Get(); }
  ButtonPainter& Buttons() const { return modules_->Service<ButtonPainter>().Get(); }
  PicturePainter& Pictures() const { return modules_->Service<PicturePainter>().Get(); }
  DrawingHost& Host() const { return modules_->Service<DrawingHost>().Get(); }
  TextNodeServices& TextNodes() const { return modules_->Service<TextNodeServices>().Get(); }
  EditorServices& Editor() const { return modules_->Service<EditorServices>().Get(); }
  ShellServices& Shell() const { return modules_->Service<ShellServices>().Get(); }

 private:
  Modules* modules_;
};

// The ports of the modules in force, for the drawing code that is not yet
// handed its ports by the context it draws in.
RenderPorts TheRenderPorts();

}  // namespace vel
